#pragma once
// The Triggers tab: the four line conditions A, B, C, D that open and close blocks on the
// Range tab. Each panel reads as two sentences: "Line is [same/start/contain/end] pattern"
// and "Length of line is [=/</>] than [number]". Stored only by its Apply button.

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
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

class TTriggersTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  TTriggersTab(TMainDataModule& store, QWidget* parent);

  // Shows profile `profileId`'s four stored triggers, which Apply then stores; nothing
  // shown without a profile.
  void Load(int profileId);
  // What the tab shows can be stored as it is: Apply is enabled.
  void OfferApply();
  // The profile the tab shows (Load), 0 for none.
  int ProfileID() const { return ProfileID_; }
  // The four triggers as the tab shows them, which Apply stores. Throws
  // std::invalid_argument with what Apply says where it refuses them: a number that does
  // not convert.
  TTriggers Shown() const;

 signals:
  // The profile has no triggers stored yet, nor a range, which is stored with them: what
  // the Range tab shows can be stored as it is too.
  void NeverApplied();

 private:
  // The controls of one trigger's panel (A, B, C, D: index 0 to 3), named
  // TrPg<letter>TriggerPatternEdit, TrPg<letter>TPSameRadioButton, ...
  struct TTriggerControls {
    QLabel* TriggerStaticText = nullptr;
    QFrame* TriggerHeadPanel = nullptr;
    QLineEdit* TriggerPatternEdit = nullptr;
    std::optional<TPatternToggles> PatternToggles;  // TrPg<letter>PatternIgnoreCaseButton, ...
    QCheckBox* TriggerPatternCheckBox = nullptr;    // "Line is"
    QGroupBox* PatternGroupBox = nullptr;
    QButtonGroup* PatternButtons = nullptr;  // ids are the pattern modes
    QLabel* PatternStaticText = nullptr;
    QCheckBox* TriggerLengthCheckBox = nullptr;  // "Length of line is"
    QGroupBox* LengthGroupBox = nullptr;
    QButtonGroup* LengthButtons = nullptr;  // ids are the length modes
    QLabel* AsStaticText = nullptr;
    QLineEdit* LengthEdit = nullptr;
  };

  // Handlers of trigger `trigger`'s controls.
  void TrPgTriggerPatternEditChange(int trigger);
  void TrPgTriggerPatternCheckBoxClick(int trigger, bool checked);
  void TrPgPatternRadioButtonClick(int trigger, int patternMode);
  void TrPgTriggerLengthCheckBoxClick(int trigger, bool checked);
  // Stores the four triggers as the tab shows them.
  void TrPgApplyBitBtnClick();

  TMainDataModule& Store_;
  int ProfileID_ = 0;
  std::array<int, 4> TriggerPatternMode_{2, 2, 2, 2};  // triggers A, B, C, D
  std::array<int, 4> TriggerLengthMode_{2, 2, 2, 2};

  std::array<TTriggerControls, 4> TrPgTriggers;
  QPushButton* TrPgApplyBitBtn = nullptr;
};

}  // namespace qln
