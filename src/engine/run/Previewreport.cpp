/*
 * Filters a preview's run log line by line into failures, remembering the current source between
 * calls to prefix and count them, so lines must arrive in log order.
 */
#include "engine/run/Previewreport.h"

#include <string_view>

#include "engine/report/Runlog.h"

namespace qln {

namespace {

// "1 file", "2 files".
std::string Counted(std::int64_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

}  // namespace

void TPreviewReport::LogLine(const std::string& text) {
  if (text.starts_with("SOURCE: ")) {
    // The prefix is 8 characters long; without a CR LF, npos - 8 is still larger than any text, so
    // the whole rest is taken.
    Source_ = text.substr(8, text.find("\r\n") - 8);
    SourceFailed_ = false;
    return;
  }
  for (const std::string_view passing :
       {"Open profile: ", "Close profile: ", "Lines in file: ", "Open Batch", "Skipped ("})
    if (text.starts_with(passing)) {
      // The line count leaves the source set, so a failure logged after it still counts against
      // that file; the other lines end its turn.
      if (passing != "Lines in file: ") Source_.clear();
      return;
    }
  // A stop is no failure of the file it came in, nor is a warning.
  if (!Source_.empty() && !SourceFailed_ && text != RunStoppedText && !text.starts_with("Warning: ")) {
    SourceFailed_ = true;
    ++FilesFailed;
  }
  Failure_("qln: " + Source_ + (Source_.empty() ? "" : ": ") + text + "\n");
}

TLogMemo TPreviewReport::Memo(const TLogMemo* also) {
  return {[this, also](const std::string& text) {
    LogLine(text);
    if (also) also->Append(text);
  }};
}

std::string TPreviewReport::Summary(const TDiffSink& diff) const {
  return "Preview: " + Counted(diff.FilesChanged, "file") + " would change, " + Counted(diff.LinesModified, "line") +
         " modified" + (FilesFailed > 0 ? ", " + Counted(FilesFailed, "file") + " failed." : std::string("."));
}

}  // namespace qln
