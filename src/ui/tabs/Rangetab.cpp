/*
 * Lets the user set which lines of a file a profile works on, and stores the choice. Full range,
 * Lines and From Trigger exclude one another as the start; To, To Trigger and Lines after trigger
 * compete as the end. The handlers hang on toggled, so a box changed by code runs them as a click
 * does, and they set each other off that way. Load ticks the stored boxes and lets the handlers
 * switch the rest; Shown reads the ticked branch back for Apply to store. Changes enable Apply,
 * and Load disables it once the stored range is shown.
 */
#include "ui/tabs/Rangetab.h"

#include <QStyle>

#include <algorithm>
#include <functional>

#include "ui/Anchorlayout.h"
#include "ui/Controlnames.h"
#include "ui/Formlook.h"
#include "ui/tabs/Rulecontrols.h"

namespace qln {

namespace {

const QString FirstLineHint = "First line = 1";

// A check box whose caption stands left of the box.
QCheckBox* TextLeft(QCheckBox* box) {
  box->setLayoutDirection(Qt::RightToLeft);
  return box;
}

// Column lefts and row tops of the tab.
constexpr int LeftX = 8, MiddleX = 150, RightX = 466, ColumnWidth = 300;
constexpr int Row1 = 8, Row2 = 34, Row3 = 58, Row4 = 82, Row5 = 158;
constexpr int BoxHeight = 17, EditHeight = 20, EditWidth = 76;

// The rows the block's start and its end share: "Add trigger off line to range", then
// "Use B trigger" (D) beside its "Apply" group, whose items say where B is sought relative
// to the line on which A (C) fired. `side` is "From" or "To".
struct TSideRows {
  QCheckBox* AddLine;
  QCheckBox* UseConfirm;
  QGroupBox* Group;
  // The id checked here is the mode that Shown stores and Load chooses again.
  QButtonGroup* Items;
};

// For confirm B and opener A the box reads "Use B trigger", the group is named
// RaPgBTriggerRadioGroup and its first item RaPgBTriggerAfterRadioButton, with the caption "after
// A trigger off line". The check boxes are not connected here, the constructor does that; only the
// radio items get onChange.
TSideRows NewSideRows(QWidget* page, int x, const QString& side, char confirm, char opener,
                      const std::function<void()>& onChange) {
  const QString sideTrigger = side + " Trigger", use = QString("Use %1 trigger").arg(confirm),
                groupName = QString("RaPg%1TriggerRadioGroup").arg(confirm);
  TSideRows rows{};
  rows.AddLine = Named(new QCheckBox("Add trigger off line to range", page),
                       QString("RaPgAdd%1TriggerLineToRangeCheckBox").arg(side).toLatin1().constData(),
                       "Add trigger off line to range (" + sideTrigger + ")");
  rows.AddLine->setGeometry(x, Row3 + 2, ColumnWidth, BoxHeight);
  rows.UseConfirm =
      Named(new QCheckBox(use, page), QString("RaPgUse%1TriggerCheckBox").arg(confirm).toLatin1().constData(), use);
  rows.UseConfirm->setGeometry(x, Row4 + 8, 100, BoxHeight);
  rows.Group =
      Named(new QGroupBox("Apply", page), groupName.toLatin1().constData(), QString("Apply %1 trigger").arg(confirm));
  rows.Group->setGeometry(x + 100, Row4, ColumnWidth - 100, 70);
  const auto item = [&](const char* kind, const char* caption) {
    const QString text = QString(caption).arg(opener);
    return TChoiceItem{QString("RaPg%1Trigger%2RadioButton").arg(confirm).arg(kind), text, text};
  };
  // onChange is copied into the lambda, since it is called long after this function has returned.
  rows.Items =
      NewChoice(rows.Group,
                {item("After", "after %1 trigger off line"), item("Including", "including %1 trigger off line"),
                 item("Only", "only to %1 trigger off line")},
                0, [onChange](int) { onChange(); });
  return rows;
}

}  // namespace

// The controls are built and put in their starting state first and their boxes connected last, so
// that no box handler runs while some controls do not exist yet.
TRangeTab::TRangeTab(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store) {
  // Left column: the whole file or a span of line numbers.
  RaPgFullCheckBox = Named(new QCheckBox("Full range", this), "RaPgFullCheckBox", "Full range");
  RaPgFullCheckBox->setGeometry(LeftX, Row1, 120, BoxHeight);
  RaPgLineCheckBox = Named(new QCheckBox("Lines", this), "RaPgLineCheckBox", "Lines");
  RaPgLineCheckBox->setGeometry(LeftX, Row2, 120, BoxHeight);
  RaPgFromLineStaticText = Named(new QLabel("From", this), "RaPgFromLineStaticText", "From");
  RaPgFromLineStaticText->setGeometry(LeftX + 18, Row3 + 2, 34, BoxHeight);
  RaPgFromLineEdit = NewNumberEdit(this, "RaPgFromLineEdit", "From line", "1", FirstLineHint);
  RaPgFromLineEdit->setGeometry(LeftX + 52, Row3, EditWidth, EditHeight);
  RaPgFromLineStaticText->setBuddy(RaPgFromLineEdit);
  RaPgToLineCheckBox = TextLeft(Named(new QCheckBox("To", this), "RaPgToLineCheckBox", "To"));
  RaPgToLineCheckBox->setGeometry(LeftX + 12, Row4 + 2, 38, BoxHeight);
  RaPgToLineEdit = NewNumberEdit(this, "RaPgToLineEdit", "To line", "1", FirstLineHint);
  RaPgToLineEdit->setGeometry(LeftX + 52, Row4, EditWidth, EditHeight);

  // Middle column: the block's start.
  RaPgFromTriggerCheckBox = Named(new QCheckBox("From Trigger", this), "RaPgFromTriggerCheckBox", "From Trigger");
  RaPgFromTriggerCheckBox->setGeometry(MiddleX, Row1, RaPgFromTriggerCheckBox->sizeHint().width(), BoxHeight);
  RaPgFromTriggerHeadPanel =
      NewRule(this, "RaPgFromTriggerHeadPanel", "From Trigger", RaPgFromTriggerCheckBox, MiddleX + ColumnWidth);
  RaPgApplyFromLineCheckBox =
      TextLeft(Named(new QCheckBox("Apply from line", this), "RaPgApplyFromLineCheckBox", "Apply from line"));
  RaPgApplyFromLineCheckBox->setGeometry(MiddleX, Row2 + 2, 120, BoxHeight);
  RaPgApplyFromLineEdit = NewNumberEdit(this, "RaPgApplyFromLineEdit", "Apply from line number", "1", FirstLineHint);
  RaPgApplyFromLineEdit->setGeometry(MiddleX + 126, Row2, EditWidth, EditHeight);
  // The lambda reads the member RaPgApplyBitBtn when a choice changes, not now: the button is made
  // further down.
  const TSideRows fromSide =
      NewSideRows(this, MiddleX, "From", 'B', 'A', [this] { RaPgApplyBitBtn->setEnabled(true); });
  RaPgAddFromTriggerLineToRangeCheckBox = fromSide.AddLine;
  RaPgUseBTriggerCheckBox = fromSide.UseConfirm;
  RaPgBTriggerRadioGroup = fromSide.Group;
  RaPgBTriggerItems = fromSide.Items;
  RaPgLineAfterTriggerCheckBox = TextLeft(
      Named(new QCheckBox("Lines after trigger", this), "RaPgLineAfterTriggerCheckBox", "Lines after trigger"));
  // As wide as its text needs where a style needs more than designed: it grows to the left,
  // its box staying below the one of "Apply from line", beside its number.
  const int lineAfterWidth = std::max(120, RaPgLineAfterTriggerCheckBox->sizeHint().width());
  // Where the text needs 140, the box starts at 130 and not 150 and still ends at 270, 6 pixels
  // before its edit.
  RaPgLineAfterTriggerCheckBox->setGeometry(MiddleX + 120 - lineAfterWidth, Row5 + 2, lineAfterWidth, BoxHeight);
  RaPgLineAfterTriggerEdit = NewNumberEdit(this, "RaPgLineAfterTriggerEdit", "Lines after trigger count", "1");
  RaPgLineAfterTriggerEdit->setGeometry(MiddleX + 126, Row5, EditWidth, EditHeight);

  // Right column: the block's end.
  RaPgToTriggerCheckBox = Named(new QCheckBox("To Trigger", this), "RaPgToTriggerCheckBox", "To Trigger");
  RaPgToTriggerCheckBox->setGeometry(RightX, Row1, RaPgToTriggerCheckBox->sizeHint().width(), BoxHeight);
  RaPgToTriggerHeadPanel =
      NewRule(this, "RaPgToTriggerHeadPanel", "To Trigger", RaPgToTriggerCheckBox, RightX + ColumnWidth);
  const TSideRows toSide = NewSideRows(this, RightX, "To", 'D', 'C', [this] { RaPgApplyBitBtn->setEnabled(true); });
  RaPgAddToTriggerLineToRangeCheckBox = toSide.AddLine;
  RaPgUseDTriggerCheckBox = toSide.UseConfirm;
  RaPgDTriggerRadioGroup = toSide.Group;
  RaPgDTriggerItems = toSide.Items;
  RaPgMultipleBlockCheckBox = Named(new QCheckBox("Multple block:   From Trigger - To Trigger", this),
                                    "RaPgMultipleBlockCheckBox", "Multple block:   From Trigger - To Trigger");
  RaPgMultipleBlockCheckBox->setGeometry(RightX, Row5 + 2, ColumnWidth, BoxHeight);

  RaPgApplyBitBtn =
      Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "  Apply Range settings", this),
            "RaPgApplyBitBtn", "Apply Range settings");
  RaPgApplyBitBtn->setAutoDefault(true);
  RaPgApplyBitBtn->setGeometry(RightX + ColumnWidth - 170, Row5 + 28, 170, 25);
  // Every control keeps its place in a larger window; the page never gets smaller than they need.
  new TAnchorLayout(this, TabPageDesignSize);

  // At start only Full range, checked.
  RaPgFullCheckBox->setChecked(true);
  // The handlers switch only the controls that hang on their own box, so they count on the rest
  // being disabled at the start.
  for (QWidget* control : std::initializer_list<QWidget*>{
           RaPgLineCheckBox, RaPgFromLineStaticText, RaPgFromLineEdit, RaPgToLineCheckBox, RaPgToLineEdit,
           RaPgFromTriggerCheckBox, RaPgApplyFromLineCheckBox, RaPgApplyFromLineEdit,
           RaPgAddFromTriggerLineToRangeCheckBox, RaPgUseBTriggerCheckBox, RaPgBTriggerRadioGroup,
           RaPgLineAfterTriggerCheckBox, RaPgLineAfterTriggerEdit, RaPgToTriggerCheckBox,
           RaPgAddToTriggerLineToRangeCheckBox, RaPgUseDTriggerCheckBox, RaPgDTriggerRadioGroup,
           RaPgMultipleBlockCheckBox, RaPgApplyBitBtn})
    control->setEnabled(false);

  // The toggled signal also comes for setChecked, but not when the state stays the same, which
  // ends the chains in which the handlers untick each other's boxes.
  const std::pair<QCheckBox*, void (TRangeTab::*)(bool)> handlers[] = {
      {RaPgFullCheckBox, &TRangeTab::RaPgFullCheckBoxClick},
      {RaPgLineCheckBox, &TRangeTab::RaPgLineCheckBoxClick},
      {RaPgToLineCheckBox, &TRangeTab::RaPgToLineCheckBoxClick},
      {RaPgFromTriggerCheckBox, &TRangeTab::RaPgFromTriggerCheckBoxClick},
      {RaPgApplyFromLineCheckBox, &TRangeTab::RaPgApplyFromLineCheckBoxClick},
      {RaPgUseBTriggerCheckBox, &TRangeTab::RaPgUseBTriggerCheckBoxClick},
      {RaPgLineAfterTriggerCheckBox, &TRangeTab::RaPgLineAfterTriggerCheckBoxClick},
      {RaPgToTriggerCheckBox, &TRangeTab::RaPgToTriggerCheckBoxClick},
      {RaPgUseDTriggerCheckBox, &TRangeTab::RaPgUseDTriggerCheckBoxClick}};
  for (const auto& [box, handler] : handlers) connect(box, &QCheckBox::toggled, this, handler);
  for (QCheckBox* box :
       {RaPgAddFromTriggerLineToRangeCheckBox, RaPgAddToTriggerLineToRangeCheckBox, RaPgMultipleBlockCheckBox})
    connect(box, &QCheckBox::toggled, RaPgApplyBitBtn, [this] { RaPgApplyBitBtn->setEnabled(true); });
  // The textChanged signal comes for setText as well, so Load and the corrections on leaving an
  // edit enable Apply too.
  for (QLineEdit* edit : {RaPgFromLineEdit, RaPgToLineEdit, RaPgApplyFromLineEdit, RaPgLineAfterTriggerEdit})
    connect(edit, &QLineEdit::textChanged, RaPgApplyBitBtn, [this] { RaPgApplyBitBtn->setEnabled(true); });

  OnExit(RaPgFromLineEdit, [this] { RaPgFromLineEditExit(); });
  OnExit(RaPgToLineEdit, [this] { RaPgToLineEditExit(); });
  OnExit(RaPgApplyFromLineEdit, [this] {
    ReportingNumberErrors(this, [this] {
      ReplaceEmpty(RaPgApplyFromLineEdit, "1");
      ZeroToOne(RaPgApplyFromLineEdit);
    });
  });
  // This count does not go through ZeroToOne as the line numbers do: Load reads a stored 0 as the
  // box not ticked.
  OnExit(RaPgLineAfterTriggerEdit, [this] { ReplaceEmpty(RaPgLineAfterTriggerEdit, "0"); });
  connect(RaPgApplyBitBtn, &QPushButton::clicked, this, &TRangeTab::RaPgApplyBitBtnClick);
}

