/*
 * Builds the page for a profile's action and carries its settings between the controls and the
 * store. Load fills the controls from the store; Shown reads them back, and the Apply button hands
 * that to the store. In between, the signals keep three things in step: the edits decide which
 * actions can be chosen, the checked action sets ActionIndex_ and whether "Every match" is open,
 * and each change enables Apply. ProfileID_ is 0 while there is no profile, and then nothing is
 * read or stored.
 */
#include "ui/tabs/Actiontab.h"

#include <QRadioButton>
#include <QStyle>

#include <vector>

#include "store/Settingsrules.h"
#include "ui/Anchorlayout.h"
#include "ui/Controlnames.h"
#include "ui/Formlook.h"
#include "ui/tabs/Rulecontrols.h"

namespace qln {

namespace {

// The values index ColumnCaptions, ColumnX and the row counters in the constructor, so their order
// must match those arrays.
enum TColumn { RemoveColumn, InsertColumn, ReplaceColumn };

// Index is the action's number: the button's id in the group and the value stored as ACTindex. It
// is independent of the place in the table, so rows can be moved to change the layout, but a
// number must keep its action or stored profiles change their meaning.
struct TActionButton {
  int Index;
  const char* Name;
  const char* Caption;
  TColumn Column;
};

// In the order they stand in their columns.
constexpr TActionButton ActionButtons[] = {
    {1, "AcPgRemLineRadioButton", "Line", RemoveColumn},
    {5, "AcPgRemBeforePositionRadioButton", "before Position 1", RemoveColumn},
    {6, "AcPgRemBetweenPositionRadioButton", "between Positions", RemoveColumn},
    {7, "AcPgRemAfterPositionRadioButton", "after Position 2", RemoveColumn},
    {12, "AcPgRemBeforePatternRadioButton", "before Pattern", RemoveColumn},
    {13, "AcPgRemBeforeAndPatternRadioButton", "before Pattern + Pattern", RemoveColumn},
    {14, "AcPgRemOnlyPatternRadioButton", "only Pattern", RemoveColumn},
    {15, "AcPgRemAfterAndPatternRadioButton", "Pattern + after Pattern", RemoveColumn},
    {16, "AcPgRemAfterPatternRadioButton", "after Pattern", RemoveColumn},
    {2, "AcPgInsLineBeforeRadioButton", "Line before", InsertColumn},
    {3, "AcPgInsLineAfterRadioButton", "Line after", InsertColumn},
    {8, "AcPgInsStartRadioButton", "at Start of line", InsertColumn},
    {9, "AcPgInsEndRadioButton", "at End of line", InsertColumn},
    {10, "AcPgInsPositionRadioButton", "at Position 1", InsertColumn},
    {17, "AcPgInsBeforePatternRadioButton", "before Pattern", InsertColumn},
    {18, "AcPgInsAfterPatternRadioButton", "after Pattern", InsertColumn},
    {4, "AcPgRepLineRadioButton", "Line", ReplaceColumn},
    {11, "AcPgRepPositionRadioButton", "between Positions", ReplaceColumn},
    {19, "AcPgRepPatternRadioButton", "Pattern", ReplaceColumn},
};

constexpr const char* ColumnCaptions[] = {"Remove", "Insert", "Replace"};
// A column is 176 wide and the next begins 188 further on, which leaves a gap of 12.
constexpr int ColumnX[] = {8, 196, 384}, ColumnWidth = 176;
constexpr int HeadingY = 52, FirstButtonY = 68, ButtonStep = 15;
// Every edit and the Apply button end at the this's right margin, as on the other tabs.
constexpr int EditLeft = 70, PositionX = 580, PageRight = 766;

}  // namespace

TActionTab::TActionTab(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store) {
  // Places a label and its edit in one row, the edit running to the right margin. The edit must
  // exist before the call, as it becomes the label's buddy. With x = 8 the edit starts at 70 and
  // is 696 wide; with x = 580 it starts at 642 and is 124 wide.
  const auto labelled = [&](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* caption, int x,
                            int y) {
    label = Named(new QLabel(caption, this), labelName, caption);
    label->setGeometry(x, y + 2, EditLeft - 10, 17);
    label->setBuddy(edit);
    const int editX = x + EditLeft - 8;
    edit->setGeometry(editX, y, PageRight - editX, 20);
  };
  AcPgPatternEdit = Named(new QLineEdit(this), "AcPgPatternEdit", "Pattern", "String used for definition of position");
  labelled(AcPgPatternStaticText, AcPgPatternEdit, "AcPgPatternStaticText", "Pattern", 8, 4);
  AcPgEveryMatchCheckBox = Named(new QCheckBox("Every match", this), "AcPgEveryMatchCheckBox", "Every match",
                                 "Every match in the line, left to right, instead of the first");
  const int everyWidth = AcPgEveryMatchCheckBox->sizeHint().width();
  // The edit was laid out to the full width above; it gives up the check box's width and a gap of
  // 8.
  AcPgPatternEdit->resize(AcPgPatternEdit->width() - everyWidth - 8, AcPgPatternEdit->height());
  AcPgEveryMatchCheckBox->setGeometry(PageRight - everyWidth, 6, everyWidth, 17);
  // Opened by the handler of idToggled below, once an action that takes it is checked.
  AcPgEveryMatchCheckBox->setEnabled(false);
  // The callback looks up AcPgApplyBitBtn when it runs, not here; the button is made only further
  // down.
  AcPgPatternToggles.emplace(AcPgPatternEdit, "AcPgPattern", "Pattern", [this] { AcPgApplyBitBtn->setEnabled(true); });
  AcPgReplaceEdit = Named(new QLineEdit(this), "AcPgReplaceEdit", "Replace", "String for Replace or Insert");
  labelled(AcPgReplaceStaticText, AcPgReplaceEdit, "AcPgReplaceStaticText", "Replace", 8, 27);
  AcPgPosition1Edit = NewNumberEdit(this, "AcPgPosition1Edit", "Position 1", "", "First char = 1");
  labelled(AcPgPosition1StaticText, AcPgPosition1Edit, "AcPgPosition1StaticText", "Position 1", PositionX, HeadingY);
  AcPgPosition2Edit = NewNumberEdit(this, "AcPgPosition2Edit", "Position 2", "", "First char = 1");
  labelled(AcPgPosition2StaticText, AcPgPosition2Edit, "AcPgPosition2StaticText", "Position 2", PositionX,
           HeadingY + 24);

  // The column headings with their rules.
  QLabel** headings[] = {&AcPgRemoveStaticText, &AcPgInsertStaticText, &AcPgRepStaticText};
  // These arrays hold the addresses of the members, so that the loop below fills the members
  // themselves.
  QFrame** rules[] = {&AcPgRemoveHeadPanel, &AcPgInsertHeadPanel, &AcPgReplaceHeadPanel};
  constexpr const char* headingNames[] = {"AcPgRemoveStaticText", "AcPgInsertStaticText", "AcPgRepStaticText"};
  constexpr const char* ruleNames[] = {"AcPgRemoveHeadPanel", "AcPgInsertHeadPanel", "AcPgReplaceHeadPanel"};
  QFont bold = font();
  bold.setBold(true);
  for (int column = 0; column < 3; ++column) {
    QLabel* heading = *headings[column] =
        Named(new QLabel(ColumnCaptions[column], this), headingNames[column], ColumnCaptions[column]);
    heading->setFont(bold);
    heading->setGeometry(ColumnX[column], HeadingY, heading->sizeHint().width(), 14);
    *rules[column] =
        NewRule(this, ruleNames[column], ColumnCaptions[column], heading, ColumnX[column] + ColumnWidth - 12);
  }

  // The nineteen actions, one choice across the three columns.
  AcPgActionButtons = new QButtonGroup(this);
  // The next free row of each column. "Line after" is the second button of Insert, so it lands at
  // x = 196 and y = 68 + 15 = 83.
  int rowInColumn[3] = {0, 0, 0};
  for (const TActionButton& action : ActionButtons) {
    auto* button = Named(new QRadioButton(action.Caption, this), action.Name,
                         QString("%1: %2").arg(ColumnCaptions[action.Column], action.Caption));
    button->setGeometry(ColumnX[action.Column], FirstButtonY + ButtonStep * rowInColumn[action.Column]++, ColumnWidth,
                        16);
    AcPgActionButtons->addButton(button, action.Index);
    // The edits are still empty, so only the actions that need none of them can be chosen.
    button->setEnabled(ActionNeeds(action.Index) == NeedNothing);
  }
  // Checked before the signals are connected, so this first choice does not enable Apply.
  AcPgActionButtons->button(ActionIndex_)->setChecked(true);
  TabToChecked(AcPgActionButtons);

  AcPgApplyBitBtn =
      Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "  Apply Action settings", this),
            "AcPgApplyBitBtn", "Apply Action settings");
  AcPgApplyBitBtn->setAutoDefault(true);
  AcPgApplyBitBtn->setGeometry(PageRight - 170, 186, 170, 25);
  // Every control keeps its place in a larger window; the page never gets smaller than they need.
  new TAnchorLayout(this, TabPageDesignSize);
  AcPgApplyBitBtn->setEnabled(false);

  // Edits first in the tab order, then the choice, then Apply.
  std::vector<QWidget*> order{AcPgPatternEdit,
                              AcPgPatternToggles->IgnoreCase,
                              AcPgPatternToggles->WholeWord,
                              AcPgPatternToggles->Regex,
                              AcPgEveryMatchCheckBox,
                              AcPgReplaceEdit,
                              AcPgPosition1Edit,
                              AcPgPosition2Edit};
  for (QAbstractButton* button : AcPgActionButtons->buttons()) order.push_back(button);
  order.push_back(AcPgApplyBitBtn);
  TabOrder(order);

  for (QLineEdit* edit : {AcPgPatternEdit, AcPgReplaceEdit, AcPgPosition1Edit, AcPgPosition2Edit})
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { AcPgEditChange(edit); });
  // A change of choice signals twice, for the button left and for the one checked; only the latter
  // counts.
  connect(AcPgActionButtons, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (!checked) return;
    ActionIndex_ = index;
    AcPgEveryMatchCheckBox->setEnabled(TakesEveryMatch(index));
    AcPgApplyBitBtn->setEnabled(true);
  });
  connect(AcPgEveryMatchCheckBox, &QCheckBox::toggled, this, [this] { AcPgApplyBitBtn->setEnabled(true); });
  OnExit(AcPgPosition1Edit, [this] { AcPgPositionEditExit(true); });
  OnExit(AcPgPosition2Edit, [this] { AcPgPositionEditExit(false); });
  connect(AcPgApplyBitBtn, &QPushButton::clicked, this, &TActionTab::AcPgApplyBitBtnClick);
}

