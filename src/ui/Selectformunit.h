#pragma once
// The list picker: a modal dialog that lists the batches or the profiles by name and gives
// the caller the identifier of the one chosen. Created once and reused; between showings it
// keeps its list and SelectedID.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include <string>

#include "store/Maindatamoduleunit.h"
#include "ui/Listbox.h"

namespace qln {

class TSelectForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSelectForm(TMainDataModule& store, QWidget* parent = nullptr);

  // Sizes the dialog by the outer `width` and `height` (borders and caption included, as
  // the callers' figures mean), fills it through the store's ReadList with the batches or
  // the profiles sorted by name, and shows it modally. True exactly when it was closed
  // with OK; the chosen identifier is then in SelectedID.
  bool SelectFromList(int width, int height, const QString& caption, TCatalogueKind kind);

  TListBox* SelectListBox = nullptr;
  QPushButton* SelectOkBitBtn = nullptr;
  TStringList ItemIDs;  // parallel to the items of SelectListBox
  int SelectedID = 0;   // the item last chosen; valid only after SelectFromList returned true

  // What the window adds around the client area in the callers' figures.
  static constexpr int FrameWidth = 6;
  static constexpr int FrameHeight = 28;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SelectListBoxClick();
  void SelectListBoxDblClick(QListWidgetItem* item);

  TMainDataModule& Store_;
};

}  // namespace qln
