/*
 * Lets the user choose which lines of the range are selected and moves that choice between the
 * controls and the store. The tests exclude each other in part: all lines stands alone, so does
 * the whole-line match, while start, contain, end and length can be combined. The toggled handlers
 * keep this up by unchecking and disabling boxes, and they also run when Load sets a box, which is
 * why Load works in a fixed order. A change enables Apply, which checks the patterns, reads the
 * controls through Shown and stores the result for the profile given to Load.
 */
#include "ui/tabs/Selectiontab.h"

#include <QStyle>

#include <algorithm>
#include <vector>

#include "ui/Anchorlayout.h"
#include "ui/Controlnames.h"
#include "ui/Formlook.h"
#include "ui/tabs/Rulecontrols.h"

namespace qln {

namespace {

constexpr int BoxX = 8, PageRight = 766, RowHeight = 24;

}  // namespace

TSelectionTab::TSelectionTab(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store) {
  SePgAllLineCheckBox = Named(new QCheckBox("All line", this), "SePgAllLineCheckBox", "All line");
  SePgAllLineCheckBox->setGeometry(BoxX, 8, 100, 17);

  // One row per text test: its box, its edit to the right.
  struct TTextRow {
    // References to the member pointers, so that the loops below fill in the members themselves.
    QCheckBox*& Box;
    QLineEdit*& Edit;
    const char* BoxName;
    const char* EditName;
    const char* Caption;
  };
  // The row index is also the index into SePgPatternToggles: 0 same, 1 start, 2 contain, 3 end.
  // Apply, Shown and Load count on this order.
  const TTextRow rows[] = {
      {SePgLineStringCheckBox, SePgLineStringEdit, "SePgLineStringCheckBox", "SePgLineStringEdit", "Line is same as"},
      {SePgLineStartCheckBox, SePgLineStartEdit, "SePgLineStartCheckBox", "SePgLineStartEdit", "Line start by"},
      {SePgLineContainCheckBox, SePgLineContainEdit, "SePgLineContainCheckBox", "SePgLineContainEdit", "Line contain"},
      {SePgLineEndCheckBox, SePgLineEndEdit, "SePgLineEndCheckBox", "SePgLineEndEdit", "Line ending"}};
  // A first pass makes the boxes and finds the widest, so that the edits line up. A width of 90
  // puts them at 100 with the full 660; a width of 100 puts them at 110 and leaves 766 - 110 =
  // 656.
  int boxWidth = 0;
  for (const TTextRow& row : rows) {
    row.Box = Named(new QCheckBox(row.Caption, this), row.BoxName, row.Caption);
    boxWidth = std::max(boxWidth, row.Box->sizeHint().width());
  }
  // The edits are 660 wide where the captions leave the room.
  const int editX = BoxX + boxWidth + 2, editWidth = std::min(660, PageRight - editX);
  int y = 30;
  for (const TTextRow& row : rows) {
    row.Box->setGeometry(BoxX, y + 2, boxWidth, 17);
    row.Edit = Named(new QLineEdit(this), row.EditName, QString(row.Caption) + " text");
    row.Edit->setGeometry(editX, y, editWidth, 20);
    // `row` is a reference into `rows`, so the pointer difference is its index; a copy of the row
    // would break this.
    SePgPatternToggles[static_cast<std::size_t>(&row - rows)].emplace(row.Edit, row.EditName, row.Caption,
                                                                      [this] { SePgApplyBitBtn->setEnabled(true); });
    // Disabled by hand to match "All line", which starts checked without its handler running.
    row.Box->setEnabled(false);
    row.Edit->setEnabled(false);
    // The button is made further down. The handler reads the member when it runs, so no text may
    // change before then.
    connect(row.Edit, &QLineEdit::textChanged, this, [this] { SePgApplyBitBtn->setEnabled(true); });
    y += RowHeight;
  }

  // "Length of line is [= / < / >] than [number]"
  QFont bold = font();
  bold.setBold(true);
  // The four rows start at 30, 54, 78 and 102, which leaves y at 126 and puts the length row at
  // 132.
  y += 6;
  SePgLengthCheckBox = Named(new QCheckBox("Length of line is", this), "SePgLengthCheckBox", "Length of line is");
  SePgLengthCheckBox->setFont(bold);
  SePgLengthCheckBox->setGeometry(BoxX, y + 4, SePgLengthCheckBox->sizeHint().width(), 17);
  SePgLengthGroupBox = Named(new QGroupBox(this), "SePgLengthGroupBox", "Length mode");
  // The width of 0 is provisional: NewLengthChoice widens the captionless frame to fit its
  // buttons. The "than" label is placed from the frame's right edge and so must come after it.
  SePgLengthGroupBox->setGeometry(RightOf(SePgLengthCheckBox), y, 0, 24);
  SePgLengthButtons = NewLengthChoice(SePgLengthGroupBox, "SePgLength", "", [this](int mode) {
    SePgApplyBitBtn->setEnabled(true);
    SelectionLengthMode_ = mode;
  });
  SePgLengthAsStaticText = Named(new QLabel("than", this), "SePgLengthAsStaticText", "than");
  SePgLengthAsStaticText->setFont(bold);
  SePgLengthAsStaticText->setGeometry(RightOf(SePgLengthGroupBox), y + 4, SePgLengthAsStaticText->sizeHint().width(),
                                      17);
  // Starts with a number because Shown converts this edit even while the length test is off, and
  // an empty text would be refused.
  SePgLengthEdit = NewNumberEdit(this, "SePgLengthEdit", "Length of line", "0");
  SePgLengthEdit->setGeometry(RightOf(SePgLengthAsStaticText), y + 2, 80, 20);
  for (QWidget* control :
       std::initializer_list<QWidget*>{SePgLengthCheckBox, SePgLengthGroupBox, SePgLengthAsStaticText, SePgLengthEdit})
    control->setEnabled(false);

  SePgApplyBitBtn =
      Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), " Apply Selection settings", this),
            "SePgApplyBitBtn", "Apply Selection settings");
  SePgApplyBitBtn->setAutoDefault(true);
  SePgApplyBitBtn->setGeometry(PageRight - 170, 186, 170, 25);
  // Every control keeps its place in a larger window; the page never gets smaller than they need.
  new TAnchorLayout(this, TabPageDesignSize);
  // Stays disabled until something changes or Load meets a profile with nothing stored.
  SePgApplyBitBtn->setEnabled(false);

  // Each box followed by its edit and the edit's toggles.
  std::vector<QWidget*> order{SePgAllLineCheckBox};
  for (const TTextRow& row : rows) {
    const TPatternToggles& toggles = *SePgPatternToggles[static_cast<std::size_t>(&row - rows)];
    order.insert(order.end(), {row.Box, row.Edit, toggles.IgnoreCase, toggles.WholeWord, toggles.Regex});
  }
  order.push_back(SePgLengthCheckBox);
  TabOrder(order);

  // Checked before the connection below, so that the handler does not run and enable Apply during
  // construction.
  SePgAllLineCheckBox->setChecked(true);
  connect(SePgAllLineCheckBox, &QCheckBox::toggled, this, &TSelectionTab::SePgAllLineCheckBoxClick);
  connect(SePgLineStringCheckBox, &QCheckBox::toggled, this, &TSelectionTab::SePgLineStringCheckBoxClick);
  for (const auto& part :
       {std::pair{SePgLineStartCheckBox, SePgLineStartEdit}, std::pair{SePgLineContainCheckBox, SePgLineContainEdit},
        std::pair{SePgLineEndCheckBox, SePgLineEndEdit}}) {
    // The lambda keeps a copy of the pointer, since `part` is gone after the loop.
    QLineEdit* const edit = part.second;
    connect(part.first, &QCheckBox::toggled, this,
            [this, edit](bool checked) { SePgLinePartCheckBoxClick(edit, checked); });
  }
  connect(SePgLengthCheckBox, &QCheckBox::toggled, this, &TSelectionTab::SePgLengthCheckBoxClick);
  connect(SePgLengthEdit, &QLineEdit::textChanged, this, [this] { SePgApplyBitBtn->setEnabled(true); });
  OnExit(SePgLengthEdit, [this] { ReplaceEmpty(SePgLengthEdit, "0"); });
  connect(SePgApplyBitBtn, &QPushButton::clicked, this, &TSelectionTab::SePgApplyBitBtnClick);
}

