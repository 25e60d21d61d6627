/*
 * Fills a page with four alike panels, one per trigger, and moves trigger settings between the
 * store and those panels. Load writes a profile's stored triggers into the controls, and Shown
 * reads the controls back into values that the Apply handler stores. The chosen pattern and length
 * modes are the exception: the radio button handlers keep them in two arrays, and Shown reads the
 * arrays, not the buttons. Nearly every change, by the user or by Load, enables Apply through the
 * handlers, so Load has to disable it again as its last step.
 */
#include "ui/tabs/Triggerstab.h"

#include <QStyle>

#include <algorithm>

#include <string>

#include "ui/Anchorlayout.h"
#include "ui/Controlnames.h"
#include "ui/Formlook.h"
#include "ui/tabs/Rulecontrols.h"

namespace qln {

namespace {

// The position in this array is also the index into TrPgTriggers and the trigger number Load asks
// the store for, so the order must stay the same in all three.
constexpr char TriggerLetters[] = {'A', 'B', 'C', 'D'};

// The right column starts at 8 + 374 + 14 = 396 unless the left one turns out wider; the two rows
// start at y = 4 and y = 94.
constexpr int PanelWidth = 374, PanelHeight = 90, PanelGap = 14;

// "TrPgA" + rest: the name of trigger A's control.
std::string ControlName(int trigger, const char* rest) { return std::string("TrPg") + TriggerLetters[trigger] + rest; }

}  // namespace

// The handlers use TrPgApplyBitBtn, which stays null until the loop is done. So a control gets its
// first text and state before its signals are connected, and nothing in the loop may change a
// connected control afterwards.
TTriggersTab::TTriggersTab(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store) {
  QFont bold = font();
  bold.setBold(true);
  // A at the top left, B below it, C at the top right, D below it. A style whose buttons
  // are wider than designed moves C and D over, so that they stand clear of A's and B's.
  int leftColumnRight = 0;
  for (int trigger = 0; trigger < 4; ++trigger) {
    TTriggerControls& c = TrPgTriggers[static_cast<std::size_t>(trigger)];
    const QString who = QString("%1 trigger: ").arg(TriggerLetters[trigger]);
    // Triggers 0 and 1 have been laid out, and leftColumnRight is final, by the time trigger 2
    // reads it. If their widest control ended at 400, C and D would start at 414 instead of 396.
    const int x = trigger < 2 ? 8 : std::max(8 + PanelWidth + PanelGap, leftColumnRight + PanelGap);
    const int y = 4 + (trigger % 2) * PanelHeight;
    const auto named = [&](auto* control, const char* rest, const QString& accessibleName,
                           const QString& hint = QString()) {
      return Named(control, ControlName(trigger, rest).c_str(), accessibleName, hint);
    };

    c.TriggerStaticText = named(new QLabel(QString("%1 trigger").arg(TriggerLetters[trigger]), this),
                                "TriggerStaticText", QString("%1 trigger").arg(TriggerLetters[trigger]));
    c.TriggerStaticText->setFont(bold);
    c.TriggerStaticText->setGeometry(x, y, c.TriggerStaticText->sizeHint().width(), 14);
    c.TriggerHeadPanel =
        NewRule(this, ControlName(trigger, "TriggerHeadPanel").c_str(),
                QString("%1 trigger").arg(TriggerLetters[trigger]), c.TriggerStaticText, x + PanelWidth);
    c.TriggerPatternEdit = named(new QLineEdit(this), "TriggerPatternEdit", who + "pattern", "Pattern");
    c.TriggerPatternEdit->setGeometry(x, y + 16, PanelWidth, 20);
    // The toggles are held in an optional because they need the pattern edit, which exists only
    // from here on.
    c.PatternToggles.emplace(c.TriggerPatternEdit, QString::fromStdString(ControlName(trigger, "Pattern")),
                             QString("Trigger %1").arg(TriggerLetters[trigger]),
                             [this] { TrPgApplyBitBtn->setEnabled(true); });

    // "Line is [same / start / contain / end] pattern"
    c.TriggerPatternCheckBox = named(new QCheckBox("Line is", this), "TriggerPatternCheckBox", who + "Line is");
    c.TriggerPatternCheckBox->setFont(bold);
    c.TriggerPatternCheckBox->setGeometry(x, y + 43, c.TriggerPatternCheckBox->sizeHint().width(), 17);
    c.PatternGroupBox = named(new QGroupBox(this), "TPatternGroupBox", who + "pattern mode");
    c.PatternGroupBox->setGeometry(RightOf(c.TriggerPatternCheckBox), y + 39, 0, 24);
    // The lambda copies `trigger`, since the loop variable is gone when the button is clicked.
    c.PatternButtons = NewPatternChoice(c.PatternGroupBox, QString::fromStdString(ControlName(trigger, "TP")), who,
                                        [this, trigger](int mode) { TrPgPatternRadioButtonClick(trigger, mode); });
    c.PatternStaticText = named(new QLabel("pattern", this), "TPPatternStaticText", who + "pattern");
    c.PatternStaticText->setFont(bold);
    c.PatternStaticText->setGeometry(RightOf(c.PatternGroupBox), y + 43, c.PatternStaticText->sizeHint().width(), 17);

    // "Length of line is [= / < / >] than [number]"
    c.TriggerLengthCheckBox =
        named(new QCheckBox("Length of line is", this), "TriggerLengthCheckBox", who + "Length of line is");
    c.TriggerLengthCheckBox->setFont(bold);
    c.TriggerLengthCheckBox->setGeometry(x, y + 69, c.TriggerLengthCheckBox->sizeHint().width(), 17);
    c.LengthGroupBox = named(new QGroupBox(this), "TLengthGroupBox", who + "length mode");
    c.LengthGroupBox->setGeometry(RightOf(c.TriggerLengthCheckBox), y + 65, 0, 24);
    c.LengthButtons = NewLengthChoice(c.LengthGroupBox, QString::fromStdString(ControlName(trigger, "TL")), who,
                                      [this, trigger](int mode) {
                                        // The length mode has no bearing on other controls, so
                                        // remembering it for Shown is all there is to do here.
                                        TrPgApplyBitBtn->setEnabled(true);
                                        TriggerLengthMode_[static_cast<std::size_t>(trigger)] = mode;
                                      });
    c.AsStaticText = named(new QLabel("than", this), "TLAsStaticText", who + "than");
    c.AsStaticText->setFont(bold);
    c.AsStaticText->setGeometry(RightOf(c.LengthGroupBox), y + 69, c.AsStaticText->sizeHint().width(), 17);
    c.LengthEdit = NewNumberEdit(this, ControlName(trigger, "TLengthEdit").c_str(), who + "length of line", "0");
    // The edit takes whatever width the controls to its left leave over, so that its right edge
    // meets that of the pattern edit above it.
    c.LengthEdit->setGeometry(RightOf(c.AsStaticText), y + 67, x + PanelWidth - RightOf(c.AsStaticText), 20);

    // This is the state that fits an empty pattern and two unchecked boxes. TriggerLengthCheckBox
    // is left out because a length condition needs no pattern and can be chosen at once.
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.TriggerPatternCheckBox, c.PatternGroupBox, c.PatternStaticText,
                                         c.LengthGroupBox, c.AsStaticText, c.LengthEdit})
      control->setEnabled(false);

