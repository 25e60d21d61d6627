#pragma once
// Where a preview from the command line writes: its diff on standard output (coloured for
// a terminal where asked; nothing of it where JSON lines take its place), the failures the
// run would meet on standard error.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Diffcolours.h"
#include "engine/pass/Diffsink.h"
#include "engine/run/Previewreport.h"
#include "platform/Uicallbacks.h"

namespace qln {

class TPreviewOutput {
 public:
  TPreviewOutput(std::FILE* out, std::FILE* err, bool colour, bool json);
  TPreviewOutput(const TPreviewOutput&) = delete;
  TPreviewOutput& operator=(const TPreviewOutput&) = delete;

  // The run's preview sink, and the memo its log lines go to.
  TDiffSink& Diff() { return Diff_; }
  const TLogMemo* Failures() const { return &Failures_; }
  // "Preview: 2 files would change, 14 lines modified." (PreviewReport), without LF.
  std::string Summary() const { return Report_.Summary(Diff_); }

 private:
  void Write(std::string_view text);

  std::FILE* Out_;
  bool Json_;
  TDiffColours Coloured_;
  TDiffSink Diff_;
  TPreviewReport Report_;
  TLogMemo Failures_;
};

}  // namespace qln
