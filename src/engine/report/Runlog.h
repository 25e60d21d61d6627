#pragma once
// The run log: the Log tab memo and the log file, either of which may be absent. It also
// carries the run's stop request, since every stage of a run holds the log and a stop is
// the one thing besides its lines that it has to tell.

#include <optional>
#include <string>

#include "engine/report/Runreport.h"
#include "platform/Files.h"
#include "platform/Stoprequest.h"
#include "platform/Uicallbacks.h"

namespace qln {

inline constexpr const char* RunStoppedText = "Run stopped.";

class TRunLog {
 public:
  TRunLog(const TLogMemo* memo, TFileWriter* file, TStopRequest* stop = nullptr) : Memo(memo), File(file), Stop(stop) {}

  // Appends the text as one entry to the memo, and the text with CR LF to the file. A
  // text that tells of a failure (it begins with "Error:", or is one of CaughtErrorText's)
  // is told to the report too.
  void WriteLogLine(const std::string& text);
  // Writes the failure's line `text` as WriteLogLine does, and tells the report the path
  // it concerns and the reason, as TRunReport::Failed takes them.
  void WriteFailure(const std::string& text, const std::string& path, const std::string& reason = "");
  // Asked where the run may stop (a file's start, between blocks, its end): true when a
  // stop was requested. The first time, the log gets RunStoppedText and the request is
  // honoured; the run then ends as after a failure.
  bool StopNoticed();
  // The log file's identity while it is open: a source or target that is this file is
  // refused, so log lines and file content never mix.
  std::optional<TFileId> FileId() const {
    if (File && File->IsOpen()) return File->Id();
    return std::nullopt;
  }

  const TLogMemo* Memo;
  TFileWriter* File;
  TStopRequest* Stop;
  // Whoever follows the run from outside, where anyone does.
  TRunReport* Report = nullptr;

 private:
  void Write(const std::string& text);
};

}  // namespace qln
