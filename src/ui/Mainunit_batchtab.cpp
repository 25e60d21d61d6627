// The Batch tab: the open batch, the current profile, and the batch's profile list. Every
// button acts on the store at once; the store reports its own failures, so a handler that
// gets false changes nothing but the header.

#include <QSignalBlocker>

#include "store/Profiletransfer.h"
#include "ui/Charfilter.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Documentdialog.h"
#include "ui/Mainunit.h"
#include "ui/Selectformunit.h"

namespace qln {

namespace {

// Builds the page where batches and profiles are made, copied, renamed, deleted and ordered, and
// carries out its buttons. Handlers that change data call the store first and update the controls
// only after it reports success. Three pieces of state must agree: CurrentBatchID and
// CurrentProfileID, where 0 stands for none, and BatchProfileIDs, which holds as text the id
// behind each row of the list box. Text set from code runs the change handler of a name edit too,
// so the buttons are switched after the text. List rows count from 0, while places given to the
// store on adding and removing count from 1.
constexpr int EditHeight = 21;
constexpr int ButtonHeight = 25;

// A column head: its caption and a rule from the caption to `right`.
void PlaceHead(QLabel* label, QFrame* rule, int x, int right) {
  label->setGeometry(x, 6, label->sizeHint().width(), 16);
  // The rule starts 6 pixels after the caption, whatever width the font gives it. With x = 8,
  // right = 218 and a caption 30 wide, it starts at 44 and is 174 wide.
  const int ruleLeft = x + label->width() + 6;
  rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  rule->setGeometry(ruleLeft, 12, right - ruleLeft, 3);
}

// A name edit with its four buttons in two rows below it.
void PlaceNameColumn(QLineEdit* edit, const std::array<QPushButton*, 4>& buttons, int x) {
  edit->setGeometry(x, 28, 210, EditHeight);
  // i % 2 picks the column and i / 2 the row: button 3 lands at x + 107, y = 88. Two buttons of
  // 103 with a gap of 4 are as wide as the edit, 210.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    buttons[i]->setGeometry(x + static_cast<int>(i % 2) * 107, 58 + static_cast<int>(i / 2) * 30, 103, ButtonHeight);
}

}  // namespace

void TMainForm::BuildBatchTab(QWidget* page) {
  BaPgBatchStaticText = Named(new QLabel("Batch", page), "BaPgBatchStaticText", "Batch");
  BaPgBatchHeadPanel = Named(new QFrame(page), "BaPgBatchHeadPanel", "Batch");
  BaPgBatchNameEdit = Named(new QLineEdit(page), "BaPgBatchNameEdit", "Batch name");
  BaPgBatchRenameBitBtn = Named(new QPushButton("Rename", page), "BaPgBatchRenameBitBtn", "Rename batch");
  BaPgBatchNewBitBtn = Named(new QPushButton("New", page), "BaPgBatchNewBitBtn", "New batch");
  BaPgBatchCopyBitBtn = Named(new QPushButton("Copy", page), "BaPgBatchCopyBitBtn", "Copy batch");
  BaPgBatchDeleteBitBtn = Named(new QPushButton("Delete", page), "BaPgBatchDeleteBitBtn", "Delete batch");
  BaPgBatchExportBitBtn = Named(new QPushButton("Export", page), "BaPgBatchExportBitBtn", "Export batch",
                                "Write the batch and its profiles to a file");
  BaPgBatchImportBitBtn = Named(new QPushButton("Import", page), "BaPgBatchImportBitBtn", "Import batch",
                                "Make the batch and profiles of a file, and open the batch");
  BaPgProfileStaticText = Named(new QLabel("Profiles", page), "BaPgProfileStaticText", "Profiles");
  BaPgProfileHeadPanel = Named(new QFrame(page), "BaPgProfileHeadPanel", "Profiles");
  BaPgProfileNameEdit = Named(new QLineEdit(page), "BaPgProfileNameEdit", "Profile name");
  BaPgProfileRenameBitBtn = Named(new QPushButton("Rename", page), "BaPgProfileRenameBitBtn", "Rename profile");
  BaPgProfileNewBitBtn = Named(new QPushButton("New", page), "BaPgProfileNewBitBtn", "New profile");
  BaPgProfileCopyBitBtn = Named(new QPushButton("Copy", page), "BaPgProfileCopyBitBtn", "Copy profile");
  BaPgProfileDeleteBitBtn = Named(new QPushButton("Delete", page), "BaPgProfileDeleteBitBtn", "Delete profile");
  BaPgProfileListBox = Named(new TListBox(page), "BaPgProfileListBox", "Profiles of the batch");
  BaPgProfileAddBitBtn = Named(new QPushButton("Add to List", page), "BaPgProfileAddBitBtn", "Add to List");
  BaPgProfileUpBitBtn = Named(new QPushButton("Move Up", page), "BaPgProfileUpBitBtn", "Move profile up");
  BaPgProfileDownBitBtn = Named(new QPushButton("Move Down", page), "BaPgProfileDownBitBtn", "Move profile down");
  BaPgProfileRemoveBitBtn =
      Named(new QPushButton("Remove", page), "BaPgProfileRemoveBitBtn", "Remove profile from the batch");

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
  const std::array<QPushButton*, 4> listButtons{BaPgProfileAddBitBtn, BaPgProfileUpBitBtn, BaPgProfileDownBitBtn,
                                                BaPgProfileRemoveBitBtn};
  for (std::size_t i = 0; i < listButtons.size(); ++i)
    listButtons[i]->setGeometry(684, 28 + static_cast<int>(i) * 30, 82, ButtonHeight);
  BaPgBatchStaticText->setBuddy(BaPgBatchNameEdit);
  BaPgProfileStaticText->setBuddy(BaPgProfileNameEdit);

  for (QLineEdit* edit : {BaPgBatchNameEdit, BaPgProfileNameEdit}) new TCharFilter(edit, RefusedInNames, NameLimit);
  // Only the buttons that need a typed name go off here. Delete, Export and Import stay on, so the
  // handlers of Delete and Export test for an open batch themselves.
  SetBatchButtonsEnabled(false);
  SetProfileButtonsEnabled(false);
  for (QPushButton* button : listButtons) button->setEnabled(false);

  // Connected after the starting state is set. textChanged, unlike textEdited, also fires when
  // code sets or clears the text.
  connect(BaPgBatchNameEdit, &QLineEdit::textChanged, this, &TMainForm::BaPgBatchNameEditChange);
  connect(BaPgProfileNameEdit, &QLineEdit::textChanged, this, &TMainForm::BaPgProfileNameEditChange);
  connect(BaPgBatchRenameBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchRenameBitBtnClick);
  connect(BaPgBatchNewBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchNewBitBtnClick);
  connect(BaPgBatchCopyBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchCopyBitBtnClick);
  connect(BaPgBatchDeleteBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchDeleteBitBtnClick);
  connect(BaPgBatchExportBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchExportBitBtnClick);
  connect(BaPgBatchImportBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgBatchImportBitBtnClick);
  connect(BaPgProfileRenameBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileRenameBitBtnClick);
  connect(BaPgProfileNewBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileNewBitBtnClick);
  connect(BaPgProfileCopyBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileCopyBitBtnClick);
  connect(BaPgProfileDeleteBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileDeleteBitBtnClick);
  connect(BaPgProfileAddBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileAddBitBtnClick);
  connect(BaPgProfileUpBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileUpBitBtnClick);
  connect(BaPgProfileDownBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileDownBitBtnClick);
  connect(BaPgProfileRemoveBitBtn, &QPushButton::clicked, this, &TMainForm::BaPgProfileRemoveBitBtnClick);
  // A click and a keyboard move alike; the program's own selections send no signal.
  connect(BaPgProfileListBox, &QListWidget::itemSelectionChanged, this, &TMainForm::BaPgProfileListBoxClick);
}

// Switches the buttons that use the text of the name edit. After a success they go off, so the
// same name is not sent twice; the next change of the text brings them back.
void TMainForm::SetBatchButtonsEnabled(bool enabled) {
  for (QPushButton* button : {BaPgBatchRenameBitBtn, BaPgBatchNewBitBtn, BaPgBatchCopyBitBtn})
    button->setEnabled(enabled);
}

void TMainForm::SetProfileButtonsEnabled(bool enabled) {
  for (QPushButton* button : {BaPgProfileRenameBitBtn, BaPgProfileNewBitBtn, BaPgProfileCopyBitBtn})
    button->setEnabled(enabled);
}

// Runs for typing and for text set by code. Add to List is switched here as well, since
// SetBatchButtonsEnabled leaves it alone and it therefore stays on after a rename.
void TMainForm::BaPgBatchNameEditChange() {
  const bool named = !BaPgBatchNameEdit->text().isEmpty();
  SetBatchButtonsEnabled(named);
  BaPgProfileAddBitBtn->setEnabled(named);
  // Without an open batch there is nothing to rename, copy or add to. Typing "abc" while the id is
  // 0 leaves just New enabled.
  if (CurrentBatchID == 0)
    for (QPushButton* button : {BaPgBatchRenameBitBtn, BaPgBatchCopyBitBtn, BaPgProfileAddBitBtn})
      button->setEnabled(false);
}

void TMainForm::BaPgProfileNameEditChange() {
  SetProfileButtonsEnabled(!BaPgProfileNameEdit->text().isEmpty());
  // The same rule for profiles: with no current profile, a typed name can only serve to make a new
  // one.
  if (CurrentProfileID == 0)
    for (QPushButton* button : {BaPgProfileRenameBitBtn, BaPgProfileCopyBitBtn}) button->setEnabled(false);
}

// ---- Batch buttons ----

void TMainForm::BaPgBatchRenameBitBtnClick() {
  if (!Store_.RenameBatch(CurrentBatchID, BaPgBatchNameEdit->text().toStdString())) return;
  SetBatchButtonsEnabled(false);
  RefreshHeader();
}

void TMainForm::BaPgBatchNewBitBtnClick() {
  int batchId = 0;
  // batchId brings back the id of the new batch. It is a local variable, so a failure leaves
  // CurrentBatchID as it was.
  if (!Store_.CreateBatch(Store_.SQLQuery, batchId, BaPgBatchNameEdit->text().toStdString())) return;
  SetBatchButtonsEnabled(false);
  CurrentBatchID = batchId;
  OpenBatch(batchId, true);
}

void TMainForm::BaPgBatchCopyBitBtnClick() {
  // Goes in as the id of the batch to copy and comes out as the id of the copy, which is then
  // opened in place of the original.
  int batchId = CurrentBatchID;
  if (!Store_.CopyBatch(Store_.SQLQuery, batchId, BaPgBatchNameEdit->text().toStdString())) return;
  SetBatchButtonsEnabled(false);
  CurrentBatchID = batchId;
  OpenBatch(batchId, true);
}

void TMainForm::BaPgBatchDeleteBitBtnClick() {
  // The id is tested first, so the store is not called when no batch is open. The current profile
  // is left alone: it can stay current without a batch.
  if (CurrentBatchID > 0 && Store_.DeleteBatch(Store_.SQLQuery, CurrentBatchID)) {
    CurrentBatchID = 0;
    // The ids and the rows are emptied together, because a row number is used as an index into
    // BatchProfileIDs.
    BatchProfileIDs.clear();
    BaPgProfileListBox->ShowRows({});
    for (QPushButton* button :
         {BaPgProfileAddBitBtn, BaPgProfileUpBitBtn, BaPgProfileDownBitBtn, BaPgProfileRemoveBitBtn})
      button->setEnabled(false);
    BaPgBatchNameEdit->clear();
    // Needed even after clear(), which sends no textChanged if the edit was empty already.
    SetBatchButtonsEnabled(false);
  }
  RefreshHeader();
}

void TMainForm::BaPgBatchExportBitBtnClick() {
  std::string name, error;
  TStringList ids, names;
  if (CurrentBatchID == 0 || !Store_.ReadBatchProfiles(Store_.SQLQuery, CurrentBatchID, name, ids, names)) {
    TDialogSeam::Message(this, QMessageBox::Question, "Select Batch first.");
    return;
  }
  // The proposed file name comes from the name just read from the store, not from the edit, which
  // may hold text not yet applied: a batch "Nightly" gives "Nightly.toml".
  const QString file = ChooseDocumentFile(this, true, QString::fromStdString(name) + ".toml");
  // A cancelled dialog gives an empty file name and ends the export without a message.
  if (!file.isEmpty() && !ExportToFile(Store_.SQLQuery, true, name, file.toStdString(), error))
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString("Nothing exported: " + error));
}

