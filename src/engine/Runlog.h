#pragma once
// The run log: the Log tab memo and the log file, either of which may be absent.

#include <string>

#include "platform/Files.h"
#include "platform/Uicallbacks.h"

namespace qln {

class TRunLog {
 public:
  TRunLog(const TLogMemo* memo, TFileWriter* file) : Memo(memo), File(file) {}

  // Appends the text as one entry to the memo, and the text with CR LF to the file.
  void WriteLogLine(const std::string& text);

  const TLogMemo* Memo;
  TFileWriter* File;
};

}  // namespace qln
