// The Action tab: what is done to a selected line, one of nineteen remove, insert and
// replace actions, defined by a pattern, a replacement text and up to two positions. An
// action can be chosen only while the edits it needs hold a text. Stored only by its Apply
// button.

#include <QStyle>

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

namespace {

// The edits an action needs, as bits.
enum TNeed { NeedNothing = 0, NeedPattern = 1, NeedReplace = 2, NeedPosition1 = 4, NeedPosition2 = 8 };

// The values index ColumnCaptions, ColumnX and the heading, rule and row arrays of BuildActionTab,
// so their order has to match all of these.
enum TColumn { RemoveColumn, InsertColumn, ReplaceColumn };

// One row of the table that drives the buttons, their places and when they can be chosen. Index is
// the button's id in the group and the number handed to the store, so it is independent of the
// row's place in the table; renumbering a row would change what stored profiles mean.
struct TActionButton {
  int Index;
  const char* Name;
  const char* Caption;
  TColumn Column;
  // TNeed bits, all of which must be given: "at Position 1" needs 4 | 2 = 6, a position and a text
  // to insert.
  int Needs;
};

// In the order they stand in their columns.
constexpr TActionButton ActionButtons[] = {
    {1, "AcPgRemLineRadioButton", "Line", RemoveColumn, NeedNothing},
    {5, "AcPgRemBeforePositionRadioButton", "before Position 1", RemoveColumn, NeedPosition1},
    {6, "AcPgRemBetweenPositionRadioButton", "between Positions", RemoveColumn, NeedPosition1 | NeedPosition2},
    {7, "AcPgRemAfterPositionRadioButton", "after Position 2", RemoveColumn, NeedPosition2},
    {12, "AcPgRemBeforePatternRadioButton", "before Pattern", RemoveColumn, NeedPattern},
    {13, "AcPgRemBeforeAndPatternRadioButton", "before Pattern + Pattern", RemoveColumn, NeedPattern},
    {14, "AcPgRemOnlyPatternRadioButton", "only Pattern", RemoveColumn, NeedPattern},
    {15, "AcPgRemAfterAndPatternRadioButton", "Pattern + after Pattern", RemoveColumn, NeedPattern},
    {16, "AcPgRemAfterPatternRadioButton", "after Pattern", RemoveColumn, NeedPattern},
    {2, "AcPgInsLineBeforeRadioButton", "Line before", InsertColumn, NeedNothing},
    {3, "AcPgInsLineAfterRadioButton", "Line after", InsertColumn, NeedNothing},
    {8, "AcPgInsStartRadioButton", "at Start of line", InsertColumn, NeedReplace},
    {9, "AcPgInsEndRadioButton", "at End of line", InsertColumn, NeedReplace},
    {10, "AcPgInsPositionRadioButton", "at Position 1", InsertColumn, NeedPosition1 | NeedReplace},
    {17, "AcPgInsBeforePatternRadioButton", "before Pattern", InsertColumn, NeedPattern | NeedReplace},
    {18, "AcPgInsAfterPatternRadioButton", "after Pattern", InsertColumn, NeedPattern | NeedReplace},
    {4, "AcPgRepLineRadioButton", "Line", ReplaceColumn, NeedNothing},
    {11, "AcPgRepPositionRadioButton", "between Positions", ReplaceColumn, NeedPosition1 | NeedPosition2 | NeedReplace},
    {19, "AcPgRepPatternRadioButton", "Pattern", ReplaceColumn, NeedPattern | NeedReplace},
};

// The action that takes the choice when the one chosen loses an edit it needs.
constexpr int LineAfterIndex = 3;

constexpr const char* ColumnCaptions[] = {"Remove", "Insert", "Replace"};
constexpr int ColumnX[] = {8, 196, 384}, ColumnWidth = 176;
// Nine buttons stand in the longest column, the last at 68 + 8 * 15 = 188.
constexpr int HeadingY = 52, FirstButtonY = 68, ButtonStep = 15;
// Every edit and the Apply button end at the page's right margin, as on the other tabs.
constexpr int EditLeft = 70, PositionX = 580, PageRight = 766;

// An index outside the table needs nothing. This covers the -1 that checkedId() gives when no
// button is checked.
int NeedsOf(int index) {
  for (const TActionButton& button : ActionButtons)
    if (button.Index == index) return button.Needs;
  return NeedNothing;
}

}  // namespace