void TMainForm::BaPgBatchImportBitBtnClick() {
  const std::string file = ChooseDocumentFile(this, false).toStdString();
  if (file.empty()) return;
  TImported imported;
  std::string error;
  // The first try does not replace anything that exists. Only if it fails because a name is taken
  // is the user asked, and a Yes repeats the import with replacing allowed. Other failures go
  // straight to the message below.
  bool done = ImportFromFile(Store_, file, false, imported, error);
  if (!done && imported.NameTaken) {
    // The error text becomes the middle of a sentence here, so it has to read on after "The " and
    // carry no full stop.
    const QString question = QString::fromStdString("The " + error +
                                                    ".\nReplace the settings of the profiles and the "
                                                    "batch that exist with those of the file?");
    if (TDialogSeam::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
      return;
    done = ImportFromFile(Store_, file, true, imported, error);
  }
  if (!done) {
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString("Nothing imported: " + error));
    return;
  }
  // A batch id of 0 means that no batch came in; then the first imported profile becomes current
  // instead.
  if (imported.BatchId != 0)
    OpenBatch(imported.BatchId, true);
  else
    MakeNewProfileCurrent(imported.FirstProfileId);
}

// ---- Profile buttons ----

void TMainForm::BaPgProfileRenameBitBtnClick() {
  const QString name = BaPgProfileNameEdit->text();
  if (!Store_.RenameProfile(CurrentProfileID, name.toStdString())) return;
  SetProfileButtonsEnabled(false);
  // The list of ids holds text, so the number is converted once for the comparison.
  const std::string current = std::to_string(CurrentProfileID);
  // Goes through all rows, as a profile can stand in the batch more than once: with ids 4, 7, 4
  // and profile 4 current, rows 0 and 2 get the new name.
  for (std::size_t row = 0; row < BatchProfileIDs.size(); ++row)
    if (QListWidgetItem* item = BaPgProfileListBox->item(static_cast<int>(row));
        item && BatchProfileIDs[row] == current)
      item->setText(name);
  RefreshHeader();
}

