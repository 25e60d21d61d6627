/*
 * Lists a profile's sources and writes additions, moves and removals to the store at once. Add
 * Directory, Add File and dropped paths build TSourceTarget rows and hand them to AddSourceRows,
 * which has NewSources sort out those the profile holds already and inserts the rest. After a
 * stored change the handlers do not edit the list themselves: they call Rows_.Load, whose Read
 * signal refills it and whose Chosen signal selects a row. List rows count from 0, the order
 * numbers given to AddSource and RemoveSource from 1.
 */
#include "ui/tabs/Sourcetab.h"

#include <QFileInfo>

#include <algorithm>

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

namespace {

// Where a source's results go unless the user says otherwise: beside it, in "output/".
constexpr const char* OutputDirectory = "output/";

// Sources belong to a profile: without one the user is told where to choose it.
bool ProfileChosen(QWidget* form, int profileId) {
  if (profileId != 0) return true;
  TDialogSeam::Message(form, QMessageBox::Question, "Select Profile first in Batch tab.");
  return false;
}

// A row of `kind` for the folder `directory` as Add Directory makes it: its results in its
// "output/".
TSourceTarget DirectoryRow(const QString& directory, std::int32_t kind, const std::string& filter, int coding) {
  const std::string folder = WithTrailingSlash(directory);
  // "output/" is appended as it is, so the folder has to end in a slash: "/a/src/" gives the
  // target "/a/src/output/".
  return {.SATisDir = kind,
          .SATsource = folder,
          .SATfilter = filter,
          .SATcoding = coding,
          .SATtarget = folder + OutputDirectory};
}

// A row for the file `path` as Add File makes it: its result in "output/" beside it.
TSourceTarget FileRow(const QString& path, int coding) {
  const std::string file = path.toStdString();
  // For "/a/b.txt" the name starts at 3, which makes the target "/a/output/b.txt". Without a slash
  // rfind gives npos, and npos + 1 wraps to 0: "b.txt" then goes to "output/b.txt".
  const std::size_t nameStart = file.rfind('/') + 1;
  return {.SATisDir = RowIsFile,
          .SATsource = file,
          .SATcoding = coding,
          .SATtarget = file.substr(0, nameStart) + OutputDirectory + file.substr(nameStart)};
}

}  // namespace

TSourceTab::TSourceTab(TMainDataModule& store, TSourceTargetRows& rows, TPathPickers& pickers, QWidget* parent)
    : QWidget(parent), Store_(store), Rows_(rows), Pickers_(pickers) {
  SoPgListBox = Named(new TListBox(this), "SoPgListBox", "Sources");
  SoPgAddDirBitBtn = Named(new QPushButton("Add Directory", this), "SoPgAddDirBitBtn", "Add Directory");
  SoPgAddFileBitBtn = Named(new QPushButton("Add File", this), "SoPgAddFileBitBtn", "Add File");
  SoPgMoveUpBitBtn = Named(new QPushButton("Move Up", this), "SoPgMoveUpBitBtn", "Move source up");
  SoPgMoveDownBitBtn = Named(new QPushButton("Move Down", this), "SoPgMoveDownBitBtn", "Move source down");
  SoPgRemoveBitBtn = Named(new QPushButton("Remove", this), "SoPgRemoveBitBtn", "Remove source");

  SoPgListBox->setGeometry(4, 4, 630, 208);
  const std::array<QPushButton*, 5> buttons{SoPgAddDirBitBtn, SoPgAddFileBitBtn, SoPgMoveUpBitBtn, SoPgMoveDownBitBtn,
                                            SoPgRemoveBitBtn};
  // The tops are 4, 34, 64, 94 and 124; at a height of 25 that leaves 5 between two buttons.
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setGeometry(642, 4 + static_cast<int>(i) * 30, 124, 25);
  // The list takes the room the window wins; the buttons stay beside it.
  auto* layout = new TAnchorLayout(this, TabPageDesignSize);
  layout->Anchor(SoPgListBox, TGrow::Stretch, TGrow::Stretch);
  for (QPushButton* button : buttons) layout->Anchor(button, TGrow::Follow, TGrow::Stay);

  connect(SoPgListBox, &QListWidget::itemSelectionChanged, this, &TSourceTab::SoPgListBoxClick);
  connect(SoPgAddDirBitBtn, &QPushButton::clicked, this, &TSourceTab::SoPgAddDirBitBtnClick);
  connect(SoPgAddFileBitBtn, &QPushButton::clicked, this, &TSourceTab::SoPgAddFileBitBtnClick);
  connect(SoPgMoveUpBitBtn, &QPushButton::clicked, this, &TSourceTab::SoPgMoveUpBitBtnClick);
  connect(SoPgMoveDownBitBtn, &QPushButton::clicked, this, &TSourceTab::SoPgMoveDownBitBtnClick);
  connect(SoPgRemoveBitBtn, &QPushButton::clicked, this, &TSourceTab::SoPgRemoveBitBtnClick);
  // Rows_ sends Read before Chosen, so the lines are in the list by the time a row is selected in
  // it.
  connect(&Rows_, &TSourceTargetRows::Read, this,
          [this](const TStringList& sources, const TStringList&) { SoPgListBox->ShowRows(sources); });
  connect(&Rows_, &TSourceTargetRows::Chosen, SoPgListBox, &TListBox::SelectRow);
}