// Checking it unchecks the five tests as well as disabling them, so their own handlers run and
// disable their edits. Unchecking it enables the boxes but checks none.
void TSelectionTab::SePgAllLineCheckBoxClick(bool checked) {
  SePgApplyBitBtn->setEnabled(true);
  Offer(
      {SePgLineStringCheckBox, SePgLineStartCheckBox, SePgLineContainCheckBox, SePgLineEndCheckBox, SePgLengthCheckBox},
      !checked);
}

void TSelectionTab::SePgLineStringCheckBoxClick(bool checked) {
  SePgApplyBitBtn->setEnabled(true);
  // Enabled before FocusEdit, since a disabled widget does not take the focus.
  SePgLineStringEdit->setEnabled(checked);
  if (checked) FocusEdit(SePgLineStringEdit);
  Offer({SePgAllLineCheckBox, SePgLineStartCheckBox, SePgLineContainCheckBox, SePgLineEndCheckBox, SePgLengthCheckBox},
        !checked);
}

// Shared by start, contain and end, which may be on together. With start and contain checked,
// unchecking start changes nothing for "All line" and the whole-line box, as contain still holds
// them off; unchecking contain too enables both. The length box is not touched.
void TSelectionTab::SePgLinePartCheckBoxClick(QLineEdit* edit, bool checked) {
  SePgApplyBitBtn->setEnabled(true);
  edit->setEnabled(checked);
  if (checked) {
    FocusEdit(edit);
    UncheckAndDisable(SePgAllLineCheckBox);
    UncheckAndDisable(SePgLineStringCheckBox);
  } else if (!SePgLineStartCheckBox->isChecked() && !SePgLineContainCheckBox->isChecked() &&
             !SePgLineEndCheckBox->isChecked()) {
    SePgAllLineCheckBox->setEnabled(true);
    SePgLineStringCheckBox->setEnabled(true);
  }
}

