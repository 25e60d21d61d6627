/*
 * Reads a profile's rows from the store, keeps their keys and the chosen row, and tells both tabs
 * by signals.
 */
#include "ui/tabs/Sourcetargetrows.h"

#include <cstdint>

namespace qln {

TSourceTargetRows::TSourceTargetRows(TMainDataModule& store, QObject* parent) : QObject(parent), Store_(store) {}

void TSourceTargetRows::Load(int profileId, int row) {
  ProfileID_ = profileId;
  if (profileId == 0) return;
  TStringList ids, sources, targets;
  if (!Store_.ReadSourceList(Store_.SQLQuery, profileId, ids, sources, targets)) return;
  IDs_ = std::move(ids);
  Chosen_ = -1;
  emit Read(sources, targets);
  // Row -1 passes this test, so "none" is announced too; with 3 rows, row 3 is not.
  if (row < Count()) Choose(row);
}

void TSourceTargetRows::Choose(int row) {
  Chosen_ = row;
  emit Chosen(row);
}

TSourceRowId TSourceTargetRows::RowAt(int row) const {
  return TSourceRowId(static_cast<std::int32_t>(StrToInt(IDs_[static_cast<std::size_t>(row)])));
}

}  // namespace qln