// Runs for typing and also for the setText calls in Load. `need` is the one bit that stands for
// the changed edit.
void TActionTab::AcPgEditChange(QLineEdit* edit) {
  AcPgApplyBitBtn->setEnabled(true);
  const int need = edit == AcPgPatternEdit     ? NeedPattern
                   : edit == AcPgReplaceEdit   ? NeedReplace
                   : edit == AcPgPosition1Edit ? NeedPosition1
                                               : NeedPosition2;
  // The checked action has just lost a text it needs. The choice moves on before the loop below
  // disables buttons, so that no disabled action stays checked.
  if (edit->text().isEmpty() && (ActionNeeds(AcPgActionButtons->checkedId()) & need))
    AcPgActionButtons->button(FallbackAction)->setChecked(true);
  // Collected from all four edits, not only the changed one, because an action can need more than
  // one of them.
  int given = NeedNothing;
  if (!AcPgPatternEdit->text().isEmpty()) given |= NeedPattern;
  if (!AcPgReplaceEdit->text().isEmpty()) given |= NeedReplace;
  if (!AcPgPosition1Edit->text().isEmpty()) given |= NeedPosition1;
  if (!AcPgPosition2Edit->text().isEmpty()) given |= NeedPosition2;
  // Only the actions that need this edit follow it; the others keep their state.
  for (const TActionButton& action : ActionButtons)
    if (ActionNeeds(action.Index) & need)
      AcPgActionButtons->button(action.Index)->setEnabled(ActionPossible(action.Index, given));
}