// Creates the controls first and connects them last, so that the initial choice does not count as
// a change and Apply starts disabled. ActionIndex must already hold an index of the table, as the
// group has no button for any other.
void TMainForm::BuildActionTab(QWidget* page) {
  // The edit must exist before this is called, since it becomes the label's buddy and is placed
  // here too.
  const auto labelled = [&](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* caption, int x,
                            int y) {
    label = Named(new QLabel(caption, page), labelName, caption);
    label->setGeometry(x, y + 2, EditLeft - 10, 17);
    label->setBuddy(edit);
    // The width follows from the right margin: x = 8 gives an edit from 70, 696 wide, and x = 580
    // one from 642, 124 wide. Both end at 766.
    const int editX = x + EditLeft - 8;
    edit->setGeometry(editX, y, PageRight - editX, 20);
  };
  AcPgPatternEdit = Named(new QLineEdit(page), "AcPgPatternEdit", "Pattern", "String used for definition of position");
  labelled(AcPgPatternStaticText, AcPgPatternEdit, "AcPgPatternStaticText", "Pattern", 8, 4);
  AcPgReplaceEdit = Named(new QLineEdit(page), "AcPgReplaceEdit", "Replace", "String for Replace or Insert");
  labelled(AcPgReplaceStaticText, AcPgReplaceEdit, "AcPgReplaceStaticText", "Replace", 8, 27);
  AcPgPosition1Edit = NewNumberEdit(page, "AcPgPosition1Edit", "Position 1", "", "First char = 1");
  labelled(AcPgPosition1StaticText, AcPgPosition1Edit, "AcPgPosition1StaticText", "Position 1", PositionX, HeadingY);
  AcPgPosition2Edit = NewNumberEdit(page, "AcPgPosition2Edit", "Position 2", "", "First char = 1");
  labelled(AcPgPosition2StaticText, AcPgPosition2Edit, "AcPgPosition2StaticText", "Position 2", PositionX,
           HeadingY + 24);

  // The column headings with their rules.
  QLabel** headings[] = {&AcPgRemoveStaticText, &AcPgInsertStaticText, &AcPgRepStaticText};
  // Addresses of the members, so that the loop below fills them, in the order of TColumn.
  QFrame** rules[] = {&AcPgRemoveHeadPanel, &AcPgInsertHeadPanel, &AcPgReplaceHeadPanel};
  constexpr const char* headingNames[] = {"AcPgRemoveStaticText", "AcPgInsertStaticText", "AcPgRepStaticText"};
  constexpr const char* ruleNames[] = {"AcPgRemoveHeadPanel", "AcPgInsertHeadPanel", "AcPgReplaceHeadPanel"};
  QFont bold = font();
  bold.setBold(true);
  for (int column = 0; column < 3; ++column) {
    QLabel* heading = *headings[column] =
        Named(new QLabel(ColumnCaptions[column], page), headingNames[column], ColumnCaptions[column]);
    heading->setFont(bold);
    // Measured after the bold font is set; the plain font would give a width too small for the
    // heading.
    heading->setGeometry(ColumnX[column], HeadingY, heading->sizeHint().width(), 14);
    *rules[column] =
        NewRule(page, ruleNames[column], ColumnCaptions[column], heading, ColumnX[column] + ColumnWidth - 12);
  }

  // The nineteen actions, one choice across the three columns.
  AcPgActionButtons = new QButtonGroup(page);
  // The next free row of each column. The third Remove action gets row 2 and so stands at 68 + 15
  // * 2 = 98.
  int rowInColumn[3] = {0, 0, 0};
  for (const TActionButton& action : ActionButtons) {
    // The column's caption goes in front because captions such as "before Pattern" stand in more
    // than one column.
    auto* button = Named(new QRadioButton(action.Caption, page), action.Name,
                         QString("%1: %2").arg(ColumnCaptions[action.Column], action.Caption));
    button->setGeometry(ColumnX[action.Column], FirstButtonY + ButtonStep * rowInColumn[action.Column]++, ColumnWidth,
                        16);
    // With the action's index as id, button(), checkedId() and idToggled all speak in action
    // numbers.
    AcPgActionButtons->addButton(button, action.Index);
    // The edits are still empty, so only the actions that need none of them start enabled.
    button->setEnabled(action.Needs == NeedNothing);
  }
  AcPgActionButtons->button(ActionIndex)->setChecked(true);
  TabToChecked(AcPgActionButtons);

  AcPgApplyBitBtn =
      Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), "  Apply Action settings", page),
            "AcPgApplyBitBtn", "Apply Action settings");
  AcPgApplyBitBtn->setAutoDefault(true);
  AcPgApplyBitBtn->setGeometry(PageRight - 170, 186, 170, 25);
  AcPgApplyBitBtn->setEnabled(false);

  // Edits first in the tab order, then the choice, then Apply.
  std::vector<QWidget*> order{AcPgPatternEdit, AcPgReplaceEdit, AcPgPosition1Edit, AcPgPosition2Edit};
  for (QAbstractButton* button : AcPgActionButtons->buttons()) order.push_back(button);
  order.push_back(AcPgApplyBitBtn);
  TabOrder(order);

  // textChanged also fires when code sets the text, so LoadActionTab and AcPgPositionEditExit pass
  // through AcPgEditChange as well.
  for (QLineEdit* edit : {AcPgPatternEdit, AcPgReplaceEdit, AcPgPosition1Edit, AcPgPosition2Edit})
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { AcPgEditChange(edit); });
  connect(AcPgActionButtons, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    // A change of choice signals twice, once for the button going off and once for the one going
    // on; only the latter names the new action.
    if (!checked) return;
    ActionIndex = index;
    AcPgApplyBitBtn->setEnabled(true);
  });
  // The positions are compared on leaving, not at each key: on the way to 12 the edit holds 1,
  // which could already be less than Position 1 and be replaced.
  OnExit(AcPgPosition1Edit, [this] { AcPgPositionEditExit(true); });
  OnExit(AcPgPosition2Edit, [this] { AcPgPositionEditExit(false); });
  connect(AcPgApplyBitBtn, &QPushButton::clicked, this, &TMainForm::AcPgApplyBitBtnClick);
}