// Leaves "All line" and the whole-line box enabled, unlike the part tests. Checking either of
// those later withdraws the length test through Offer.
void TSelectionTab::SePgLengthCheckBoxClick(bool checked) {
  SePgApplyBitBtn->setEnabled(true);
  SePgLengthGroupBox->setEnabled(checked);
  SePgLengthAsStaticText->setEnabled(checked);
  SePgLengthEdit->setEnabled(checked);
  if (checked) {
    // checkedId is -1 when no button is checked; ">" is taken then.
    if (SePgLengthButtons->checkedId() < 0) Choose(SePgLengthButtons, 2);
    ReplaceEmpty(SePgLengthEdit, "0");
    FocusEdit(SePgLengthEdit);
  }
}

// A refused pattern ends this before the button is disabled, so Apply remains available and
// nothing is stored.
void TSelectionTab::SePgApplyBitBtnClick() {
  if (ProfileID_ == 0) return;
  QLineEdit* const edits[] = {SePgLineStringEdit, SePgLineStartEdit, SePgLineContainEdit, SePgLineEndEdit};
  for (std::size_t p = 0; p < 4; ++p)
    if (RefusedPattern(this, edits[p], SePgPatternToggles[p]->Flags())) return;
  SePgApplyBitBtn->setEnabled(false);
  if (!Store_.CheckSelection(Store_.SQLQuery, ProfileID_)) return;
  // Shown is an argument and so runs before ChangeSelection: a number that does not convert throws
  // first, the user gets the error box, and the store is not changed.
  ReportingNumberErrors(this, [this] { Store_.ChangeSelection(TProfileId(ProfileID_), Shown()); });
}