// The edit being left gives way, never the other. With Position 2 at 10, leaving Position 1 at 15
// sets it to 10; with Position 1 at 10, leaving Position 2 at 5 sets that to 10.
void TActionTab::AcPgPositionEditExit(bool first) {
  QLineEdit* edit = first ? AcPgPosition1Edit : AcPgPosition2Edit;
  QLineEdit* other = first ? AcPgPosition2Edit : AcPgPosition1Edit;
  // An empty position is no position and stays empty. Afterwards Position 1 is not
  // greater than Position 2.
  ReportingNumberErrors(this, [&] {
    ZeroToOne(edit);
    if (first ? NumberLess(other, edit) : NumberLess(edit, other)) edit->setText(other->text());
  });
}

void TActionTab::AcPgApplyBitBtnClick() {
  if (ProfileID_ == 0) return;
  // The replace edit is handed over for the one action that replaces the pattern; for the others
  // its text has no part in this check.
  if (RefusedPattern(this, AcPgPatternEdit, AcPgPatternToggles->Flags(),
                     ActionIndex_ == ActReplacePattern ? AcPgReplaceEdit : nullptr))
    return;
  AcPgApplyBitBtn->setEnabled(false);
  if (!Store_.CheckAction(Store_.SQLQuery, ProfileID_)) return;
  // Shown is called inside ReportingNumberErrors, since it reads the positions as numbers and
  // checks their order.
  ReportingNumberErrors(this, [this] { Store_.ChangeAction(TProfileId(ProfileID_), Shown()); });
}