    connect(c.TriggerPatternEdit, &QLineEdit::textChanged, this,
            [this, trigger] { TrPgTriggerPatternEditChange(trigger); });
    connect(c.TriggerPatternCheckBox, &QCheckBox::toggled, this,
            [this, trigger](bool checked) { TrPgTriggerPatternCheckBoxClick(trigger, checked); });
    connect(c.TriggerLengthCheckBox, &QCheckBox::toggled, this,
            [this, trigger](bool checked) { TrPgTriggerLengthCheckBoxClick(trigger, checked); });
    connect(c.LengthEdit, &QLineEdit::textChanged, this, [this] { TrPgApplyBitBtn->setEnabled(true); });
    // The pointer is copied into the lambda, as `c` is a local reference. The field may be empty
    // while it is being typed in; the 0 comes back only on leaving it.
    OnExit(c.LengthEdit, [edit = c.LengthEdit] { ReplaceEmpty(edit, "0"); });
    if (trigger < 2)
      for (QWidget* control : {static_cast<QWidget*>(c.PatternStaticText), static_cast<QWidget*>(c.LengthEdit)})
        leftColumnRight = std::max(leftColumnRight, RightOf(control, 0));
  }
  // The four panels first and Apply last, so that the tab order goes A, B, C, D, Apply.
  TrPgApplyBitBtn =
      Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), " Apply Triggers settings", this),
            "TrPgApplyBitBtn", "Apply Triggers settings");
  TrPgApplyBitBtn->setAutoDefault(true);
  // The right edge lines up with that of C's pattern edit, so the button moves along when the
  // right column does. Its top is at 4 + 2 * 90 + 4 = 188, below the second row.
  TrPgApplyBitBtn->setGeometry(RightOf(TrPgTriggers[2].TriggerPatternEdit, 0) - 170, 4 + 2 * PanelHeight + 4, 170, 25);
  // Every control keeps its place in a larger window; the page never gets smaller than they need.
  new TAnchorLayout(this, TabPageDesignSize);
  TrPgApplyBitBtn->setEnabled(false);
  connect(TrPgApplyBitBtn, &QPushButton::clicked, this, &TTriggersTab::TrPgApplyBitBtnClick);
}

