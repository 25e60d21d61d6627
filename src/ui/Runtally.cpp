/*
 * Counts a run's files as Add is given their rows, then words the outcome; skipped files count
 * nowhere.
 */
#include "ui/Runtally.h"

namespace qln {

void TRunTally::Add(const TFileRow& row) {
  if (row.Outcome == TFileOutcome::Failed) {
    ++Failed_;
  } else if (row.Outcome != TFileOutcome::Skipped) {
    ++Files_;
    Lines_ += row.Modified > 0 ? row.Modified : 0;
  }
}

QString TRunTally::Outcome(bool ok, bool stopped, const QString& see) const {
  if (stopped) return " Stopped.";
  if (!ok)
    return Failed_ > 0 ? " Failed: " + Counted(Failed_, "file") + " (see " + see + ")" : " Failed (see " + see + ")";
  return " Done: " + Counted(Files_, "file") + ", " + Counted(Lines_, "line") + " modified.";
}

QString Counted(qint64 count, const QString& noun) {
  // Thousands set apart as the status line's English does, whatever the desktop's language.
  QString digits = QString::number(count);
  // For 1184 the comma goes in at 1, giving 1,184. For -184 the position is also 1, but the sign
  // raises the limit, so no comma follows the minus.
  for (qsizetype at = digits.size() - 3; at > (count < 0 ? 1 : 0); at -= 3) digits.insert(at, ',');
  return digits + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace qln
