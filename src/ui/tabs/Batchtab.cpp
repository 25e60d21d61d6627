/*
 * Builds the page where a batch and its profiles are named, made, copied, deleted, ordered, and
 * written to or read from a file, and carries out each button through the store. A batch reaches
 * the page through OpenBatch, which fills the list from the store, and a list selection then makes
 * one profile current. The open batch id, the current profile id and the ids parallel to the list
 * rows are the shared state, with 0 standing for no batch or no profile. Handlers change that
 * state after the store has succeeded and then emit NamesChanged, so listeners read the new ids.
 * Writing a name edit from code also runs its change handler, so button states are set after the
 * text.
 */
#include "ui/tabs/Batchtab.h"

#include <QSignalBlocker>

#include <array>

#include "engine/rules/Rulepattern.h"
#include "store/Profiletransfer.h"
#include "store/Settingsrules.h"
#include "ui/Anchorlayout.h"
#include "ui/Charfilter.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Documentdialog.h"
#include "ui/Formlook.h"
#include "ui/Selectformunit.h"

namespace qln {

namespace {

constexpr int EditHeight = 21;
// With the 30 pixel row step used below, a height of 25 leaves 5 pixels between button rows.
constexpr int ButtonHeight = 25;

// A column head: its caption and a rule from the caption to `right`.
void PlaceHead(QLabel* label, QFrame* rule, int x, int right) {
  label->setGeometry(x, 6, label->sizeHint().width(), 16);
  // The rule starts 6 pixels after the caption, whose width depends on the font. With x 8, right
  // 218 and a caption 30 wide, it starts at 44 and is 174 wide.
  const int ruleLeft = x + label->width() + 6;
  rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  rule->setGeometry(ruleLeft, 12, right - ruleLeft, 3);
}

// A name edit with its four buttons in two rows below it.
void PlaceNameColumn(QLineEdit* edit, const std::array<QPushButton*, 4>& buttons, int x) {
  edit->setGeometry(x, 28, 210, EditHeight);
  // The remainder picks the column and the quotient the row: buttons 0 and 1 stand at y 58, 2 and
  // 3 at y 88. The column step of 107 is a 103 wide button and a gap of 4, so the second button
  // ends at x + 210, flush with the edit.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->setGeometry(x + static_cast<int>(i % 2) * 107, 58 + static_cast<int>(i / 2) * 30, 103, ButtonHeight);
}

}  // namespace

TBatchTab::TBatchTab(TMainDataModule& store, TSelectForm& picker, QWidget* parent)
    : QWidget(parent), Store_(store), Picker_(picker) {
  BaPgBatchStaticText = Named(new QLabel("Batch", this), "BaPgBatchStaticText", "Batch");
  BaPgBatchHeadPanel = Named(new QFrame(this), "BaPgBatchHeadPanel", "Batch");
  BaPgBatchNameEdit = Named(new QLineEdit(this), "BaPgBatchNameEdit", "Batch name");
  BaPgBatchRenameBitBtn = Named(new QPushButton("Rename", this), "BaPgBatchRenameBitBtn", "Rename batch");
  BaPgBatchNewBitBtn = Named(new QPushButton("New", this), "BaPgBatchNewBitBtn", "New batch");
  BaPgBatchCopyBitBtn = Named(new QPushButton("Copy", this), "BaPgBatchCopyBitBtn", "Copy batch");
  BaPgBatchDeleteBitBtn = Named(new QPushButton("Delete", this), "BaPgBatchDeleteBitBtn", "Delete batch");
  BaPgBatchExportBitBtn = Named(new QPushButton("Export", this), "BaPgBatchExportBitBtn", "Export batch",
                                "Write the batch and its profiles to a file");
  BaPgBatchImportBitBtn = Named(new QPushButton("Import", this), "BaPgBatchImportBitBtn", "Import batch",
                                "Make the batch and profiles of a file, and open the batch");
  BaPgProfileStaticText = Named(new QLabel("Profiles", this), "BaPgProfileStaticText", "Profiles");
  BaPgProfileHeadPanel = Named(new QFrame(this), "BaPgProfileHeadPanel", "Profiles");
  BaPgProfileNameEdit = Named(new QLineEdit(this), "BaPgProfileNameEdit", "Profile name");
  BaPgProfileRenameBitBtn = Named(new QPushButton("Rename", this), "BaPgProfileRenameBitBtn", "Rename profile");
  BaPgProfileNewBitBtn = Named(new QPushButton("New", this), "BaPgProfileNewBitBtn", "New profile");
  BaPgProfileCopyBitBtn = Named(new QPushButton("Copy", this), "BaPgProfileCopyBitBtn", "Copy profile");
  BaPgProfileDeleteBitBtn = Named(new QPushButton("Delete", this), "BaPgProfileDeleteBitBtn", "Delete profile");
  BaPgProfileListBox = Named(new TListBox(this), "BaPgProfileListBox", "Profiles of the batch");
  BaPgProfileAddBitBtn = Named(new QPushButton("Add to List", this), "BaPgProfileAddBitBtn", "Add to List");
  BaPgProfileUpBitBtn = Named(new QPushButton("Move Up", this), "BaPgProfileUpBitBtn", "Move profile up");
  BaPgProfileDownBitBtn = Named(new QPushButton("Move Down", this), "BaPgProfileDownBitBtn", "Move profile down");
  BaPgProfileRemoveBitBtn =
      Named(new QPushButton("Remove", this), "BaPgProfileRemoveBitBtn", "Remove profile from the batch");

  PlaceHead(BaPgBatchStaticText, BaPgBatchHeadPanel, 8, 218);
  PlaceNameColumn(BaPgBatchNameEdit,
                  {BaPgBatchRenameBitBtn, BaPgBatchNewBitBtn, BaPgBatchCopyBitBtn, BaPgBatchDeleteBitBtn}, 8);
  // A third row below the four: the batch as a file.
  BaPgBatchExportBitBtn->setGeometry(8, 118, 103, ButtonHeight);
  BaPgBatchImportBitBtn->setGeometry(115, 118, 103, ButtonHeight);
  PlaceHead(BaPgProfileStaticText, BaPgProfileHeadPanel, 232, 766);
  PlaceNameColumn(BaPgProfileNameEdit,
                  {BaPgProfileRenameBitBtn, BaPgProfileNewBitBtn, BaPgProfileCopyBitBtn, BaPgProfileDeleteBitBtn}, 232);
  BaPgProfileListBox->setGeometry(456, 28, 220, 180);
  // The array order is the order on screen from top to bottom, at y 28, 58, 88 and 118. The same
  // array later anchors the four buttons and switches them off.
  const std::array<QPushButton*, 4> listButtons{BaPgProfileAddBitBtn, BaPgProfileUpBitBtn, BaPgProfileDownBitBtn,
                                                BaPgProfileRemoveBitBtn};
  for (std::size_t i = 0; i < listButtons.size(); ++i)
    listButtons[i]->setGeometry(684, 28 + static_cast<int>(i) * 30, 82, ButtonHeight);
  // The batch's profile list takes the room the window wins, its head's rule with it; its
  // buttons stay beside it, the name columns where they are.
  auto* layout = new TAnchorLayout(this, TabPageDesignSize);
  layout->Anchor(BaPgProfileListBox, TGrow::Stretch, TGrow::Stretch);
  layout->Anchor(BaPgProfileHeadPanel, TGrow::Stretch, TGrow::Stay);
  for (QPushButton* button : listButtons) layout->Anchor(button, TGrow::Follow, TGrow::Stay);
  BaPgBatchStaticText->setBuddy(BaPgBatchNameEdit);
  BaPgProfileStaticText->setBuddy(BaPgProfileNameEdit);

  for (QLineEdit* edit : {BaPgBatchNameEdit, BaPgProfileNameEdit}) new TCharFilter(edit, RefusedInNames, NameLimit);
  // Both edits start empty and nothing is connected yet, so no change handler would set these
  // first states. Import is left enabled because it needs neither an open batch nor a name.
  SetBatchButtonsEnabled(false);
  SetProfileButtonsEnabled(false);
  SetOpenBatchButtonsEnabled(false);
  for (QPushButton* button : listButtons) button->setEnabled(false);

  // textChanged also fires for setText and clear, not just for typing. Code that fills a name edit
  // must therefore set the buttons again afterwards.
  connect(BaPgBatchNameEdit, &QLineEdit::textChanged, this, &TBatchTab::BaPgBatchNameEditChange);
  connect(BaPgProfileNameEdit, &QLineEdit::textChanged, this, &TBatchTab::BaPgProfileNameEditChange);
  connect(BaPgBatchRenameBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchRenameBitBtnClick);
  connect(BaPgBatchNewBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchNewBitBtnClick);
  connect(BaPgBatchCopyBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchCopyBitBtnClick);
  connect(BaPgBatchDeleteBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchDeleteBitBtnClick);
  connect(BaPgBatchExportBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchExportBitBtnClick);
  connect(BaPgBatchImportBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgBatchImportBitBtnClick);
  connect(BaPgProfileRenameBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileRenameBitBtnClick);
  connect(BaPgProfileNewBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileNewBitBtnClick);
  connect(BaPgProfileCopyBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileCopyBitBtnClick);
  connect(BaPgProfileDeleteBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileDeleteBitBtnClick);
  connect(BaPgProfileAddBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileAddBitBtnClick);
  connect(BaPgProfileUpBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileUpBitBtnClick);
  connect(BaPgProfileDownBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileDownBitBtnClick);
  connect(BaPgProfileRemoveBitBtn, &QPushButton::clicked, this, &TBatchTab::BaPgProfileRemoveBitBtnClick);
  // A click and a keyboard move alike; the program's own selections send no signal.
  connect(BaPgProfileListBox, &QListWidget::itemSelectionChanged, this, &TBatchTab::BaPgProfileListBoxClick);
}

void TBatchTab::OpenBatch(int batchId, bool selectFirst) {
  std::string batchName;
  TStringList ids, names;
  // Everything is read into locals first, so a failed read returns with the page still showing the
  // previous batch.
  if (!Store_.ReadBatchProfiles(Store_.SQLQuery, batchId, batchName, ids, names)) return;
  BaPgBatchNameEdit->setText(QString::fromStdString(batchName));
  // The ids go in before the rows, so a row index taken from the new list finds its own profile
  // id.
  BatchProfileIDs_ = std::move(ids);
  // The list's click runs once, at the end, not also from its selection signal.
  BaPgProfileListBox->ShowRows(names);
  CurrentBatchID_ = batchId;
  // Has to follow the setText above, whose change handler switches Rename, New and Copy on. The
  // name shown is the stored one, so they wait until the user edits it.
  SetBatchButtonsEnabled(false);
  SetOpenBatchButtonsEnabled(true);
  // Set directly, because the change handler ran while the previous batch id was still in place,
  // and does not run at all when the new name equals the text already shown.
  for (QPushButton* button :
       {BaPgProfileUpBitBtn, BaPgProfileDownBitBtn, BaPgProfileRemoveBitBtn, BaPgProfileAddBitBtn})
    button->setEnabled(true);
  emit NamesChanged();
  Store_.UpdateRecentBatches(Store_.SQLQuery, batchId, RecentBatchLimit);
  // An empty batch leaves the current profile as it was, so a profile outside the open batch can
  // stay current.
  if (BaPgProfileListBox->count() == 0) return;
  if (selectFirst) BaPgProfileListBox->SelectRow(0);
  BaPgProfileListBoxClick();
}

void TBatchTab::SetBatchButtonsEnabled(bool enabled) {
  for (QPushButton* button : {BaPgBatchRenameBitBtn, BaPgBatchNewBitBtn, BaPgBatchCopyBitBtn})
    button->setEnabled(enabled);
}

void TBatchTab::SetOpenBatchButtonsEnabled(bool enabled) {
  for (QPushButton* button : {BaPgBatchDeleteBitBtn, BaPgBatchExportBitBtn}) button->setEnabled(enabled);
}

void TBatchTab::SetProfileButtonsEnabled(bool enabled) {
  for (QPushButton* button : {BaPgProfileRenameBitBtn, BaPgProfileNewBitBtn, BaPgProfileCopyBitBtn})
    button->setEnabled(enabled);
}

void TBatchTab::BaPgBatchNameEditChange() {
  const bool named = !BaPgBatchNameEdit->text().isEmpty();
  SetBatchButtonsEnabled(named);
  BaPgProfileAddBitBtn->setEnabled(named);
  // Without an open batch there is nothing to rename, copy or add to, so typing a name leaves just
  // New enabled. This must come after the general setting above, which it overrides.
  if (CurrentBatchID_ == 0)
    for (QPushButton* button : {BaPgBatchRenameBitBtn, BaPgBatchCopyBitBtn, BaPgProfileAddBitBtn})
      button->setEnabled(false);
}

void TBatchTab::BaPgProfileNameEditChange() {
  SetProfileButtonsEnabled(!BaPgProfileNameEdit->text().isEmpty());
  // A typed name is enough for New, while Rename and Copy also need a current profile to act on.
  if (CurrentProfileID_ == 0)
    for (QPushButton* button : {BaPgProfileRenameBitBtn, BaPgProfileCopyBitBtn}) button->setEnabled(false);
}

// ---- Batch buttons ----

void TBatchTab::BaPgBatchRenameBitBtnClick() {
  if (!Store_.RenameBatch(CurrentBatchID_, BaPgBatchNameEdit->text().toStdString())) return;
  // The edit now holds the stored name, so the buttons stay off until the text changes again.
  SetBatchButtonsEnabled(false);
  emit NamesChanged();
}

void TBatchTab::BaPgBatchNewBitBtnClick() {
  int batchId = 0;
  if (!Store_.CreateBatch(Store_.SQLQuery, batchId, BaPgBatchNameEdit->text().toStdString())) return;
  SetBatchButtonsEnabled(false);
  CurrentBatchID_ = batchId;
  OpenBatch(batchId, true);
}

void TBatchTab::BaPgBatchCopyBitBtnClick() {
  // The id goes in as the batch to copy and is read afterwards as the batch to open; the name edit
  // gives the copy its name.
  int batchId = CurrentBatchID_;
  if (!Store_.CopyBatch(Store_.SQLQuery, batchId, BaPgBatchNameEdit->text().toStdString())) return;
  SetBatchButtonsEnabled(false);
  CurrentBatchID_ = batchId;
  OpenBatch(batchId, true);
}

void TBatchTab::BaPgBatchDeleteBitBtnClick() {
  if (CurrentBatchID_ > 0 && Store_.DeleteBatch(Store_.SQLQuery, CurrentBatchID_)) {
    // Cleared before the name edit, so the change handler that clear() sets off already sees no
    // open batch. The current profile is kept, since only the batch is gone.
    CurrentBatchID_ = 0;
    BatchProfileIDs_.clear();
    BaPgProfileListBox->ShowRows({});
    for (QPushButton* button :
         {BaPgProfileAddBitBtn, BaPgProfileUpBitBtn, BaPgProfileDownBitBtn, BaPgProfileRemoveBitBtn})
      button->setEnabled(false);
    BaPgBatchNameEdit->clear();
    // Repeated here because clear() sends no signal when the edit was already empty.
    SetBatchButtonsEnabled(false);
    SetOpenBatchButtonsEnabled(false);
  }
  emit NamesChanged();
}

void TBatchTab::BaPgBatchExportBitBtnClick() {
  std::string name, error;
  TStringList ids, names;
  // The name comes from the store and not from the edit, which may hold text the user typed but
  // has not applied. It serves as the suggested file name and as the name to export.
  if (CurrentBatchID_ == 0 || !Store_.ReadBatchProfiles(Store_.SQLQuery, CurrentBatchID_, name, ids, names)) {
    TDialogSeam::Message(this, QMessageBox::Question, "Select Batch first.");
    return;
  }
  const QString file = ChooseDocumentFile(this, true, QString::fromStdString(name) + ".toml");
  // An empty path means no file was chosen, and the export ends without a message.
  if (!file.isEmpty() && !ExportToFile(Store_.SQLQuery, true, name, file.toStdString(), error))
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString("Nothing exported: " + error));
}

