#pragma once
// A single-selection list as the window's handlers use it: the row the user chose is the
// selected row, and the handlers act on that alone. Qt's list keeps a current row apart
// from it: one that stays current after a Ctrl + click cleared the selection, that the
// list makes current by itself when it takes the focus, and that it reports to assistive
// technology as focused even while another control has the focus (a screen reader then
// finds the list's row where the Tab key went on to a button). Here a row is current only
// while the list has the keyboard focus; it takes the focus on the selected row, if any.

#include <QListWidget>

#include <string>
#include <vector>

#include "ui/Wholeframe.h"

namespace qln {

class TListBox : public TWholeFrame<QListWidget> {
  Q_OBJECT

 public:
  explicit TListBox(QWidget* parent = nullptr);

  // The selected row, or -1 when there is none.
  int SelectedRow() const;
  // The selected row when it has a neighbour to swap with in that direction, else -1: the
  // first row does not move up, the last does not move down.
  int MovableRow(bool up) const;
  // Selects `row` (-1: none) as the program does: itemSelectionChanged, which stands for
  // the user's choice, is not emitted.
  void SelectRow(int row);
  // Replaces the rows with `rows`, none selected, with no signal either.
  void ShowRows(const std::vector<std::string>& rows);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The current row follows the selection while the list has the focus; none otherwise.
  void FollowSelection();
};

}  // namespace qln
