/*
 * Sends each entry to the outputs present, and answers stop requests.
 */
#include "engine/Runlog.h"

namespace qln {

void TRunLog::WriteLogLine(const std::string& text) {
  if (Memo) Memo->Append(text);
  if (File) {
    File->Write(text);
    File->Write("\r\n");
  }
}

bool TRunLog::StopNoticed() {
  if (!Stop || !Stop->Requested()) return false;
  // Later calls still return true but log nothing more.
  if (!Stop->Honoured()) {
    WriteLogLine(RunStoppedText);
    Stop->Honour();
  }
  return true;
}

}  // namespace qln
