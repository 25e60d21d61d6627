/*
 * Sends each log line to the memo and the file, whichever are there, and failures on to the
 * report. WriteLogLine knows a failure by its text, while WriteFailure is told of it.
 */
#include "engine/report/Runlog.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace qln {

namespace {

// Every line of a run passes here: the lengths are compared first.
bool TellsOfFailure(std::string_view text) {
  constexpr std::string_view Caught[] = {"DBX error occured.", "RTL error occured.", "Unknown error occured."};
  return text.starts_with("Error:") || std::find(std::begin(Caught), std::end(Caught), text) != std::end(Caught);
}

}  // namespace

void TRunLog::WriteLogLine(const std::string& text) {
  Write(text);
  if (Report && TellsOfFailure(text)) Report->Failed(text, "", "");
}

void TRunLog::WriteFailure(const std::string& text, const std::string& path, const std::string& reason) {
  // Goes to Write directly: through WriteLogLine, an "Error:" text would reach the report twice.
  Write(text);
  if (Report) Report->Failed(text, path, reason);
}

void TRunLog::Write(const std::string& text) {
  if (Memo) Memo->Append(text);
  if (File) {
    File->Write(text);
    File->Write("\r\n");
  }
}

bool TRunLog::StopNoticed() {
  if (!Stop || !Stop->Requested()) return false;
  // Later calls still return true, but log nothing more.
  if (!Stop->Honoured()) {
    WriteLogLine(RunStoppedText);
    Stop->Honour();
  }
  return true;
}

}  // namespace qln