void TBatchTab::BaPgBatchImportBitBtnClick() {
  const std::string file = ChooseDocumentFile(this, false).toStdString();
  if (file.empty()) return;
  TImported imported;
  std::string error;
  // The first attempt does not allow replacing. When it fails because a name is taken, its error
  // text becomes part of the question, and a second attempt with replacing allowed runs after a
  // Yes. Any other failure goes straight to the message below.
  bool done = ImportFromFile(Store_, file, false, imported, error, PatternProblem);
  if (!done && imported.NameTaken) {
    const QString question = QString::fromStdString("The " + error +
                                                    ".\nReplace the settings of the profiles and the "
                                                    "batch that exist with those of the file?");
    // No is the default button, so confirming without a choice does not replace existing settings.
    if (TDialogSeam::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
      return;
    done = ImportFromFile(Store_, file, true, imported, error, PatternProblem);
  }
  if (!done) {
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString("Nothing imported: " + error));
    return;
  }
  // A batch id of 0 means the import made no batch. The first imported profile then becomes
  // current without a place in the list.
  if (imported.BatchId != 0)
    OpenBatch(imported.BatchId, true);
  else
    MakeNewProfileCurrent(imported.FirstProfileId);
}

// ---- Profile buttons ----

void TBatchTab::BaPgProfileRenameBitBtnClick() {
  const QString name = BaPgProfileNameEdit->text();
  if (!Store_.RenameProfile(CurrentProfileID_, name.toStdString())) return;
  SetProfileButtonsEnabled(false);
  const std::string current = std::to_string(CurrentProfileID_);
  // The loop does not stop at the first match, because a batch can hold the same profile in
  // several rows. With ids 7, 3, 7 and profile 7 renamed, rows 0 and 2 both get the new text.
  for (std::size_t row = 0; row < BatchProfileIDs_.size(); ++row)
    if (QListWidgetItem* item = BaPgProfileListBox->item(static_cast<int>(row));
        item && BatchProfileIDs_[row] == current)
      item->setText(name);
  emit NamesChanged();
}