void TRangeTab::RaPgFullCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  Offer({RaPgLineCheckBox, RaPgFromTriggerCheckBox}, !checked);
}

// Ticking Lines rules out the other two starts; unticking offers them again and takes away both
// possible ends.
void TRangeTab::RaPgLineCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  if (checked) {
    for (QWidget* control : std::initializer_list<QWidget*>{RaPgFromLineStaticText, RaPgFromLineEdit,
                                                            RaPgToLineCheckBox, RaPgToTriggerCheckBox})
      control->setEnabled(true);
    UncheckAndDisable(RaPgFullCheckBox);
    UncheckAndDisable(RaPgFromTriggerCheckBox);
    FocusEdit(RaPgFromLineEdit);
  } else {
    RaPgFromLineStaticText->setEnabled(false);
    RaPgFromLineEdit->setEnabled(false);
    // The order matters. If To was ticked, its handler enables To Trigger, which the next line
    // then disables; To Trigger's own handler leaves To alone, as Lines is no longer ticked.
    UncheckAndDisable(RaPgToLineCheckBox);
    UncheckAndDisable(RaPgToTriggerCheckBox);
    RaPgFullCheckBox->setEnabled(true);
    RaPgFromTriggerCheckBox->setEnabled(true);
  }
}

void TRangeTab::RaPgToLineCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  if (checked) {
    RaPgToLineEdit->setEnabled(true);
    UncheckAndDisable(RaPgToTriggerCheckBox);
    // With From 20 and To 5, or To empty, To becomes 20. The test for empty comes first, so
    // NumberLess is not asked to compare an empty To.
    ReportingNumberErrors(this, [this] {
      if (RaPgToLineEdit->text().isEmpty() || NumberLess(RaPgToLineEdit, RaPgFromLineEdit))
        RaPgToLineEdit->setText(RaPgFromLineEdit->text());
    });
  } else {
    RaPgToLineEdit->setEnabled(false);
    RaPgToTriggerCheckBox->setEnabled(true);
  }
}