// Moves the choice away from an action that just lost its edit, then enables or disables the
// actions that depend on that edit.
void TMainForm::AcPgEditChange(QLineEdit* edit) {
  AcPgApplyBitBtn->setEnabled(true);
  const int need = edit == AcPgPatternEdit     ? NeedPattern
                   : edit == AcPgReplaceEdit   ? NeedReplace
                   : edit == AcPgPosition1Edit ? NeedPosition1
                                               : NeedPosition2;
  // Done before the buttons are updated, so that the checked one is never left disabled. With "at
  // Position 1" chosen, clearing Replace gives 6 & 2, not 0, and the choice goes to an action that
  // needs nothing. The toggle updates ActionIndex; filling the edit again does not bring the old
  // choice back.
  if (edit->text().isEmpty() && (NeedsOf(AcPgActionButtons->checkedId()) & need))
    AcPgActionButtons->button(LineAfterIndex)->setChecked(true);
  // Collected from all four edits, as an action may need several. "between Positions" under
  // Replace needs 4 | 8 | 2 = 14; with only Pattern and Position 1 filled, given is 5, and 14 & 5
  // = 4 is not 14, so it stays disabled.
  int given = NeedNothing;
  if (!AcPgPatternEdit->text().isEmpty()) given |= NeedPattern;
  if (!AcPgReplaceEdit->text().isEmpty()) given |= NeedReplace;
  if (!AcPgPosition1Edit->text().isEmpty()) given |= NeedPosition1;
  if (!AcPgPosition2Edit->text().isEmpty()) given |= NeedPosition2;
  // Only the actions that need this edit follow it; the others keep their state.
  for (const TActionButton& action : ActionButtons)
    if (action.Needs & need)
      AcPgActionButtons->button(action.Index)->setEnabled((action.Needs & given) == action.Needs);
}

