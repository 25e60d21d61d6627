#pragma once
// One file of the last run or preview as the window lists it: what the engine told of it
// when it was done, and where its part of the Log or Preview text begins.

#include <QString>

namespace qln {

// How a file of a run ended.
enum class TFileOutcome { Changed, Unchanged, Failed, Skipped };

struct TFileRow {
  QString Source;
  QString Target;
  TFileOutcome Outcome = TFileOutcome::Unchanged;
  qint64 Modified = -1;  // -1: not counted (the file failed or was left out before)
  QString Reason;        // why a file failed or was skipped: its log line, and the system's reason
  int Line = 0;          // the line of the text where the file's part begins
};

}  // namespace qln