// Shared by New, Copy and Import. The new profile has no row in the list yet, so the selection is
// removed; otherwise the list would point to a different profile than CurrentProfileID.
void TMainForm::MakeNewProfileCurrent(int profileId) {
  SetProfileButtonsEnabled(false);
  BaPgProfileListBox->SelectRow(-1);
  CurrentProfileID = profileId;
  RefreshHeader();
}

void TMainForm::BaPgProfileNewBitBtnClick() {
  int profileId = 0;
  if (Store_.CreateProfile(Store_.SQLQuery, profileId, BaPgProfileNameEdit->text().toStdString()))
    MakeNewProfileCurrent(profileId);
}

void TMainForm::BaPgProfileCopyBitBtnClick() {
  // In: the profile to copy. Out: the id of the copy.
  int profileId = CurrentProfileID;
  if (Store_.CopyProfile(Store_.SQLQuery, profileId, BaPgProfileNameEdit->text().toStdString()))
    MakeNewProfileCurrent(profileId);
}

void TMainForm::BaPgProfileDeleteBitBtnClick() {
  if (CurrentProfileID > 0 && Store_.DeleteProfile(Store_.DelSQLQuery, CurrentBatchID, CurrentProfileID)) {
    const std::string current = std::to_string(CurrentProfileID);
    {
      // The list is left without a selection: no item stands for the current profile now.
      const QSignalBlocker blocker(BaPgProfileListBox);
      // Runs from the end, so that removing a row does not shift those still to be checked. The
      // test comes before the decrement, which keeps the unsigned counter from wrapping: three
      // rows give 2, 1, 0, and an empty list gives no pass.
      for (std::size_t row = BatchProfileIDs.size(); row-- > 0;)
        if (BatchProfileIDs[row] == current) {
          BatchProfileIDs.erase(BatchProfileIDs.begin() + static_cast<std::ptrdiff_t>(row));
          // takeItem only detaches the item and hands it to the caller, who has to delete it.
          delete BaPgProfileListBox->takeItem(static_cast<int>(row));
        }
    }
    // Taking rows out can move the selection to a neighbour; this removes it again.
    BaPgProfileListBox->SelectRow(-1);
    BaPgProfileNameEdit->clear();
    SetProfileButtonsEnabled(false);
    CurrentProfileID = 0;
  }
  RefreshHeader();
}