void TMainForm::AcPgPositionEditExit(bool first) {
  // The edit just left gives way, never the other. With Position 1 at 9 and Position 2 at 5,
  // leaving Position 1 makes both 5, while leaving Position 2 makes both 9.
  QLineEdit* edit = first ? AcPgPosition1Edit : AcPgPosition2Edit;
  QLineEdit* other = first ? AcPgPosition2Edit : AcPgPosition1Edit;
  // An empty position is no position and stays empty. Afterwards Position 1 is not
  // greater than Position 2.
  ReportingNumberErrors(this, [&] {
    // Goes first, so that the comparison works on the text it leaves.
    ZeroToOne(edit);
    if (first ? NumberLess(other, edit) : NumberLess(edit, other)) edit->setText(other->text());
  });
}

void TMainForm::AcPgApplyBitBtnClick() {
  if (CurrentProfileID == 0) return;
  // Off until the next change of an edit or of the choice turns it on again.
  AcPgApplyBitBtn->setEnabled(false);
  if (!Store_.CheckAction(Store_.SQLQuery, CurrentProfileID)) return;
  ReportingNumberErrors(this, [this] {
    const auto position = [](const QLineEdit* edit) { return edit->text().isEmpty() ? 0 : EditNumber(edit); };
    // Both numbers are read before ChangeAction is called, so a conversion that throws stores
    // nothing. An empty edit gives 0, and the separate flag of 0 or 1 tells the store whether a
    // position was given.
    const int pos1 = position(AcPgPosition1Edit), pos2 = position(AcPgPosition2Edit);
    Store_.ChangeAction(CurrentProfileID, AcPgPatternEdit->text().toStdString(), AcPgReplaceEdit->text().toStdString(),
                        AcPgPosition1Edit->text().isEmpty() ? 0 : 1, pos1, AcPgPosition2Edit->text().isEmpty() ? 0 : 1,
                        pos2, ActionIndex);
  });
}

// Shows the stored action of the current profile. The order matters, because setting the edits and
// the choice runs the same handlers as a user's input: edits first, then the choice, then Apply.
void TMainForm::LoadActionTab() {
  if (CurrentProfileID == 0) return;
  std::string pattern, replace;
  int pos1Given = 0, pos1 = 0, pos2Given = 0, pos2 = 0, index = 0;
  if (!Store_.ReadAction(Store_.SQLQuery, CurrentProfileID, pattern, replace, pos1Given, pos1, pos2Given, pos2,
                         index)) {
    // A profile never applied: what is shown can be stored as it is.
    AcPgApplyBitBtn->setEnabled(true);
    return;
  }
  // The positions count by their flags, not by their numbers, in line with how Apply stores them.
  int given = NeedNothing;
  if (!pattern.empty()) given |= NeedPattern;
  if (!replace.empty()) given |= NeedReplace;
  if (pos1Given) given |= NeedPosition1;
  if (pos2Given) given |= NeedPosition2;
  for (const TActionButton& action : ActionButtons)
    AcPgActionButtons->button(action.Index)->setEnabled((action.Needs & given) == action.Needs);
  // Each text that changes runs AcPgEditChange, which may move the choice to LineAfterIndex when
  // an edit becomes empty. The stored choice is therefore set only after all four.
  AcPgPatternEdit->setText(QString::fromStdString(pattern));
  AcPgReplaceEdit->setText(QString::fromStdString(replace));
  AcPgPosition1Edit->setText(pos1Given ? QString::number(pos1) : QString());
  AcPgPosition2Edit->setText(pos2Given ? QString::number(pos2) : QString());
  // An index without a button leaves the choice as it stands after the edits were set.
  if (QAbstractButton* button = AcPgActionButtons->button(index)) button->setChecked(true);
  // Must stay last: the handlers run above have enabled Apply, though what is shown is what is
  // stored.
  AcPgApplyBitBtn->setEnabled(false);
}

}  // namespace qln