void TRangeTab::RaPgFromTriggerCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  if (checked) {
    for (QWidget* control : std::initializer_list<QWidget*>{RaPgToTriggerCheckBox, RaPgApplyFromLineCheckBox,
                                                            RaPgAddFromTriggerLineToRangeCheckBox,
                                                            RaPgUseBTriggerCheckBox, RaPgLineAfterTriggerCheckBox})
      control->setEnabled(true);
    UncheckAndDisable(RaPgFullCheckBox);
    UncheckAndDisable(RaPgLineCheckBox);
  } else {
    UncheckAndDisable(RaPgApplyFromLineCheckBox);
    // The tick stays, only greyed: Shown looks at it just while From Trigger is ticked.
    RaPgAddFromTriggerLineToRangeCheckBox->setEnabled(false);
    UncheckAndDisable(RaPgUseBTriggerCheckBox);
    UncheckAndDisable(RaPgLineAfterTriggerCheckBox);
    // Last, because unticking Lines after trigger runs a handler that enables To Trigger.
    UncheckAndDisable(RaPgToTriggerCheckBox);
    RaPgFullCheckBox->setEnabled(true);
    RaPgLineCheckBox->setEnabled(true);
  }
}

void TRangeTab::RaPgApplyFromLineCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  // The number stays in the disabled edit, but Shown stores 1 unless the box is ticked.
  RaPgApplyFromLineEdit->setEnabled(checked);
  if (checked) FocusEdit(RaPgApplyFromLineEdit);
}

