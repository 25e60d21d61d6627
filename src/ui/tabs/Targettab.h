#pragma once
// The Target tab: where the chosen source/target row writes its results. Every change is
// stored at once, except while the controls are being filled from the store.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

#include "store/Maindatamoduleunit.h"
#include "ui/Listbox.h"

namespace qln {

class TPathPickers;
class TSourceTargetRows;

class TTargetTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes. It lists the
  // targets of `rows` and chooses a row's location with `pickers`.
  TTargetTab(TMainDataModule& store, TSourceTargetRows& rows, TPathPickers& pickers, QWidget* parent);

  // Shows profile `profileId`'s rows, the row chosen in the list still chosen.
  void Load(int profileId);

 private:
  // Fills the controls from row `row` of the list, which becomes the chosen row there; no
  // row (-1): the controls empty and disabled.
  void ShowRow(int row);
  // Stores the tab's settings into the chosen row and shows the rows again.
  void StoreTargetRow();
  void TaPgListBoxClick();
  // No row: the controls empty and disabled.
  void ResetTargetControls();
  void TaPgSameFileCheckBoxClick();
  void TaPgAddStartCheckBoxClick();
  void TaPgAddEndCheckBoxClick();
  void TaPgLocationBitBtnClick();
  // One side of the name modification: the box checked or not, the edit with `text`.
  static void SetNameModification(QCheckBox* box, QLineEdit* edit, bool enabled, bool checked, const QString& text);

  TMainDataModule& Store_;
  TSourceTargetRows& Rows_;
  TPathPickers& Pickers_;
  // The chosen row's kind, coding and location, as read when it was chosen; a changed
  // location is stored from here.
  bool TargetRowIsDir_ = false;
  int TargetRowCoding_ = 1;
  std::string TargetRowLocation_;
  bool TargetLoading_ = false;

  TListBox* TaPgListBox = nullptr;
  QCheckBox* TaPgSameFileCheckBox = nullptr;
  QPushButton* TaPgLocationBitBtn = nullptr;
  QGroupBox* TaPgNameModifGroupBox = nullptr;
  QCheckBox* TaPgAddStartCheckBox = nullptr;
  QLineEdit* TaPgAddStartEdit = nullptr;
  QCheckBox* TaPgAddEndCheckBox = nullptr;
  QLineEdit* TaPgAddEndEdit = nullptr;
};

}  // namespace qln