// The selected row is fetched as an argument, before Load refills the list and the selection is
// lost.
void TSourceTab::Load(int profileId) { Rows_.Load(profileId, SoPgListBox->SelectedRow()); }

void TSourceTab::SoPgListBoxClick() { Rows_.Choose(SoPgListBox->SelectedRow()); }

// Two sources are the same when kind, source and filter all match exactly. The same folder with
// the filters "*.txt" and "*.log" is thus two sources, and so is a folder taken once alone and
// once as a tree. Coding, target and excludes do not count.
std::vector<TSourceTarget> TSourceTab::NewSources(const std::vector<TSourceTarget>& rows, QStringList& there) const {
  std::vector<TSourceTarget> have;
  for (int row = 0; row < Rows_.Count(); ++row) {
    TSourceTarget read;
    int order = 0;
    // A row that cannot be read is left out of the comparison, so it never causes a refusal.
    if (Store_.ReadSource(Store_.SQLQuery, TProfileId(Rows_.ProfileID()), Rows_.RowAt(row), read, order))
      have.push_back(std::move(read));
  }
  std::vector<TSourceTarget> fresh;
  for (const TSourceTarget& row : rows) {
    const auto same = [&row](const TSourceTarget& other) {
      return other.SATisDir == row.SATisDir && other.SATsource == row.SATsource && other.SATfilter == row.SATfilter;
    };
    // A source given twice at once is added once, and refused only where the profile had it.
    if (std::any_of(have.begin(), have.end(), same))
      there << QString::fromStdString(row.SATsource + row.SATfilter);
    else if (std::none_of(fresh.begin(), fresh.end(), same))
      fresh.push_back(row);
  }
  return fresh;
}

void TSourceTab::AddSourceRows(const std::vector<TSourceTarget>& rows) {
  QStringList there;
  const std::vector<TSourceTarget> fresh = NewSources(rows, there);
  if (!there.isEmpty())
    TDialogSeam::Message(this, QMessageBox::Information,
                         QString(there.size() == 1 ? "The profile has this source already:\n"
                                                   : "The profile has these sources already:\n") +
                             there.join('\n'));
  const int selected = SoPgListBox->SelectedRow();
  // The new row takes the order number of the selected one: with row 2 selected (the third), it
  // gets 3. Without a selection, a list of 5 gives 6, the end. Further rows follow with 4, 5 or 7,
  // 8, which keeps them in the order given.
  int order = selected >= 0 ? selected + 1 : SoPgListBox->count() + 1;
  int added = 0;
  for (const TSourceTarget& row : fresh) {
    // The first failure ends the adding, but rows stored before it stay; `added` counts just
    // those, so the reload below still finds the row that was selected. With row 2 selected and 3
    // rows added, it is row 5.
    if (!Store_.AddSource(TProfileId(Rows_.ProfileID()), row, order++)) break;
    ++added;
  }
  // The row that was selected, now lower by the rows added; without one, the first row.
  if (added > 0) Rows_.Load(Rows_.ProfileID(), selected >= 0 ? selected + added : 0);
}

