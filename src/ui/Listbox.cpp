#include "ui/Listbox.h"

#include <QSignalBlocker>

namespace qln {

TListBox::TListBox(QWidget* parent) : TWholeFrame<QListWidget>(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int TListBox::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

int TListBox::MovableRow(bool up) const {
  const int row = SelectedRow();
  if (row < 0) return -1;
  return (up ? row > 0 : row < count() - 1) ? row : -1;
}

void TListBox::SelectRow(int row) {
  const QSignalBlocker blocker(this);
  const QModelIndex index = model()->index(row, 0);
  if (index.isValid()) {
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
  } else {
    selectionModel()->clearSelection();
  }
  FollowSelection();
}

void TListBox::ShowRows(const std::vector<std::string>& rows) {
  const QSignalBlocker blocker(this);
  clear();
  for (const std::string& row : rows) addItem(QString::fromStdString(row));
}

void TListBox::FollowSelection() {
  if (!hasFocus()) {
    if (currentIndex().isValid()) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  // Through the view, which then leaves the current row to the user: without a selection
  // Qt would make the first row current when the list takes the focus. Selecting the
  // selected row again changes nothing.
  const QModelIndex selected = model()->index(SelectedRow(), 0);
  if (!selected.isValid() || currentIndex() != selected) setCurrentIndex(selected);
}

void TListBox::focusInEvent(QFocusEvent* event) {
  FollowSelection();
  QListWidget::focusInEvent(event);
}

void TListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  FollowSelection();
}

}  // namespace qln