void TRangeTab::RaPgUseBTriggerCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  RaPgBTriggerRadioGroup->setEnabled(checked);
  // With no item chosen the id is -1, and the first is chosen then; an earlier choice is kept.
  if (checked && RaPgBTriggerItems->checkedId() < 0) Choose(RaPgBTriggerItems, 0);
}

void TRangeTab::RaPgLineAfterTriggerCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  RaPgLineAfterTriggerEdit->setEnabled(checked);
  if (checked) {
    FocusEdit(RaPgLineAfterTriggerEdit);
    // A count of lines and a trigger are two ways to end the block, so one puts out the other;
    // unticking this one offers To Trigger again.
    UncheckAndDisable(RaPgToTriggerCheckBox);
  } else {
    RaPgToTriggerCheckBox->setEnabled(true);
  }
}

// To Trigger can end both a span of lines and a block begun by a trigger, so the start box that is
// ticked tells which rival end is put out, or offered again.
void TRangeTab::RaPgToTriggerCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  if (checked) {
    RaPgAddToTriggerLineToRangeCheckBox->setEnabled(true);
    RaPgUseDTriggerCheckBox->setEnabled(true);
    // Repeated blocks need a block start: only with From Trigger.
    if (RaPgFromTriggerCheckBox->isEnabled() && RaPgFromTriggerCheckBox->isChecked())
      RaPgMultipleBlockCheckBox->setEnabled(true);
    if (RaPgFromTriggerCheckBox->isChecked()) UncheckAndDisable(RaPgLineAfterTriggerCheckBox);
    if (RaPgLineCheckBox->isChecked()) UncheckAndDisable(RaPgToLineCheckBox);
  } else {
    RaPgAddToTriggerLineToRangeCheckBox->setEnabled(false);
    UncheckAndDisable(RaPgUseDTriggerCheckBox);
    UncheckAndDisable(RaPgMultipleBlockCheckBox);
    // A start box being unticked already reads as unticked by the time this handler runs, so these
    // two tests keep the end controls of a start given up disabled.
    if (RaPgFromTriggerCheckBox->isChecked()) RaPgLineAfterTriggerCheckBox->setEnabled(true);
    if (RaPgLineCheckBox->isChecked()) RaPgToLineCheckBox->setEnabled(true);
  }
}

