/*
 * Lets the user pick one name from a list read from the store. ItemIDs holds the identifiers in
 * the order of the rows, so a row number is the index of its identifier. A changed selection goes
 * through SelectListBoxClick, which sets SelectedID and enables OK; a double click does the same
 * and closes the dialog as OK does.
 */
#include "ui/Selectformunit.h"

#include <QShortcut>

#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"

namespace qln {

namespace {
constexpr int Margin = 8;
constexpr int ItemHeight = 13;
const QSize OkSize(75, 25);
}  // namespace

TSelectForm::TSelectForm(TMainDataModule& store, QWidget* parent) : QDialog(parent), Store_(store) {
  SetUpDialog(*this, "SelectForm", "Select");
  SelectListBox = Named(new TListBox(this), "SelectListBox", "Names");
  SelectListBox->setUniformItemSizes(true);
  SelectOkBitBtn = Named(new QPushButton(QIcon::fromTheme("dialog-ok"), "OK", this), "SelectOkBitBtn", "OK");
  SelectOkBitBtn->setDefault(true);
  setFixedSize(244, 402);
  // A selection, by mouse or by keyboard, is a click.
  connect(SelectListBox, &QListWidget::itemSelectionChanged, this, &TSelectForm::SelectListBoxClick);
  connect(SelectListBox, &QListWidget::itemDoubleClicked, this, &TSelectForm::SelectListBoxDblClick);
  connect(SelectOkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Escape cancels whatever control has the focus.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QDialog::reject);
}

bool TSelectForm::SelectFromList(int width, int height, const QString& caption, TCatalogueKind kind) {
  setWindowTitle(caption);
  const QSize client(width - FrameWidth, height - FrameHeight);
  setFixedSize(client);
  // For 250 by 430 the client area is 244 by 402: the list is 228 wide, which leaves the margin of
  // 8 at its right, and ends at 363, 6 above the button at 369.
  SelectListBox->setGeometry(Margin, Margin, width - 22, height - 75);
  SelectOkBitBtn->setGeometry(
      QRect(QPoint(client.width() - Margin - OkSize.width(), client.height() - Margin - OkSize.height()), OkSize));
  SelectListBox->clear();
  TStringList names;
  Store_.ReadList(Store_.SQLQuery, kind, ItemIDs, names);
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), SelectListBox);
    item->setSizeHint(QSize(0, ItemHeight));
  }
  // SelectedID is not reset here, so after a cancel it may hold an older choice or a row only
  // clicked.
  SelectOkBitBtn->setEnabled(SelectListBox->SelectedRow() >= 0);
  return TDialogSeam::Exec(*this) == QDialog::Accepted;
}

void TSelectForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(*this);
  SelectListBox->setFocus();
}

void TSelectForm::SelectListBoxClick() {
  const int row = SelectListBox->SelectedRow();
  // Without a row that has an identifier, SelectedID and the button stay as they are.
  if (row < 0 || row >= static_cast<int>(ItemIDs.size())) return;
  SelectedID = static_cast<int>(StrToInt(ItemIDs[static_cast<std::size_t>(row)]));
  SelectOkBitBtn->setEnabled(true);
}

void TSelectForm::SelectListBoxDblClick(QListWidgetItem* item) {
  // The double-clicked item is the one chosen, whatever the clicks before it selected.
  SelectListBox->setCurrentItem(item);
  item->setSelected(true);
  // Called directly, because an item that was already selected brings no itemSelectionChanged.
  SelectListBoxClick();
  accept();
}

}  // namespace qln
