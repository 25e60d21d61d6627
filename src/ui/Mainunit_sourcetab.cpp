// The Source tab: the current profile's sources, files or directories with a filter. The
// rows are stored at once; both this list and the Target tab's show the same rows.

#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"
#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"

namespace qln {

namespace {

// Where a source's results go unless the user says otherwise: beside it, in "output/".
constexpr const char* OutputDirectory = "output/";

// Sources belong to a profile: without one the user is told where to choose it.
bool ProfileChosen(QWidget* form, int profileId) {
  // The id 0 stands for no chosen profile. Callers simply return on false, since the user has been
  // told already.
  if (profileId != 0) return true;
  TDialogSeam::Message(form, QMessageBox::Question, "Select Profile first in Batch tab.");
  return false;
}

}  // namespace

void TMainForm::BuildSourceTab(QWidget* page) {
  SoPgListBox = Named(new TListBox(page), "SoPgListBox", "Sources");
  SoPgAddDirBitBtn = Named(new QPushButton("Add Directory", page), "SoPgAddDirBitBtn", "Add Directory");
  SoPgAddFileBitBtn = Named(new QPushButton("Add File", page), "SoPgAddFileBitBtn", "Add File");
  SoPgMoveUpBitBtn = Named(new QPushButton("Move Up", page), "SoPgMoveUpBitBtn", "Move source up");
  SoPgMoveDownBitBtn = Named(new QPushButton("Move Down", page), "SoPgMoveDownBitBtn", "Move source down");
  SoPgRemoveBitBtn = Named(new QPushButton("Remove", page), "SoPgRemoveBitBtn", "Remove source");

  SoPgListBox->setGeometry(4, 4, 630, 208);
  const std::array<QPushButton*, 5> buttons{SoPgAddDirBitBtn, SoPgAddFileBitBtn, SoPgMoveUpBitBtn, SoPgMoveDownBitBtn,
                                            SoPgRemoveBitBtn};
  // Places the buttons in array order from top to bottom, 30 apart: their tops are at 4, 34, 64,
  // 94 and 124.
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setGeometry(642, 4 + static_cast<int>(i) * 30, 124, 25);

  connect(SoPgListBox, &QListWidget::itemSelectionChanged, this, &TMainForm::SoPgListBoxClick);
  connect(SoPgAddDirBitBtn, &QPushButton::clicked, this, &TMainForm::SoPgAddDirBitBtnClick);
  connect(SoPgAddFileBitBtn, &QPushButton::clicked, this, &TMainForm::SoPgAddFileBitBtnClick);
  connect(SoPgMoveUpBitBtn, &QPushButton::clicked, this, &TMainForm::SoPgMoveUpBitBtnClick);
  connect(SoPgMoveDownBitBtn, &QPushButton::clicked, this, &TMainForm::SoPgMoveDownBitBtnClick);
  connect(SoPgRemoveBitBtn, &QPushButton::clicked, this, &TMainForm::SoPgRemoveBitBtnClick);
}

// Adds the slash only where it is missing: "/data/in" becomes "/data/in/" and "/data/in/" stays as
// it is. Callers append to the result directly, so without the slash "output/" would run into the
// directory's name.
std::string TMainForm::WithTrailingSlash(const QString& directory) {
  std::string path = directory.toStdString();
  if (!path.ends_with('/')) path += '/';
  return path;
}

// Made at the first use and then kept, so the Source and Target tabs share one picker. What one
// tab sets is still there for the other, and each caller has to set the title and
// ShowFilterAndCoding before showing it.
TOpenDirectoryForm& TMainForm::OpenDirectoryForm() {
  if (!OpenDirectoryForm_) OpenDirectoryForm_ = new TOpenDirectoryForm(this);
  return *OpenDirectoryForm_;
}

TOpenFileDialog& TMainForm::OpenFileDialog() {
  if (!OpenFileDialog_) OpenFileDialog_ = new TOpenFileDialog(this);
  return *OpenFileDialog_;
}

// Reloads both lists and then selects the row at index. A negative index selects nothing and
// clears the target controls, and one past the end selects nothing. The read goes into local
// lists, so when it fails the lists and ids on screen stay as they were.
void TMainForm::LoadSourceTargetRows(int index) {
  if (CurrentProfileID == 0) return;
  TStringList ids, sources, targets;
  if (!Store_.ReadSourceList(Store_.SQLQuery, CurrentProfileID, ids, sources, targets)) return;
  // Row i of either list belongs to id i here. The ids are replaced before the lists are filled,
  // so a selection handler that runs meanwhile looks up the new ones.
  SourceTargetIDs = std::move(ids);
  SoPgListBox->ShowRows(sources);
  TaPgListBox->ShowRows(targets);
  if (index < 0) ResetTargetControls();
  if (index >= 0 && index < SoPgListBox->count()) {
    SelectSourceTargetRow(index);
    // Called outright, so that the target controls are filled for this row even if selecting it
    // raised no signal.
    SoPgListBoxClick();
  }
}

void TMainForm::SelectSourceTargetRow(int row) {
  for (TListBox* list : {SoPgListBox, TaPgListBox}) list->SelectRow(row);
}

// Passes the source list's row to both lists and leaves reading the record to the Target tab's
// handler.
void TMainForm::SoPgListBoxClick() {
  SelectSourceTargetRow(SoPgListBox->SelectedRow());
  TaPgListBoxClick();
}

void TMainForm::AddSourceRow(std::int32_t kind, const std::string& source, const std::string& filter, int coding,
                             const std::string& target) {
  // Rows count from 0 and the stored order from 1. With row 2 selected the new source gets order
  // 3, the place of that row, which moves down to row 3. With nothing selected in a list of four
  // it gets order 5, at the end.
  const int selected = SoPgListBox->SelectedRow();
  const int order = selected >= 0 ? selected + 1 : SoPgListBox->count() + 1;
  if (Store_.AddSource(
          TProfileId(CurrentProfileID),
          {.SATisDir = kind, .SATsource = source, .SATfilter = filter, .SATcoding = coding, .SATtarget = target},
          order))
    // The row that was selected, now one lower; without one, the first row.
    LoadSourceTargetRows(selected + 1);
}

void TMainForm::SoPgAddDirBitBtnClick() {
  if (!ProfileChosen(this, CurrentProfileID)) return;
  TOpenDirectoryForm& picker = OpenDirectoryForm();
  // Set each time, because the Target tab turns it off on the same picker.
  picker.ShowFilterAndCoding = true;
  picker.setWindowTitle("Select Source directory");
  if (TDialogSeam::Exec(picker) != QDialog::Accepted) return;
  const std::string directory = WithTrailingSlash(picker.Directory());
  // The box for subfolders decides which kind of row is stored. For "/data/in/" the results go to
  // "/data/in/output/".
  AddSourceRow(picker.SubfoldersCheckBox->isChecked() ? RowIsTree : RowIsDirectory, directory,
               picker.FilterEdit->text().toStdString(), picker.CodingComboBox->currentIndex(),
               directory + OutputDirectory);
}

void TMainForm::SoPgAddFileBitBtnClick() {
  if (!ProfileChosen(this, CurrentProfileID)) return;
  TOpenFileDialog& dialog = OpenFileDialog();
  dialog.Prepare("Select Source file", true, {0, 1, 2, 3}, DefaultCoding);
  if (!dialog.Choose()) return;
  const std::string file = dialog.FileName().toStdString();
  // For "/data/a.txt" the last slash is at 5, so the name starts at 6 and the target becomes
  // "/data/output/a.txt". Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole
  // text is the name.
  const std::size_t nameStart = file.rfind('/') + 1;
  AddSourceRow(RowIsFile, file, "", dialog.Coding(),
               file.substr(0, nameStart) + OutputDirectory + file.substr(nameStart));
}

void TMainForm::MoveSourceRow(bool up) {
  // A negative row means there is nothing to move. After a stored move the lists are reloaded with
  // the moved row still selected: row 3 moved up is selected again as row 2.
  const int row = SoPgListBox->MovableRow(up);
  if (row >= 0 &&
      Store_.MoveItem(Store_.SQLQuery, TOrderedList::SourceRows, CurrentProfileID, SourceTargetIDs, row, up))
    LoadSourceTargetRows(up ? row - 1 : row + 1);
}

void TMainForm::SoPgMoveUpBitBtnClick() { MoveSourceRow(true); }

void TMainForm::SoPgMoveDownBitBtnClick() { MoveSourceRow(false); }

void TMainForm::SoPgRemoveBitBtnClick() {
  const int row = SoPgListBox->SelectedRow();
  if (row < 0) return;
  // The ids are kept as text and converted here. RemoveSource also gets row + 1, the row's place
  // counted from 1.
  const auto rowId = static_cast<int>(StrToInt(SourceTargetIDs[static_cast<std::size_t>(row)]));
  // The row that followed takes its place; none after the last.
  if (Store_.RemoveSource(CurrentProfileID, rowId, row + 1)) LoadSourceTargetRows(row);
}

}  // namespace qln
