/*
 * Passes the diff to one stream, through the colouring where asked, and each failure line to the
 * other.
 */
#include "cli/Previewoutput.h"

#include <string>
#include <string_view>

#include "cli/Commandsupport.h"

namespace qln {

TPreviewOutput::TPreviewOutput(std::FILE* out, std::FILE* err, bool colour, bool json)
    : Out_(out),
      Json_(json),
      Coloured_([this](std::string_view text) { Write(text); }),
      Diff_(colour ? TDiffSink::TOutput([this](std::string_view text) { Coloured_.Put(text); })
                   : TDiffSink::TOutput([this](std::string_view text) { Write(text); })),
      Report_([err](const std::string& line) { Say(err, {line}); }),
      Failures_(Report_.Memo()) {}

// Under JSON the text is dropped here, so Diff_ still receives the run and Summary can use it.
void TPreviewOutput::Write(std::string_view text) {
  if (!Json_) std::fwrite(text.data(), 1, text.size(), Out_);
}

}  // namespace qln
