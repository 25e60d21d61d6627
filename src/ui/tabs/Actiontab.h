#pragma once
// The Action tab: what is done to a selected line, one of nineteen remove, insert and
// replace actions, defined by a pattern, a replacement text and up to two positions. An
// action can be chosen only while the edits it needs hold a text. Stored only by its Apply
// button.

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

#include "store/Maindatamoduleunit.h"
#include "ui/tabs/Patterntoggles.h"

namespace qln {

class TActionTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  TActionTab(TMainDataModule& store, QWidget* parent);

  // Shows profile `profileId`'s stored action, which Apply then stores; nothing shown
  // without a profile.
  void Load(int profileId);
  // The profile the tab shows (Load), 0 for none.
  int ProfileID() const { return ProfileID_; }
  // The action as the tab shows it, which Apply stores. Throws std::invalid_argument with
  // what Apply says where it refuses it: a position that does not convert, or Position 1
  // after Position 2.
  TActionSettings Shown() const;

 private:
  // After a change of one of the four edits: the action radio buttons that need it follow
  // its text.
  void AcPgEditChange(QLineEdit* edit);
  // Exit check of Position 1 (`first`) or Position 2.
  void AcPgPositionEditExit(bool first);
  // Stores the action as the tab shows it.
  void AcPgApplyBitBtnClick();

  TMainDataModule& Store_;
  int ProfileID_ = 0;
  int ActionIndex_ = 2;

  QLabel* AcPgPatternStaticText = nullptr;
  QLineEdit* AcPgPatternEdit = nullptr;
  std::optional<TPatternToggles> AcPgPatternToggles;  // AcPgPatternIgnoreCaseButton, ...
  // The four actions that put something at a match take every match instead of the first.
  QCheckBox* AcPgEveryMatchCheckBox = nullptr;
  QLabel* AcPgReplaceStaticText = nullptr;
  QLineEdit* AcPgReplaceEdit = nullptr;
  QLabel* AcPgPosition1StaticText = nullptr;
  QLineEdit* AcPgPosition1Edit = nullptr;
  QLabel* AcPgPosition2StaticText = nullptr;
  QLineEdit* AcPgPosition2Edit = nullptr;
  QLabel* AcPgRemoveStaticText = nullptr;
  QLabel* AcPgInsertStaticText = nullptr;
  QLabel* AcPgRepStaticText = nullptr;
  QFrame* AcPgRemoveHeadPanel = nullptr;
  QFrame* AcPgInsertHeadPanel = nullptr;
  QFrame* AcPgReplaceHeadPanel = nullptr;
  QButtonGroup* AcPgActionButtons = nullptr;  // the nineteen, ids are the action indexes
  QPushButton* AcPgApplyBitBtn = nullptr;
};

}  // namespace qln