void TRangeTab::RaPgUseDTriggerCheckBoxClick(bool checked) {
  RaPgApplyBitBtn->setEnabled(true);
  RaPgDTriggerRadioGroup->setEnabled(checked);
  if (checked && RaPgDTriggerItems->checkedId() < 0) Choose(RaPgDTriggerItems, 0);
}

// With To ticked at 20 and From left at 30, From falls to 20: the edit just left gives way, not
// the other one. While To is not ticked, its number does not limit From.
void TRangeTab::RaPgFromLineEditExit() {
  ReportingNumberErrors(this, [this] {
    ReplaceEmpty(RaPgFromLineEdit, "1");
    ZeroToOne(RaPgFromLineEdit);
    if (RaPgToLineCheckBox->isChecked() && NumberLess(RaPgToLineEdit, RaPgFromLineEdit))
      RaPgFromLineEdit->setText(RaPgToLineEdit->text());
  });
}

void TRangeTab::RaPgToLineEditExit() {
  ReportingNumberErrors(this, [this] {
    ReplaceEmpty(RaPgToLineEdit, "1");
    ZeroToOne(RaPgToLineEdit);
    if (NumberLess(RaPgToLineEdit, RaPgFromLineEdit)) RaPgToLineEdit->setText(RaPgFromLineEdit->text());
  });
}