// Typing a pattern only makes "Line is" available; it does not check it. Emptying the edit also
// unchecks the box, so no trigger is left using an empty pattern. Load's setText comes through
// here too.
void TTriggersTab::TrPgTriggerPatternEditChange(int trigger) {
  TTriggerControls& c = TrPgTriggers[static_cast<std::size_t>(trigger)];
  TrPgApplyBitBtn->setEnabled(true);
  if (!c.TriggerPatternEdit->text().isEmpty())
    c.TriggerPatternCheckBox->setEnabled(true);
  else
    UncheckAndDisable(c.TriggerPatternCheckBox);
}

void TTriggersTab::TrPgTriggerPatternCheckBoxClick(int trigger, bool checked) {
  TTriggerControls& c = TrPgTriggers[static_cast<std::size_t>(trigger)];
  TrPgApplyBitBtn->setEnabled(true);
  c.PatternGroupBox->setEnabled(checked);
  c.PatternStaticText->setEnabled(checked);
  if (checked) {
    // A negative id means that no button is chosen yet. Mode 2 is also what TriggerPatternMode_
    // starts with, so buttons and array agree.
    if (c.PatternButtons->checkedId() < 0) Choose(c.PatternButtons, 2);
    // An exact text fixes the length already.
    if (c.PatternButtons->checkedId() == 0) UncheckAndDisable(c.TriggerLengthCheckBox);
  } else {
    // With the pattern unused its mode no longer matters, so the length condition is available
    // again even if mode 0 is still chosen. Checking the box again chooses no button anew, which
    // is why the branch above tests for mode 0 itself.
    c.TriggerLengthCheckBox->setEnabled(true);
  }
}

// Shown stores the mode remembered here. The length box follows the mode at once: going from 0 to
// 2 makes it available again, but does not check it again.
void TTriggersTab::TrPgPatternRadioButtonClick(int trigger, int patternMode) {
  TTriggerControls& c = TrPgTriggers[static_cast<std::size_t>(trigger)];
  TrPgApplyBitBtn->setEnabled(true);
  TriggerPatternMode_[static_cast<std::size_t>(trigger)] = patternMode;
  if (patternMode == 0)
    UncheckAndDisable(c.TriggerLengthCheckBox);
  else
    c.TriggerLengthCheckBox->setEnabled(true);
}

void TTriggersTab::TrPgTriggerLengthCheckBoxClick(int trigger, bool checked) {
  TTriggerControls& c = TrPgTriggers[static_cast<std::size_t>(trigger)];
  TrPgApplyBitBtn->setEnabled(true);
  c.LengthGroupBox->setEnabled(checked);
  c.AsStaticText->setEnabled(checked);
  c.LengthEdit->setEnabled(checked);
  if (checked) {
    // As with the pattern, a condition switched on for the first time gets mode 2 and a number, so
    // that it is complete without further clicks.
    if (c.LengthButtons->checkedId() < 0) Choose(c.LengthButtons, 2);
    ReplaceEmpty(c.LengthEdit, "0");
  }
}