TActionSettings TActionTab::Shown() const {
  // Goes into ACTpos1zero and ACTpos2zero, which are 1 where a position is given and 0 where the
  // edit is empty. An empty edit gives flag 0 and position 0, and "7" gives 1 and 7, so Load can
  // tell an empty edit from a number.
  const auto given = [](const QLineEdit* edit) { return edit->text().isEmpty() ? 0 : 1; };
  const auto position = [](const QLineEdit* edit) { return edit->text().isEmpty() ? 0 : EditNumber(edit); };
  TActionSettings action{.ACTpattern = AcPgPatternEdit->text().toStdU16String(),
                         .ACTreplace = AcPgReplaceEdit->text().toStdU16String(),
                         .ACTpos1zero = given(AcPgPosition1Edit),
                         .ACTpos1 = position(AcPgPosition1Edit),
                         .ACTpos2zero = given(AcPgPosition2Edit),
                         .ACTpos2 = position(AcPgPosition2Edit),
                         .ACTindex = ActionIndex_,
                         .ACTflags = AcPgPatternToggles->Flags(),
                         .ACTeveryMatch = AcPgEveryMatchCheckBox->isChecked() ? 1 : 0};
  // An order exists only between two given positions; with one left empty there is nothing to
  // compare.
  if (action.ACTpos1zero && action.ACTpos2zero) CheckOrder(action.ACTpos1, action.ACTpos2, "Position 1", "Position 2");
  return action;
}

void TActionTab::Load(int profileId) {
  ProfileID_ = profileId;
  // The controls keep what they show; AcPgApplyBitBtnClick tests for the same 0.
  if (profileId == 0) return;
  TActionSettings action;
  if (!Store_.ReadAction(Store_.SQLQuery, TProfileId(profileId), action)) {
    // A profile never applied: what is shown can be stored as it is.
    AcPgApplyBitBtn->setEnabled(true);
    return;
  }
  const int given = ActionGiven(action);
  // Sets all buttons from the loaded action at once. The edits' own signals come only where a text
  // really changes, and reach only the actions that need that edit.
  for (const TActionButton& button : ActionButtons)
    AcPgActionButtons->button(button.Index)->setEnabled(ActionPossible(button.Index, given));
  AcPgPatternEdit->setText(QString::fromStdU16String(action.ACTpattern));
  AcPgReplaceEdit->setText(QString::fromStdU16String(action.ACTreplace));
  // The flag decides, not the number: without it the edit is cleared instead of showing 0.
  AcPgPosition1Edit->setText(action.ACTpos1zero ? QString::number(action.ACTpos1) : QString());
  AcPgPosition2Edit->setText(action.ACTpos2zero ? QString::number(action.ACTpos2) : QString());
  AcPgPatternToggles->SetFlags(action.ACTflags);
  AcPgEveryMatchCheckBox->setChecked(action.ACTeveryMatch != 0);
  // Comes after the edits: clearing one of them can move the choice to FallbackAction while the
  // previous profile's action is still checked, and this overrides that. A stored number without a
  // button leaves the choice as it is.
  if (QAbstractButton* button = AcPgActionButtons->button(action.ACTindex)) button->setChecked(true);
  // Must stay last. The setters above signal like a user's changes and enable Apply, although the
  // page now shows just what is stored.
  AcPgApplyBitBtn->setEnabled(false);
}

}  // namespace qln