void TRangeTab::RaPgApplyBitBtnClick() {
  if (ProfileID_ == 0) return;
  // The button stays disabled after this, even when the check below refuses, until a control
  // changes or OfferApply is called.
  RaPgApplyBitBtn->setEnabled(false);
  if (!Store_.CheckTriggersAndRange(Store_.SQLQuery, ProfileID_)) return;
  // Shown is called inside the lambda, so its number conversions and order check run under
  // ReportingNumberErrors.
  ReportingNumberErrors(this, [this] { Store_.ChangeRange(TProfileId(ProfileID_), Shown()); });
}

TRangeSettings TRangeTab::Shown() const {
  // Only the ticked branch is read, so numbers left in disabled edits are not stored. Lines with
  // From 5 and To 12 gives RNGlines 1, RNGfromLine 5, RNGuseTo 1 and RNGtoLine 12; line numbers
  // not in use stay 1.
  TRangeSettings range{.RNGfromLine = 1, .RNGtoLine = 1, .RNGtaFrom = 1};
  // The To Trigger side, shared by line numbers and triggers.
  const auto toTrigger = [&] {
    range.RNGuseTc = 1;
    range.RNGtcInRange = RaPgAddToTriggerLineToRangeCheckBox->isChecked() ? 1 : 0;
    if (RaPgUseDTriggerCheckBox->isChecked()) {
      range.RNGuseTd = 1;
      // Without a choice checkedId is -1; the mode is then 0.
      range.RNGtdMode = std::max(RaPgDTriggerItems->checkedId(), 0);
    }
  };
  if (RaPgFullCheckBox->isChecked()) {
    range.RNGfull = 1;
  } else if (RaPgLineCheckBox->isChecked()) {
    range.RNGlines = 1;
    range.RNGfromLine = EditNumber(RaPgFromLineEdit);
    if (RaPgToLineCheckBox->isChecked()) {
      range.RNGuseTo = 1;
      range.RNGtoLine = EditNumber(RaPgToLineEdit);
    } else if (RaPgToTriggerCheckBox->isChecked()) {
      toTrigger();
    }
  } else if (RaPgFromTriggerCheckBox->isChecked()) {
    range.RNGuseTa = 1;
    if (RaPgApplyFromLineCheckBox->isChecked()) range.RNGtaFrom = EditNumber(RaPgApplyFromLineEdit);
    range.RNGtaInRange = RaPgAddFromTriggerLineToRangeCheckBox->isChecked() ? 1 : 0;
    if (RaPgUseBTriggerCheckBox->isChecked()) {
      range.RNGuseTb = 1;
      range.RNGtbMode = std::max(RaPgBTriggerItems->checkedId(), 0);
    }
    // The count goes before To Trigger, and multiple blocks are stored only with a trigger at the
    // end.
    if (RaPgLineAfterTriggerCheckBox->isChecked()) {
      range.RNGtrgLines = EditNumber(RaPgLineAfterTriggerEdit);
    } else if (RaPgToTriggerCheckBox->isChecked()) {
      toTrigger();
      range.RNGmulti = RaPgMultipleBlockCheckBox->isChecked() ? 1 : 0;
    }
  }
  if (range.RNGuseTo) CheckOrder(range.RNGfromLine, range.RNGtoLine, "The From line", "the To line");
  return range;
}