void TTriggersTab::TrPgApplyBitBtnClick() {
  // Without a profile there is no row to store into, and Apply stays as it is.
  if (ProfileID_ == 0) return;
  // A regular expression that cannot be compiled is not stored: its place is shown.
  for (TTriggerControls& c : TrPgTriggers)
    if (RefusedPattern(this, c.TriggerPatternEdit, c.PatternToggles->Flags())) return;
  // A refused pattern has returned before this, leaving Apply enabled. From here on, a later
  // change to a control enables it again.
  TrPgApplyBitBtn->setEnabled(false);
  if (!Store_.CheckTriggersAndRange(Store_.SQLQuery, ProfileID_)) return;
  // All four are read before any is stored, so a number that does not convert stores none.
  TTriggers values;
  if (!ReportingNumberErrors(this, [&] { values = Shown(); })) return;
  for (int t = TriggerA; t <= TriggerD; ++t)
    Store_.ChangeTrigger(Store_.SQLQuery, TProfileId(ProfileID_), t, values[static_cast<std::size_t>(t)]);
}

TTriggers TTriggersTab::Shown() const {
  TTriggers values;
  for (std::size_t t = 0; t < values.size(); ++t) {
    const TTriggerControls& c = TrPgTriggers[t];
    const bool usePattern = c.TriggerPatternCheckBox->isChecked();
    // The braces fill the fields by position, so their order must follow the struct. The length
    // counts only if its box is checked and the pattern does not already fix it: mode 0 with the
    // pattern in use gives 0, mode 0 with the pattern unused gives 1. Pattern text and length are
    // read even when their boxes are unchecked, so they are kept for later.
    values[t] = {usePattern ? 1 : 0,
                 c.TriggerPatternEdit->text().toStdU16String(),
                 TriggerPatternMode_[t],
                 c.TriggerLengthCheckBox->isChecked() && (TriggerPatternMode_[t] != 0 || !usePattern) ? 1 : 0,
                 EditNumber(c.LengthEdit),
                 TriggerLengthMode_[t],
                 c.PatternToggles->Flags()};
  }
  return values;
}

void TTriggersTab::Load(int profileId) {
  ProfileID_ = profileId;
  if (profileId == 0) return;
  for (std::size_t t = 0; t < TrPgTriggers.size(); ++t) {
    TTriggerSettings v;
    // Only a miss on the first trigger means that the profile was never applied; the return then
    // skips the disabling of Apply at the end.
    if (!Store_.ReadTrigger(Store_.SQLQuery, TProfileId(profileId), static_cast<int>(t), v)) {
      if (t == 0) {
        // A profile never applied: what is shown can be stored as it is.
        emit NeverApplied();
        OfferApply();
        return;
      }
      break;
    }
    TTriggerControls& c = TrPgTriggers[t];
    // If the text changes, this runs TrPgTriggerPatternEditChange. If it is the same as before, no
    // signal comes, so the branches below set the box's state themselves.
    c.TriggerPatternEdit->setText(QString::fromStdU16String(v.TRGpattern));
    c.PatternToggles->SetFlags(v.TRGflags);
    if (!v.TRGpattern.empty()) {
      c.TriggerPatternCheckBox->setEnabled(true);
      if (v.TRGusePattern) {
        c.TriggerPatternCheckBox->setChecked(true);
        // Checking the box may have chosen mode 2 by default, so the stored mode has to be chosen
        // after it.
        Choose(c.PatternButtons, v.TRGpatternMode);
      } else {
        Uncheck(c.TriggerPatternCheckBox);
      }
    } else {
      UncheckAndDisable(c.TriggerPatternCheckBox);
    }
    c.LengthEdit->setText(QString::number(v.TRGlength));
    // The pattern must be shown before this test, because its mode decides whether the length box
    // is enabled. With an exact pattern the box is disabled, and a stored length condition is not
    // checked.
    if (c.TriggerLengthCheckBox->isEnabled()) {
      if (v.TRGuseLength) {
        c.TriggerLengthCheckBox->setChecked(true);
        Choose(c.LengthButtons, v.TRGlengthMode);
      } else {
        Uncheck(c.TriggerLengthCheckBox);
      }
    }
  }
  // Filling the controls has run the change handlers, which enabled Apply although nothing differs
  // from the store.
  TrPgApplyBitBtn->setEnabled(false);
}

void TTriggersTab::OfferApply() { TrPgApplyBitBtn->setEnabled(true); }

}  // namespace qln
