#pragma once
// One file of the last run or preview as the window lists it: what the engine told of it
// when it was done, and where its part of the Log or Preview text begins.

#include <QMetaType>
#include <QString>

#include "platform/Uicallbacks.h"

namespace qln {

struct TFileRow {
  QString Source;
  QString Target;
  TFileOutcome Outcome = TFileOutcome::Unchanged;
  qint64 Modified = -1;  // -1: not counted (the file failed or was left out before)
  QString Reason;        // a failed or skipped file's log line
  int Line = 0;          // the line of the text where the file's part begins
};

}  // namespace qln

Q_DECLARE_METATYPE(qln::TFileRow)