void TBatchTab::MakeNewProfileCurrent(int profileId) {
  SetProfileButtonsEnabled(false);
  // The selection is dropped so that a selected row always stands for the current profile; Remove
  // relies on this when it pairs the row with the current id. The call sends no signal, so the
  // list handler does not run.
  BaPgProfileListBox->SelectRow(-1);
  CurrentProfileID_ = profileId;
  emit NamesChanged();
}

void TBatchTab::BaPgProfileNewBitBtnClick() {
  int profileId = 0;
  if (Store_.CreateProfile(Store_.SQLQuery, profileId, BaPgProfileNameEdit->text().toStdString()))
    MakeNewProfileCurrent(profileId);
}

void TBatchTab::BaPgProfileCopyBitBtnClick() {
  // Holds the source profile on the way in and the copy's id afterwards.
  int profileId = CurrentProfileID_;
  if (Store_.CopyProfile(Store_.SQLQuery, profileId, BaPgProfileNameEdit->text().toStdString()))
    MakeNewProfileCurrent(profileId);
}

void TBatchTab::BaPgProfileDeleteBitBtnClick() {
  if (CurrentProfileID_ > 0 && Store_.DeleteProfile(Store_.DelSQLQuery, CurrentBatchID_, CurrentProfileID_)) {
    const std::string current = std::to_string(CurrentProfileID_);
    {
      // The list is left without a selection: no item stands for the current profile now.
      const QSignalBlocker blocker(BaPgProfileListBox);
      // Runs from the last row to the first, so removing a row does not shift those still to be
      // checked. With ids 7, 3, 7 and profile 7 deleted, row 2 goes, row 1 stays, row 0 goes, and
      // 3 is left.
      for (std::size_t row = BatchProfileIDs_.size(); row-- > 0;)
        if (BatchProfileIDs_[row] == current) {
          BatchProfileIDs_.erase(BatchProfileIDs_.begin() + static_cast<std::ptrdiff_t>(row));
          // takeItem hands the item over to the caller, which must delete it. The id is erased in
          // the same step to keep both lists parallel.
          delete BaPgProfileListBox->takeItem(static_cast<int>(row));
        }
    }
    BaPgProfileListBox->SelectRow(-1);
    BaPgProfileNameEdit->clear();
    SetProfileButtonsEnabled(false);
    CurrentProfileID_ = 0;
  }
  emit NamesChanged();
}

