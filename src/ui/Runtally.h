#pragma once
// What the status line says of a run, preview or undo once it has ended, from its files as
// they were done: "Done: 216 files, 1,184 lines modified.", "Stopped." or "Failed: 1 file
// (see Log)".

#include <QString>

#include "ui/Filerow.h"

namespace qln {

class TRunTally {
 public:
  // A file of the run done.
  void Add(const TFileRow& row);
  // The status text of a run that ended `ok` or not, or `stopped`; `see` names the tab
  // that tells more of a failure ("Log", "Preview").
  QString Outcome(bool ok, bool stopped, const QString& see) const;

 private:
  qint64 Files_ = 0;  // done, changed or not
  qint64 Lines_ = 0;  // modified in them
  qint64 Failed_ = 0;
};

// `count` and the noun, in the plural unless it is one: "1 file", "1,184 lines".
QString Counted(qint64 count, const QString& noun);

}  // namespace qln
