// The Target tab: where the selected source/target row writes its results. Every change is
// stored at once, except while the controls are being filled from the store.

#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"
#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"

namespace qln {

void TMainForm::BuildTargetTab(QWidget* page) {
  TaPgListBox = Named(new TListBox(page), "TaPgListBox", "Targets");
  TaPgSameFileCheckBox = Named(new QCheckBox("Same file", page), "TaPgSameFileCheckBox", "Same file");
  TaPgLocationBitBtn = Named(new QPushButton("Location", page), "TaPgLocationBitBtn", "Location");
  TaPgNameModifGroupBox = Named(new QGroupBox("Name modification", page), "TaPgNameModifGroupBox", "Name modification");
  TaPgAddStartCheckBox =
      Named(new QCheckBox("Add to Start", TaPgNameModifGroupBox), "TaPgAddStartCheckBox", "Add to Start");
  TaPgAddStartEdit = Named(new QLineEdit(TaPgNameModifGroupBox), "TaPgAddStartEdit", "Text added to the start");
  TaPgAddEndCheckBox = Named(new QCheckBox("Add to End", TaPgNameModifGroupBox), "TaPgAddEndCheckBox", "Add to End");
  TaPgAddEndEdit = Named(new QLineEdit(TaPgNameModifGroupBox), "TaPgAddEndEdit", "Text added to the end");

  TaPgListBox->setGeometry(4, 4, 550, 208);
  TaPgSameFileCheckBox->setGeometry(566, 6, 100, 20);
  TaPgLocationBitBtn->setGeometry(566, 32, 100, 25);
  TaPgNameModifGroupBox->setGeometry(562, 66, 204, 84);
  // The boxes and edits for name modification are children of the group box, so their positions
  // count from its corner and move with it.
  TaPgAddStartCheckBox->setGeometry(8, 22, 104, 20);
  TaPgAddStartEdit->setGeometry(116, 21, 78, 21);
  TaPgAddEndCheckBox->setGeometry(8, 52, 104, 20);
  TaPgAddEndEdit->setGeometry(116, 51, 78, 21);

  // Runs before the connections below, so that nothing it sets reaches a handler that stores.
  ResetTargetControls();

  connect(TaPgListBox, &QListWidget::itemSelectionChanged, this, &TMainForm::TaPgListBoxClick);
  connect(TaPgSameFileCheckBox, &QCheckBox::toggled, this, &TMainForm::TaPgSameFileCheckBoxClick);
  connect(TaPgAddStartCheckBox, &QCheckBox::toggled, this, &TMainForm::TaPgAddStartCheckBoxClick);
  connect(TaPgAddEndCheckBox, &QCheckBox::toggled, this, &TMainForm::TaPgAddEndCheckBoxClick);
  connect(TaPgLocationBitBtn, &QPushButton::clicked, this, &TMainForm::TaPgLocationBitBtnClick);
  for (QLineEdit* edit : {TaPgAddStartEdit, TaPgAddEndEdit})
    connect(edit, &QLineEdit::textChanged, this, [this] {
      // Each keystroke stores the row at once. Text set while a record is being loaded is skipped,
      // or loading would store what it has just read.
      if (!TargetLoading) StoreTargetRow();
    });
}

// Sets one pair of box and edit. The edit can be typed in only when the box is both enabled and
// checked, but its text is shown either way.
void TMainForm::SetNameModification(QCheckBox* box, QLineEdit* edit, bool enabled, bool checked, const QString& text) {
  // Text that is already there stays untouched, so a reload after each keystroke keeps the
  // cursor where the user types.
  if (edit->text() != text) edit->setText(text);
  box->setEnabled(enabled);
  box->setChecked(checked);
  edit->setEnabled(enabled && checked);
}

// The state for no usable row: nothing checked, nothing enabled and both texts empty.
void TMainForm::ResetTargetControls() {
  TaPgSameFileCheckBox->setChecked(false);
  TaPgSameFileCheckBox->setEnabled(false);
  TaPgLocationBitBtn->setEnabled(false);
  SetNameModification(TaPgAddStartCheckBox, TaPgAddStartEdit, false, false, QString());
  SetNameModification(TaPgAddEndCheckBox, TaPgAddEndEdit, false, false, QString());
}

// Loads the selected row's record into the controls. It runs when the selection changes and also
// after each store, since StoreTargetRow reloads the lists and comes back here with the same row.
void TMainForm::TaPgListBoxClick() {
  // setChecked and setText raise the same signals as the user's changes. While this is set the
  // handlers still enable and disable controls but do not store. Each way out has to clear it, or
  // later changes by the user would be lost.
  TargetLoading = true;
  const int row = TaPgListBox->SelectedRow();
  SoPgListBox->SelectRow(row);
  TSourceTarget settings;
  int order = 0;
  // The range is tested first, so that SourceRowAt is not asked for a row without an id. A row
  // that cannot be read is treated like no row.
  if (row < 0 || row >= static_cast<int>(SourceTargetIDs.size()) ||
      !Store_.ReadSource(Store_.SQLQuery, TProfileId(CurrentProfileID), SourceRowAt(row), settings, order)) {
    ResetTargetControls();
    TargetLoading = false;
    return;
  }
  // These three have no control of their own on the tab. They are kept for the Location button,
  // and StoreTargetRow writes the location back with each change. Any kind other than 0 counts as
  // a directory.
  TargetRowIsDir = settings.SATisDir != 0;
  TargetRowCoding = settings.SATcoding;
  TargetRowLocation = settings.SATtarget;
  TaPgSameFileCheckBox->setEnabled(true);
  TaPgSameFileCheckBox->setChecked(settings.SATsame != 0);
  TaPgLocationBitBtn->setEnabled(settings.SATsame == 0);
  const bool modifiable = OffersPrefixSuffix(settings);
  // Where the row offers no name change, box and text are shown empty whatever the record holds.
  // Otherwise a stored flag of 1 or more counts as checked.
  SetNameModification(TaPgAddStartCheckBox, TaPgAddStartEdit, modifiable, modifiable && settings.SATaddPre >= 1,
                      modifiable ? QString::fromStdString(settings.SATpreName) : QString());
  SetNameModification(TaPgAddEndCheckBox, TaPgAddEndEdit, modifiable, modifiable && settings.SATaddPost >= 1,
                      modifiable ? QString::fromStdString(settings.SATpostName) : QString());
  TargetLoading = false;
}

// Builds the target settings from the controls and the remembered location, whichever control was
// changed. After a successful store the lists are read again and the same row selected, so a
// keystroke runs through store, reload and TaPgListBoxClick, where TargetLoading ends the round.
void TMainForm::StoreTargetRow() {
  const int row = TaPgListBox->SelectedRow();
  if (CurrentProfileID == 0 || row < 0 || row >= static_cast<int>(SourceTargetIDs.size())) return;
  const TSourceTarget settings{.SATsame = TaPgSameFileCheckBox->isChecked() ? 1 : 0,
                               .SATtarget = TargetRowLocation,
                               .SATaddPre = TaPgAddStartCheckBox->isChecked() ? 1 : 0,
                               .SATpreName = TaPgAddStartEdit->text().toStdString(),
                               .SATaddPost = TaPgAddEndCheckBox->isChecked() ? 1 : 0,
                               .SATpostName = TaPgAddEndEdit->text().toStdString()};
  if (Store_.ChangeSourceTarget(TProfileId(CurrentProfileID), SourceRowAt(row), settings)) LoadSourceTargetRows(row);
}

void TMainForm::TaPgSameFileCheckBoxClick() {
  const bool same = TaPgSameFileCheckBox->isChecked();
  TaPgLocationBitBtn->setEnabled(!same);
  // Only the kind of row and the "Same file" state are filled in, and the kind comes from the
  // record loaded last.
  const bool modifiable = OffersPrefixSuffix({.SATisDir = TargetRowIsDir ? 1 : 0, .SATsame = same ? 1 : 0});
  for (QCheckBox* box : {TaPgAddStartCheckBox, TaPgAddEndCheckBox}) {
    // Unchecked as well as disabled, so that no addition to the name is stored for a row that
    // cannot have one. Unchecking runs the box's own handler too, which disables its edit.
    if (!modifiable) box->setChecked(false);
    box->setEnabled(modifiable);
  }
  if (!TargetLoading) StoreTargetRow();
}

void TMainForm::TaPgAddStartCheckBoxClick() {
  TaPgAddStartEdit->setEnabled(TaPgAddStartCheckBox->isChecked());
  if (!TargetLoading) StoreTargetRow();
}

void TMainForm::TaPgAddEndCheckBoxClick() {
  TaPgAddEndEdit->setEnabled(TaPgAddEndCheckBox->isChecked());
  if (!TargetLoading) StoreTargetRow();
}

void TMainForm::TaPgLocationBitBtnClick() {
  // Directories and files use different dialogs. In both branches a cancelled dialog returns
  // before TargetRowLocation is changed or anything is stored.
  if (TargetRowIsDir) {
    TOpenDirectoryForm& picker = OpenDirectoryForm();
    picker.ShowFilterAndCoding = false;
    // On the row's folder where it exists; else where the picker was.
    picker.SetDirectory(QString::fromStdString(TargetRowLocation));
    // A stored coding outside the list of names would leave the combo box without a valid choice,
    // so the default is shown instead. It is display only here: the coding is not read back.
    picker.CodingComboBox->setCurrentIndex(
        TargetRowCoding >= 0 && TargetRowCoding < CodingNames().size() ? TargetRowCoding : DefaultCoding);
    picker.setWindowTitle("Select Target directory");
    if (TDialogSeam::Exec(picker) != QDialog::Accepted) return;
    // Directory targets are stored with their closing slash, as the Source tab does when it adds a
    // row.
    TargetRowLocation = WithTrailingSlash(picker.Directory());
  } else {
    TOpenFileDialog& dialog = OpenFileDialog();
    // The only coding passed is the row's own, and the dialog's coding is not read afterwards, so
    // choosing a target file leaves the coding as it is.
    dialog.Prepare("Select Target file", false, {TargetRowCoding}, TargetRowCoding,
                   QString::fromStdString(TargetRowLocation));
    if (!dialog.Choose()) return;
    TargetRowLocation = dialog.FileName().toStdString();
  }
  // StoreTargetRow takes the location from TargetRowLocation, so that has to be set first.
  StoreTargetRow();
}

}  // namespace qln