// ---- Profile list ----

void TBatchTab::BaPgProfileListBoxClick() {
  const int row = BaPgProfileListBox->SelectedRow();
  if (row < 0) return;
  BaPgProfileNameEdit->setText(BaPgProfileListBox->item(row)->text());
  // Must follow setText, whose change handler has just enabled these buttons for a name that is
  // already stored.
  SetProfileButtonsEnabled(false);
  CurrentProfileID_ = static_cast<int>(StrToInt(BatchProfileIDs_[static_cast<std::size_t>(row)]));
  // Both signals come after the new id is set, so listeners that ask for the current profile get
  // this one.
  emit NamesChanged();
  emit ProfileChosen();
}

void TBatchTab::BaPgProfileAddBitBtnClick() {
  if (CurrentBatchID_ == 0) {
    TDialogSeam::Message(this, QMessageBox::Question, "Select Batch first.");
    return;
  }
  if (Picker_.SelectFromList(250, 400, "Select Profile", TCatalogueKind::Profiles)) {
    const int selected = BaPgProfileListBox->SelectedRow();
    // Positions count from 1 while rows count from 0. With four rows and row 1 selected the order
    // is 2, the selected profile's own position; with no selection it is 5, behind the last.
    const int order = selected >= 0 ? selected + 1 : BaPgProfileListBox->count() + 1;
    if (Store_.AddProfileToBatch(CurrentBatchID_, Picker_.SelectedID, order)) {
      OpenBatch(CurrentBatchID_, false);
      // The profile that was selected, now one place lower; without one, the first.
      BaPgProfileListBox->SelectRow(selected + 1);
      BaPgProfileListBoxClick();
    }
  }
  emit NamesChanged();
}