// Throws as EditNumber for the length, also when the length test is off. The length mode comes
// from the member that the radio buttons' callback keeps, not from the buttons.
TSelectionSettings TSelectionTab::Shown() const {
  const auto on = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
  // The texts are kept whether their test is on or not.
  TSelectionSettings selection{.SELsamePtrn = SePgLineStringEdit->text().toStdU16String(),
                               .SELstartPtrn = SePgLineStartEdit->text().toStdU16String(),
                               .SELcontainPtrn = SePgLineContainEdit->text().toStdU16String(),
                               .SELendPtrn = SePgLineEndEdit->text().toStdU16String(),
                               .SELlength = EditNumber(SePgLengthEdit),
                               .SELlengthMode = SelectionLengthMode_,
                               .SELsameFlags = SePgPatternToggles[0]->Flags(),
                               .SELstartFlags = SePgPatternToggles[1]->Flags(),
                               .SELcontainFlags = SePgPatternToggles[2]->Flags(),
                               .SELendFlags = SePgPatternToggles[3]->Flags()};
  // Follows the exclusion of the boxes: with all lines or the whole-line match on, the other use
  // flags are left at their defaults.
  if (SePgAllLineCheckBox->isChecked()) {
    selection.SELallLines = 1;
  } else if (SePgLineStringCheckBox->isChecked()) {
    selection.SELuseSame = 1;
  } else {
    selection.SELuseStart = on(SePgLineStartCheckBox);
    selection.SELuseContain = on(SePgLineContainCheckBox);
    selection.SELuseEnd = on(SePgLineEndCheckBox);
    selection.SELuseLength = on(SePgLengthCheckBox);
  }
  return selection;
}

void TSelectionTab::Load(int profileId) {
  // Set even for 0, which makes Apply do nothing; the controls then keep what they showed.
  ProfileID_ = profileId;
  if (profileId == 0) return;
  TSelectionSettings selection;
  if (!Store_.ReadSelection(Store_.SQLQuery, TProfileId(profileId), selection)) {
    // A profile never applied: what is shown can be stored as it is.
    SePgApplyBitBtn->setEnabled(true);
    return;
  }
  // Setting the texts runs the change handlers, which may enable Apply; the last line of this
  // method undoes that.
  SePgLineStringEdit->setText(QString::fromStdU16String(selection.SELsamePtrn));
  SePgLineStartEdit->setText(QString::fromStdU16String(selection.SELstartPtrn));
  SePgLineContainEdit->setText(QString::fromStdU16String(selection.SELcontainPtrn));
  SePgLineEndEdit->setText(QString::fromStdU16String(selection.SELendPtrn));
  SePgLengthEdit->setText(QString::number(selection.SELlength));
  // The flags are listed in row order, so index p fits the toggles of the same row.
  for (std::size_t p = 0; p < 4; ++p)
    SePgPatternToggles[p]->SetFlags(std::array{selection.SELsameFlags, selection.SELstartFlags,
                                               selection.SELcontainFlags, selection.SELendFlags}[p]);
  if (selection.SELallLines) {
    if (!SePgAllLineCheckBox->isChecked()) {
      // The box is disabled while a part test or the whole-line match is on, so it is enabled
      // again before it is checked.
      SePgAllLineCheckBox->setEnabled(true);
      SePgAllLineCheckBox->setChecked(true);
    }
    // Needed after the handler has run: it withdraws the whole-line box first, and unchecking the
    // last part box after that enables it again.
    SePgLineStringCheckBox->setEnabled(false);
  } else if (selection.SELuseSame) {
    // A disabled whole-line box means that "All line" or a part test is on. Unchecking those
    // enables it through their handlers. If it is enabled already, checking it is enough, as its
    // handler withdraws the length test.
    if (!SePgLineStringCheckBox->isEnabled()) {
      for (QCheckBox* box : {SePgAllLineCheckBox, SePgLineStartCheckBox, SePgLineContainCheckBox, SePgLineEndCheckBox,
                             SePgLengthCheckBox})
        Uncheck(box);
    }
    SePgLineStringCheckBox->setChecked(true);
  } else {
    // These two go first because their handlers enable the part boxes when unchecked. A part box
    // checked afterwards then disables both again.
    Uncheck(SePgAllLineCheckBox);
    Uncheck(SePgLineStringCheckBox);
    SePgLineStartCheckBox->setChecked(selection.SELuseStart != 0);
    SePgLineContainCheckBox->setChecked(selection.SELuseContain != 0);
    SePgLineEndCheckBox->setChecked(selection.SELuseEnd != 0);
    if (selection.SELuseLength) {
      SePgLengthCheckBox->setChecked(true);
      Choose(SePgLengthButtons, selection.SELlengthMode);
    } else {
      Uncheck(SePgLengthCheckBox);
    }
  }
  // Comes last, since the setters and handlers above enable the button although the tab now shows
  // just what is stored.
  SePgApplyBitBtn->setEnabled(false);
}

}  // namespace qln
