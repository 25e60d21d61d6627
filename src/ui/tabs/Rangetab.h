#pragma once
// The Range tab: which lines of each file are in play: the whole file, a span of line
// numbers, or blocks opened by trigger A (confirmed by B) and closed by a line count or by
// trigger C (confirmed by D). Stored only by its Apply button.
//
// The three top-level choices exclude each other (Full range, Lines, From Trigger), and so
// do the two ends of each (To or To Trigger; Lines after trigger or To Trigger). The click
// handlers keep that up; the loader sets the boxes in a fixed order and lets them.

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "store/Maindatamoduleunit.h"

namespace qln {

class TRangeTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  TRangeTab(TMainDataModule& store, QWidget* parent);

  // Shows profile `profileId`'s stored range, which Apply then stores; nothing shown
  // without a profile.
  void Load(int profileId);
  // What the tab shows can be stored as it is: Apply is enabled.
  void OfferApply();
  // The profile the tab shows (Load), 0 for none.
  int ProfileID() const { return ProfileID_; }
  // The range as the tab shows it, which Apply stores. Throws std::invalid_argument with
  // what Apply says where it refuses it: a number that does not convert, or a From line
  // after the To line.
  TRangeSettings Shown() const;

 signals:
  // The profile has no range stored yet, nor triggers, which are stored with it: what
  // the Triggers tab shows can be stored as it is too.
  void NeverApplied();

 private:
  // Click handlers of the boxes; they run on every change of the state, also when the
  // program sets it, and keep the tab's enabled states in line.
  void RaPgFullCheckBoxClick(bool checked);
  void RaPgLineCheckBoxClick(bool checked);
  void RaPgToLineCheckBoxClick(bool checked);
  void RaPgFromTriggerCheckBoxClick(bool checked);
  void RaPgApplyFromLineCheckBoxClick(bool checked);
  void RaPgUseBTriggerCheckBoxClick(bool checked);
  void RaPgLineAfterTriggerCheckBoxClick(bool checked);
  void RaPgToTriggerCheckBoxClick(bool checked);
  void RaPgUseDTriggerCheckBoxClick(bool checked);
  // Exit checks of the From and To edits.
  void RaPgFromLineEditExit();
  void RaPgToLineEditExit();
  // Stores the range as the tab shows it.
  void RaPgApplyBitBtnClick();

  TMainDataModule& Store_;
  int ProfileID_ = 0;

  QCheckBox* RaPgFullCheckBox = nullptr;
  QCheckBox* RaPgLineCheckBox = nullptr;
  QLabel* RaPgFromLineStaticText = nullptr;
  QLineEdit* RaPgFromLineEdit = nullptr;
  QCheckBox* RaPgToLineCheckBox = nullptr;
  QLineEdit* RaPgToLineEdit = nullptr;
  QCheckBox* RaPgFromTriggerCheckBox = nullptr;
  QFrame* RaPgFromTriggerHeadPanel = nullptr;
  QCheckBox* RaPgApplyFromLineCheckBox = nullptr;
  QLineEdit* RaPgApplyFromLineEdit = nullptr;
  QCheckBox* RaPgAddFromTriggerLineToRangeCheckBox = nullptr;
  QCheckBox* RaPgUseBTriggerCheckBox = nullptr;
  QGroupBox* RaPgBTriggerRadioGroup = nullptr;
  QButtonGroup* RaPgBTriggerItems = nullptr;  // ids are the item indexes
  QCheckBox* RaPgLineAfterTriggerCheckBox = nullptr;
  QLineEdit* RaPgLineAfterTriggerEdit = nullptr;
  QCheckBox* RaPgToTriggerCheckBox = nullptr;
  QFrame* RaPgToTriggerHeadPanel = nullptr;
  QCheckBox* RaPgAddToTriggerLineToRangeCheckBox = nullptr;
  QCheckBox* RaPgUseDTriggerCheckBox = nullptr;
  QGroupBox* RaPgDTriggerRadioGroup = nullptr;
  QButtonGroup* RaPgDTriggerItems = nullptr;
  QCheckBox* RaPgMultipleBlockCheckBox = nullptr;
  QPushButton* RaPgApplyBitBtn = nullptr;
};

}  // namespace qln