void TBatchTab::MoveProfile(bool up) {
  const int row = BaPgProfileListBox->MovableRow(up);
  if (row < 0 ||
      !Store_.MoveItem(Store_.SQLQuery, TOrderedList::BatchMembers, CurrentBatchID_, BatchProfileIDs_, row, up))
    return;
  // The list is reloaded from the store rather than rearranged here, which refreshes ids and rows
  // together.
  OpenBatch(CurrentBatchID_, false);
  // Selects the moved profile at its new row: from row 2, up gives 1 and down gives 3. No list
  // click follows, as the move does not change which profile is current.
  BaPgProfileListBox->SelectRow(up ? row - 1 : row + 1);
}

void TBatchTab::BaPgProfileUpBitBtnClick() { MoveProfile(true); }

void TBatchTab::BaPgProfileDownBitBtnClick() { MoveProfile(false); }

void TBatchTab::BaPgProfileRemoveBitBtnClick() {
  const int row = BaPgProfileListBox->SelectedRow();
  // The position, row + 1, goes along with the id because the same profile may stand in several
  // rows. Afterwards the first remaining profile becomes current; if none remains, the removed one
  // stays current.
  if (row >= 0 && Store_.RemoveProfileFromBatch(CurrentBatchID_, CurrentProfileID_, row + 1))
    OpenBatch(CurrentBatchID_, true);
}

}  // namespace qln
