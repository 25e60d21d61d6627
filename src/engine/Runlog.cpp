#include "engine/Runlog.h"

namespace qln {

void TRunLog::WriteLogLine(const std::string& text) {
  if (Memo) Memo->Append(text);
  if (File) {
    File->Write(text);
    File->Write("\r\n");
  }
}

}  // namespace qln
