#pragma once
// What a preview tells besides its diff: the failures the run would meet, one line each in
// the run log's words after the name of the file that failed ("qln: /pages/a.txt: Error:
// Opening target file error."), and the line of its counts at the end. qln --preview
// writes both on standard error; the window shows the failures in the Preview tab, in
// their place between the files' diffs.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/pass/Diffsink.h"
#include "platform/Uicallbacks.h"

namespace qln {

class TPreviewReport {
 public:
  // `failure` is given each failure line, ended by LF.
  explicit TPreviewReport(std::function<void(const std::string&)> failure) : Failure_(std::move(failure)) {}

  // Takes every line of the preview's run log: the lines that tell what is passed or left
  // out and its counts say nothing, the others are said; a file whose line is neither a
  // warning nor the stop counts as failed.
  void LogLine(const std::string& text);
  // A run log memo that hands its lines to LogLine, and then to `also` where given.
  TLogMemo Memo(const TLogMemo* also = nullptr);

  // "Preview: 2 files would change, 14 lines modified.", with how many files failed
  // where any did; no LF.
  std::string Summary(const TDiffSink& diff) const;

  std::int64_t FilesFailed = 0;

 private:
  std::function<void(const std::string&)> Failure_;
  std::string Source_;         // the file being passed, once its name was logged
  bool SourceFailed_ = false;  // it is counted once
};

}  // namespace qln