// ---- Profile list ----

void TMainForm::BaPgProfileListBoxClick() {
  const int row = BaPgProfileListBox->SelectedRow();
  // Losing the selection does not change the current profile.
  if (row < 0) return;
  BaPgProfileNameEdit->setText(BaPgProfileListBox->item(row)->text());
  // Has to follow setText, whose change handler has just turned the buttons on. The edit shows the
  // name of the row, so there is nothing to rename yet.
  SetProfileButtonsEnabled(false);
  CurrentProfileID = static_cast<int>(StrToInt(BatchProfileIDs[static_cast<std::size_t>(row)]));
  RefreshHeader();
  ReloadVisibleTab();
}

void TMainForm::BaPgProfileAddBitBtnClick() {
  if (CurrentBatchID == 0) {
    TDialogSeam::Message(this, QMessageBox::Question, "Select Batch first.");
    return;
  }
  if (SelectForm->SelectFromList(250, 400, "Select Profile", TCatalogueKind::Profiles)) {
    // Read before OpenBatch refills the list.
    const int selected = BaPgProfileListBox->SelectedRow();
    // The new profile takes the place of the selected one. Row 2 is place 3, so order is 3;
    // without a selection in a list of 5, order is 6, the end.
    const int order = selected >= 0 ? selected + 1 : BaPgProfileListBox->count() + 1;
    if (Store_.AddProfileToBatch(CurrentBatchID, SelectForm->SelectedID, order)) {
      OpenBatch(CurrentBatchID, false);
      // The profile that was selected, now one place lower; without one, the first.
      BaPgProfileListBox->SelectRow(selected + 1);
      // Called by hand, because selecting from code sends no signal.
      BaPgProfileListBoxClick();
    }
  }
  RefreshHeader();
}

void TMainForm::MoveProfile(bool up) {
  // Negative if no row can move in that direction.
  const int row = BaPgProfileListBox->MovableRow(up);
  if (row < 0 ||
      !Store_.MoveItem(Store_.SQLQuery, TOrderedList::BatchMembers, CurrentBatchID, BatchProfileIDs, row, up))
    return;
  OpenBatch(CurrentBatchID, false);
  // The selection follows the moved profile: row 3 goes to 2 on the way up and to 4 on the way
  // down. The same profile stays current, so the click handler is not needed.
  BaPgProfileListBox->SelectRow(up ? row - 1 : row + 1);
}

void TMainForm::BaPgProfileUpBitBtnClick() { MoveProfile(true); }

void TMainForm::BaPgProfileDownBitBtnClick() { MoveProfile(false); }

void TMainForm::BaPgProfileRemoveBitBtnClick() {
  const int row = BaPgProfileListBox->SelectedRow();
  // The place, row + 1, goes along with the id because the same profile may stand in the batch
  // twice.
  if (row >= 0 && Store_.RemoveProfileFromBatch(CurrentBatchID, CurrentProfileID, row + 1))
    OpenBatch(CurrentBatchID, true);
}

}  // namespace qln
