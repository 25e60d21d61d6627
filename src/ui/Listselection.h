#pragma once
// The rows of a single-selection list that its buttons act on.

#include <QListWidget>

namespace qln {

// The selected row, or -1 when there is none.
inline int SelectedRow(const QListWidget& list) {
  const int row = list.currentRow();
  return row >= 0 && row < list.count() ? row : -1;
}

// The selected row when it has a neighbour to swap with in that direction, else -1: the
// first row does not move up, the last does not move down.
inline int MovableRow(const QListWidget& list, bool up) {
  const int row = SelectedRow(list);
  if (row < 0) return -1;
  return (up ? row > 0 : row < list.count() - 1) ? row : -1;
}

}  // namespace qln