void TSourceTab::SoPgAddDirBitBtnClick() {
  if (!ProfileChosen(this, Rows_.ProfileID())) return;
  TOpenDirectoryForm& picker = Pickers_.Directory();
  // The Target tab sets this to false on its directory picker, so it is set anew before each
  // showing, like the title.
  picker.ShowFilterAndCoding = true;
  picker.setWindowTitle("Select Source directory");
  if (TDialogSeam::Exec(picker) != QDialog::Accepted) return;
  TSourceTarget row =
      DirectoryRow(picker.Directory(), picker.SubfoldersCheckBox->isChecked() ? RowIsTree : RowIsDirectory,
                   picker.FilterEdit->text().toStdString(), picker.CodingComboBox->currentIndex());
  // These three come from the picker alone; a dropped folder keeps the defaults of TSourceTarget
  // for them.
  row.SRLexcludes = picker.Excludes();
  row.SRLignoreFiles = picker.IgnoreFilesCheckBox->isChecked() ? 1 : 0;
  row.SRLhidden = picker.HiddenCheckBox->isChecked() ? 1 : 0;
  AddSourceRows({row});
}

void TSourceTab::SoPgAddFileBitBtnClick() {
  if (!ProfileChosen(this, Rows_.ProfileID())) return;
  TOpenFileDialog& dialog = Pickers_.File();
  dialog.Prepare("Select Source file", true, {0, 1, 2, 3}, DefaultCoding);
  if (!dialog.Choose()) return;
  AddSourceRows({FileRow(dialog.FileName(), dialog.Coding())});
}

void TSourceTab::AddDropped(const QStringList& paths) {
  if (!ProfileChosen(this, Rows_.ProfileID())) return;
  std::vector<TSourceTarget> rows;
  for (const QString& path : paths) {
    const QFileInfo dropped(path);
    // QFileInfo would resolve a relative path against the working directory, which has nothing to
    // do with where the path came from.
    if (!dropped.isAbsolute()) continue;
    if (dropped.isDir())
      rows.push_back(DirectoryRow(path, RowIsDirectory, "*", DefaultCoding));
    else if (dropped.isFile())
      rows.push_back(FileRow(path, DefaultCoding));
  }
  // Handing over all rows in one call gives one message for all refused paths, and lets NewSources
  // drop a path that was dropped twice.
  if (!rows.empty()) AddSourceRows(rows);
}

void TSourceTab::MoveSourceRow(bool up) {
  const int row = SoPgListBox->MovableRow(up);
  // A negative row means there is nothing to move. After the move the selection goes with the
  // source: row 2 moved up is chosen again as row 1, moved down as row 3.
  if (row >= 0 && Store_.MoveItem(Store_.SQLQuery, TOrderedList::SourceRows, Rows_.ProfileID(), Rows_.IDs(), row, up))
    Rows_.Load(Rows_.ProfileID(), up ? row - 1 : row + 1);
}

void TSourceTab::SoPgMoveUpBitBtnClick() { MoveSourceRow(true); }

void TSourceTab::SoPgMoveDownBitBtnClick() { MoveSourceRow(false); }

void TSourceTab::SoPgRemoveBitBtnClick() {
  const int row = SoPgListBox->SelectedRow();
  if (row < 0) return;
  // IDs() runs parallel to the list, so the list row finds the key. The store gets both the key
  // and the order number, row + 1.
  const auto rowId = static_cast<int>(StrToInt(Rows_.IDs()[static_cast<std::size_t>(row)]));
  // The row that followed takes its place; none after the last.
  if (Store_.RemoveSource(Rows_.ProfileID(), rowId, row + 1)) Rows_.Load(Rows_.ProfileID(), row);
}

}  // namespace qln