void TRangeTab::Load(int profileId) {
  // Kept even when 0, so that Apply does nothing afterwards.
  ProfileID_ = profileId;
  if (profileId == 0) return;
  TRangeSettings range;
  if (!Store_.ReadRange(Store_.SQLQuery, TProfileId(profileId), range)) {
    // A profile never applied: what is shown can be stored as it is.
    OfferApply();
    emit NeverApplied();
    return;
  }
  // Unticking runs the handlers, which put out the dependent controls and offer the starts again.
  // A box that was ticked and will be again goes off and on, so its handler runs for the new
  // profile as well.
  Uncheck(RaPgFullCheckBox);
  Uncheck(RaPgLineCheckBox);
  Uncheck(RaPgFromTriggerCheckBox);
  if (range.RNGfull) RaPgFullCheckBox->setChecked(true);
  if (range.RNGlines) RaPgLineCheckBox->setChecked(true);
  if (range.RNGuseTa) RaPgFromTriggerCheckBox->setChecked(true);
  const auto loadToTrigger = [&] {
    RaPgToTriggerCheckBox->setChecked(true);
    RaPgAddToTriggerLineToRangeCheckBox->setChecked(range.RNGtcInRange != 0);
    if (range.RNGuseTd) {
      RaPgUseDTriggerCheckBox->setChecked(true);
      // Ticking Use D chooses the first item where none is chosen, so the stored mode is set after
      // it.
      Choose(RaPgDTriggerItems, range.RNGtdMode);
    }
  };
  if (range.RNGlines) {
    // Both numbers must stand before To is ticked, as its handler raises a To below From: for a
    // stored 5 to 12 with 40 still in From, To would become 40.
    RaPgFromLineEdit->setText(QString::number(range.RNGfromLine));
    Uncheck(RaPgToLineCheckBox);
    RaPgToLineEdit->setText(QString::number(range.RNGtoLine));
    if (range.RNGuseTo) {
      RaPgToLineCheckBox->setChecked(true);
    } else {
      Uncheck(RaPgToTriggerCheckBox);
      if (range.RNGuseTc) loadToTrigger();
    }
  }
  if (range.RNGuseTa) {
    // An unticked box is stored as 1, so one ticked and applied with 1 comes back unticked.
    if (range.RNGtaFrom > 1) RaPgApplyFromLineCheckBox->setChecked(true);
    RaPgApplyFromLineEdit->setText(QString::number(range.RNGtaFrom));
    RaPgAddFromTriggerLineToRangeCheckBox->setChecked(range.RNGtaInRange != 0);
    if (range.RNGuseTb) {
      RaPgUseBTriggerCheckBox->setChecked(true);
      Choose(RaPgBTriggerItems, range.RNGtbMode);
    }
    RaPgLineAfterTriggerEdit->setText(QString::number(range.RNGtrgLines));
    if (range.RNGtrgLines != 0) {
      RaPgLineAfterTriggerCheckBox->setChecked(true);
    } else {
      Uncheck(RaPgToTriggerCheckBox);
      if (range.RNGuseTc) {
        loadToTrigger();
        // Only now is this box enabled: To Trigger's handler did that when loadToTrigger ticked
        // it.
        if (range.RNGmulti) RaPgMultipleBlockCheckBox->setChecked(true);
      }
    }
  }
  // Last, because the ticks and texts above enabled Apply, though the tab now shows what is
  // stored.
  RaPgApplyBitBtn->setEnabled(false);
}

void TRangeTab::OfferApply() { RaPgApplyBitBtn->setEnabled(true); }

}  // namespace qln
