#pragma once
// The Selection tab: which lines in range are selected: all, those equal to a text, or
// those that start with, contain and/or end with texts and/or have a length compared with
// a number. "All line" stands alone, so does "Line is same as"; the rest combine. Stored
// only by its Apply button.

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <optional>

#include "store/Maindatamoduleunit.h"
#include "ui/tabs/Patterntoggles.h"

namespace qln {

class TSelectionTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  TSelectionTab(TMainDataModule& store, QWidget* parent);

  // Shows profile `profileId`'s stored selection, which Apply then stores; nothing shown
  // without a profile.
  void Load(int profileId);
  // The profile the tab shows (Load), 0 for none.
  int ProfileID() const { return ProfileID_; }
  // The selection as the tab shows it, which Apply stores. Throws std::invalid_argument
  // with what Apply says where it refuses it: a number that does not convert.
  TSelectionSettings Shown() const;

 private:
  // Click handlers of the boxes, run on every change of the state.
  void SePgAllLineCheckBoxClick(bool checked);
  void SePgLineStringCheckBoxClick(bool checked);
  // "Line start by", "Line contain" and "Line ending" with their edits.
  void SePgLinePartCheckBoxClick(QLineEdit* edit, bool checked);
  void SePgLengthCheckBoxClick(bool checked);
  // Stores the selection as the tab shows it.
  void SePgApplyBitBtnClick();

  TMainDataModule& Store_;
  int ProfileID_ = 0;
  int SelectionLengthMode_ = 2;

  QCheckBox* SePgAllLineCheckBox = nullptr;
  QCheckBox* SePgLineStringCheckBox = nullptr;
  QLineEdit* SePgLineStringEdit = nullptr;
  QCheckBox* SePgLineStartCheckBox = nullptr;
  QLineEdit* SePgLineStartEdit = nullptr;
  QCheckBox* SePgLineContainCheckBox = nullptr;
  QLineEdit* SePgLineContainEdit = nullptr;
  QCheckBox* SePgLineEndCheckBox = nullptr;
  QLineEdit* SePgLineEndEdit = nullptr;
  // After the same, start, contain and end edits: SePgLineStringEditIgnoreCaseButton, ...
  std::array<std::optional<TPatternToggles>, 4> SePgPatternToggles;
  QCheckBox* SePgLengthCheckBox = nullptr;
  QGroupBox* SePgLengthGroupBox = nullptr;
  QButtonGroup* SePgLengthButtons = nullptr;  // ids are the length modes
  QLabel* SePgLengthAsStaticText = nullptr;
  QLineEdit* SePgLengthEdit = nullptr;
  QPushButton* SePgApplyBitBtn = nullptr;
};

}  // namespace qln
