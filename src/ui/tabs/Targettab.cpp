/*
 * Shows a profile's targets and edits the selected row's: same file or not, location, and texts
 * added to the name. A change by the user runs StoreTargetRow, which writes the row and has Rows_
 * load again; the Read signal then refills the list and Chosen leads to ShowRow, which fills the
 * controls from the store. Filling them fires the same signals as the user does, so TargetLoading_
 * is set meanwhile to keep them from storing. ShowRow also keeps the row's kind, coding and
 * location, which no control here holds, for StoreTargetRow and the Location button.
 */
#include "ui/tabs/Targettab.h"

#include "store/Settingsrules.h"
#include "ui/Anchorlayout.h"
#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"
#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"
#include "ui/tabs/Pathpickers.h"
#include "ui/tabs/Sourcetargetrows.h"

namespace qln {

TTargetTab::TTargetTab(TMainDataModule& store, TSourceTargetRows& rows, TPathPickers& pickers, QWidget* parent)
    : QWidget(parent), Store_(store), Rows_(rows), Pickers_(pickers) {
  TaPgListBox = Named(new TListBox(this), "TaPgListBox", "Targets");
  TaPgSameFileCheckBox = Named(new QCheckBox("Same file", this), "TaPgSameFileCheckBox", "Same file");
  TaPgLocationBitBtn = Named(new QPushButton("Location", this), "TaPgLocationBitBtn", "Location");
  TaPgNameModifGroupBox = Named(new QGroupBox("Name modification", this), "TaPgNameModifGroupBox", "Name modification");
  TaPgAddStartCheckBox =
      Named(new QCheckBox("Add to Start", TaPgNameModifGroupBox), "TaPgAddStartCheckBox", "Add to Start");
  TaPgAddStartEdit = Named(new QLineEdit(TaPgNameModifGroupBox), "TaPgAddStartEdit", "Text added to the start");
  TaPgAddEndCheckBox = Named(new QCheckBox("Add to End", TaPgNameModifGroupBox), "TaPgAddEndCheckBox", "Add to End");
  TaPgAddEndEdit = Named(new QLineEdit(TaPgNameModifGroupBox), "TaPgAddEndEdit", "Text added to the end");

  TaPgListBox->setGeometry(4, 4, 550, 208);
  TaPgSameFileCheckBox->setGeometry(566, 6, 100, 20);
  TaPgLocationBitBtn->setGeometry(566, 32, 100, 25);
  TaPgNameModifGroupBox->setGeometry(562, 66, 204, 84);
  // These four positions count from the group box, their parent. For the same reason the layout
  // below anchors just the box, and its contents move with it.
  TaPgAddStartCheckBox->setGeometry(8, 22, 104, 20);
  TaPgAddStartEdit->setGeometry(116, 21, 78, 21);
  TaPgAddEndCheckBox->setGeometry(8, 52, 104, 20);
  TaPgAddEndEdit->setGeometry(116, 51, 78, 21);
  // The list takes the room the window wins; the row's controls stay beside it.
  auto* layout = new TAnchorLayout(this, TabPageDesignSize);
  layout->Anchor(TaPgListBox, TGrow::Stretch, TGrow::Stretch);
  for (QWidget* control : {static_cast<QWidget*>(TaPgSameFileCheckBox), static_cast<QWidget*>(TaPgLocationBitBtn),
                           static_cast<QWidget*>(TaPgNameModifGroupBox)})
    layout->Anchor(control, TGrow::Follow, TGrow::Stay);

  // Done before the connections are made, so setting up the controls cannot store anything.
  ResetTargetControls();

  connect(TaPgListBox, &QListWidget::itemSelectionChanged, this, &TTargetTab::TaPgListBoxClick);
  // `toggled` also fires when code changes the box, unlike `clicked`. The handlers rely on it to
  // adjust the other controls, and check TargetLoading_ before they store.
  connect(TaPgSameFileCheckBox, &QCheckBox::toggled, this, &TTargetTab::TaPgSameFileCheckBoxClick);
  connect(TaPgAddStartCheckBox, &QCheckBox::toggled, this, &TTargetTab::TaPgAddStartCheckBoxClick);
  connect(TaPgAddEndCheckBox, &QCheckBox::toggled, this, &TTargetTab::TaPgAddEndCheckBoxClick);
  connect(TaPgLocationBitBtn, &QPushButton::clicked, this, &TTargetTab::TaPgLocationBitBtnClick);
  for (QLineEdit* edit : {TaPgAddStartEdit, TaPgAddEndEdit})
    connect(edit, &QLineEdit::textChanged, this, [this] {
      // textChanged fires for setText as well, hence the check. When the user types, each
      // keystroke is stored.
      if (!TargetLoading_) StoreTargetRow();
    });
  connect(&Rows_, &TSourceTargetRows::Read, this,
          [this](const TStringList&, const TStringList& targets) { TaPgListBox->ShowRows(targets); });
  connect(&Rows_, &TSourceTargetRows::Chosen, this, &TTargetTab::ShowRow);
}

void TTargetTab::Load(int profileId) { Rows_.Load(profileId, TaPgListBox->SelectedRow()); }

void TTargetTab::SetNameModification(QCheckBox* box, QLineEdit* edit, bool enabled, bool checked, const QString& text) {
  // Text that is already there stays untouched, so a reload after each keystroke keeps the
  // cursor where the user types.
  if (edit->text() != text) edit->setText(text);
  // A changed tick runs the box's handler, which enables or disables the edit by the tick alone.
  // An unchanged tick runs nothing. Setting the edit last makes its state right in both cases.
  box->setEnabled(enabled);
  box->setChecked(checked);
  edit->setEnabled(enabled && checked);
}

// Has no guard of its own: once the signals are connected, it may run only while TargetLoading_ is
// set, or clearing the boxes would store the row.
void TTargetTab::ResetTargetControls() {
  TaPgSameFileCheckBox->setChecked(false);
  TaPgSameFileCheckBox->setEnabled(false);
  // Has to follow the clearing of "Same file", whose handler enables this button when the tick
  // goes.
  TaPgLocationBitBtn->setEnabled(false);
  SetNameModification(TaPgAddStartCheckBox, TaPgAddStartEdit, false, false, QString());
  SetNameModification(TaPgAddEndCheckBox, TaPgAddEndEdit, false, false, QString());
}

void TTargetTab::TaPgListBoxClick() { Rows_.Choose(TaPgListBox->SelectedRow()); }

void TTargetTab::ShowRow(int row) {
  TargetLoading_ = true;
  // Chosen here by the user, the row is selected already; selected again, it would take the
  // list's current row away after a Ctrl + click.
  if (TaPgListBox->SelectedRow() != row) TaPgListBox->SelectRow(row);
  TSourceTarget settings;
  int order = 0;
  // Row -1 comes here whenever nothing is chosen. The bounds are tested first because RowAt
  // indexes the keys unchecked.
  if (row < 0 || row >= Rows_.Count() ||
      !Store_.ReadSource(Store_.SQLQuery, TProfileId(Rows_.ProfileID()), Rows_.RowAt(row), settings, order)) {
    ResetTargetControls();
    TargetLoading_ = false;
    return;
  }
  // Any kind other than 0 counts as a folder. The kind must be kept before "Same file" is set
  // below, as that box's handler reads it.
  TargetRowIsDir_ = settings.SATisDir != 0;
  TargetRowCoding_ = settings.SATcoding;
  TargetRowLocation_ = settings.SATtarget;
  TaPgSameFileCheckBox->setEnabled(true);
  TaPgSameFileCheckBox->setChecked(settings.SATsame != 0);
  TaPgLocationBitBtn->setEnabled(settings.SATsame == 0);
  const bool modifiable = OffersPrefixSuffix(settings);
  // Where a prefix or suffix is not offered, the boxes are cleared and the edits emptied, whatever
  // the row holds. A stored count of 1 or more shows as a tick.
  SetNameModification(TaPgAddStartCheckBox, TaPgAddStartEdit, modifiable, modifiable && settings.SATaddPre >= 1,
                      modifiable ? QString::fromStdString(settings.SATpreName) : QString());
  SetNameModification(TaPgAddEndCheckBox, TaPgAddEndEdit, modifiable, modifiable && settings.SATaddPost >= 1,
                      modifiable ? QString::fromStdString(settings.SATpostName) : QString());
  TargetLoading_ = false;
}

void TTargetTab::StoreTargetRow() {
  const int row = TaPgListBox->SelectedRow();
  if (Rows_.ProfileID() == 0 || row < 0 || row >= Rows_.Count()) return;
  // Only the target's fields are filled in; the others, such as source and coding, stay at their
  // defaults.
  const TSourceTarget settings{.SATsame = TaPgSameFileCheckBox->isChecked() ? 1 : 0,
                               .SATtarget = TargetRowLocation_,
                               .SATaddPre = TaPgAddStartCheckBox->isChecked() ? 1 : 0,
                               .SATpreName = TaPgAddStartEdit->text().toStdString(),
                               .SATaddPost = TaPgAddEndCheckBox->isChecked() ? 1 : 0,
                               .SATpostName = TaPgAddEndEdit->text().toStdString()};
  // Loading again brings the new target into both lists' rows and chooses the same row; if the
  // change fails, nothing is reloaded.
  if (Store_.ChangeSourceTarget(TProfileId(Rows_.ProfileID()), Rows_.RowAt(row), settings))
    Rows_.Load(Rows_.ProfileID(), row);
}

void TTargetTab::TaPgSameFileCheckBoxClick() {
  const bool same = TaPgSameFileCheckBox->isChecked();
  TaPgLocationBitBtn->setEnabled(!same);
  // The new tick is not stored yet, so the rule is asked with the tick from the box and the kind
  // ShowRow kept.
  const bool modifiable = OffersPrefixSuffix({.SATisDir = TargetRowIsDir_ ? 1 : 0, .SATsame = same ? 1 : 0});
  for (QCheckBox* box : {TaPgAddStartCheckBox, TaPgAddEndCheckBox}) {
    // Clearing a ticked box runs its own handler, which can store the row before the call below
    // does; "Same file" already has its new state then.
    if (!modifiable) box->setChecked(false);
    box->setEnabled(modifiable);
  }
  if (!TargetLoading_) StoreTargetRow();
}

void TTargetTab::TaPgAddStartCheckBoxClick() {
  TaPgAddStartEdit->setEnabled(TaPgAddStartCheckBox->isChecked());
  if (!TargetLoading_) StoreTargetRow();
}

void TTargetTab::TaPgAddEndCheckBoxClick() {
  TaPgAddEndEdit->setEnabled(TaPgAddEndCheckBox->isChecked());
  if (!TargetLoading_) StoreTargetRow();
}

void TTargetTab::TaPgLocationBitBtnClick() {
  if (TargetRowIsDir_) {
    TOpenDirectoryForm& picker = Pickers_.Directory();
    picker.ShowFilterAndCoding = false;
    // On the row's folder where it exists; else where the picker was.
    picker.SetDirectory(QString::fromStdString(TargetRowLocation_));
    // The combo box takes only an index it has: with 4 names, 0 to 3 are used, while -1 or 4 falls
    // back to DefaultCoding. It is for show here, since StoreTargetRow writes no coding.
    picker.CodingComboBox->setCurrentIndex(
        TargetRowCoding_ >= 0 && TargetRowCoding_ < CodingNames().size() ? TargetRowCoding_ : DefaultCoding);
    picker.setWindowTitle("Select Target directory");
    if (TDialogSeam::Exec(picker) != QDialog::Accepted) return;
    TargetRowLocation_ = WithTrailingSlash(picker.Directory());
  } else {
    TOpenFileDialog& dialog = Pickers_.File();
    // The row's own coding is the one choice given, and the dialog is handed the present target
    // file.
    dialog.Prepare("Select Target file", false, {TargetRowCoding_}, TargetRowCoding_,
                   QString::fromStdString(TargetRowLocation_));
    if (!dialog.Choose()) return;
    TargetRowLocation_ = dialog.FileName().toStdString();
  }
  // Reached only after a choice; cancelling either dialog returns with the location unchanged.
  StoreTargetRow();
}

}  // namespace qln
