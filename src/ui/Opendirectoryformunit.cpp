/*
 * Builds a fixed-size dialog that picks a directory, with a volume chooser, a path field and a
 * tree kept in step. A file system model feeds a filtering proxy and the tree shows the proxy, so
 * indexes are mapped on their way between model and tree. The tree's current index is the one
 * record of the choice: Directory reads it, and the path field is rewritten when it changes. A
 * typed path goes through SetDirectory, which picks the volume first, so that DriveComboBoxChange
 * has re-rooted the tree before the path is looked up there.
 */
#include "ui/Opendirectoryformunit.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <algorithm>

#include "platform/Namefilter.h"
#include "store/Settingsrules.h"
#include "ui/Charfilter.h"
#include "ui/Codingnames.h"
#include "ui/Controlnames.h"

namespace qln {

// Shows one volume as a tree with its root as the only top item: of the directories beside
// the root (in its parent directory) only the root itself is let through.
class TOpenDirectoryForm::TVolumeFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // Both values are set before the filter runs again, since filterAcceptsRow compares rows with
  // them.
  void SetRoot(const QString& root, const QModelIndex& rootParent) {
    Root_ = root;
    RootParent_ = rootParent;
    invalidateFilter();
  }

 protected:
  // Only rows directly under RootParent_ are tested. With the root /mnt/usb, the row usb in /mnt
  // stays and its neighbour disk goes, while rows of any other parent pass.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (parent != RootParent_) return true;
    const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
    return model->filePath(model->index(row, 0, parent)) == Root_;
  }

 private:
  QString Root_;
  // Persistent, because the model adds rows as it reads folders, and a plain index is good only
  // until the model changes.
  QPersistentModelIndex RootParent_;
};

namespace {

QFont FontOfPixels(const QWidget* widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  return font;
}

// The roots of the mounted volumes that can be read, "/" first, the others by name.
QStringList MountedRoots() {
  QStringList roots;
  // A root mounted more than once is listed once; "/" is left out here and put in after the sort.
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && volume.rootPath() != "/" && !roots.contains(volume.rootPath()))
      roots << volume.rootPath();
  std::sort(roots.begin(), roots.end());
  // Position 0 is therefore "/", which SetDirectory counts on as the volume that holds any path.
  roots.prepend("/");
  return roots;
}

}  // namespace

TOpenDirectoryForm::TOpenDirectoryForm(QWidget* parent) : QDialog(parent) {
  setObjectName("OpenDirectoryForm");
  setWindowTitle("Open Directory");
  setFixedSize(544, 586);
  setFont(FontOfPixels(this, 11));

  DriveComboBox = Named(new QComboBox(this), "DriveComboBox", "Volume");
  DriveComboBox->setFont(FontOfPixels(this, 13));
  DriveComboBox->setGeometry(8, 8, 528, 24);
  PathEdit = Named(new QLineEdit(this), "PathEdit", "Folder", "Folder: type or paste a path, Enter goes there");
  PathEdit->setFont(FontOfPixels(this, 13));
  PathEdit->setGeometry(8, 38, 528, 24);
  // The form sees the field's key presses before the field does, so eventFilter can take Enter.
  PathEdit->installEventFilter(this);

  Model_ = new QFileSystemModel(this);
  Model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The model reads no folders until it is given a root path.
  Model_->setRootPath("/");
  Volume_ = new TVolumeFilter(this);
  Volume_->setSourceModel(Model_);
  // Sorts by name; the proxy also puts rows that are read later in their sorted place.
  Volume_->sort(0);
  DirectoryOutline = Named(new QTreeView(this), "DirectoryOutline", "Directory");
  DirectoryOutline->setFont(FontOfPixels(this, 13));
  DirectoryOutline->setGeometry(8, 68, 528, 353);
  // Setting the model gives the tree a new selection model, so this comes before the connections
  // to it below.
  DirectoryOutline->setModel(Volume_);
  DirectoryOutline->setHeaderHidden(true);
  for (int column = 1; column < Model_->columnCount(); ++column) DirectoryOutline->hideColumn(column);
  DirectoryOutline->setUniformRowHeights(true);
  // The directory chosen is always the one highlighted: a Ctrl + click would clear the
  // highlight and leave the directory chosen all the same, so it is highlighted again.
  connect(DirectoryOutline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Selecting again emits this signal once more, but by then the current row is selected and the
    // chain ends.
    const QModelIndex current = DirectoryOutline->currentIndex();
    if (current.isValid() && !DirectoryOutline->selectionModel()->isSelected(current))
      DirectoryOutline->selectionModel()->select(current, QItemSelectionModel::Select);
  });
  // The field says which directory is chosen; the tree reads its folders in the background,
  // and the chosen one comes into view once its place is known.
  connect(DirectoryOutline->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { PathEdit->setText(Directory()); });
  connect(Model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    // Folders read above the chosen one push it down; those the user opens elsewhere do not.
    const QString above = loaded.endsWith('/') ? loaded : loaded + "/";
    // The closing slash keeps the match to whole names: "/home/" begins "/home/ann" but not
    // "/homework". Reading the chosen folder itself does not scroll, as its own path lacks that
    // slash.
    if (Directory().startsWith(above))
      DirectoryOutline->scrollTo(DirectoryOutline->currentIndex(), QAbstractItemView::EnsureVisible);
  });
  // Works on the model beneath the filter, so it can complete paths outside the volume shown.
  auto* completer = new QCompleter(Model_, this);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  PathEdit->setCompleter(completer);

  // The labels in the form's font, as every other label of the program.
  FilterStaticText = Named(new QLabel("Filter", this), "FilterStaticText", "Filter");
  FilterStaticText->setGeometry(8, 427, 76, 28);
  FilterEdit = Named(new QLineEdit("*.html", this), "FilterEdit", "Filter");
  FilterEdit->setFont(FontOfPixels(this, 19));
  FilterEdit->setGeometry(92, 427, 260, 28);
  new TCharFilter(FilterEdit, RefusedInFilters);
  FilterStaticText->setBuddy(FilterEdit);
  SubfoldersCheckBox = Named(new QCheckBox("Include subfolders", this), "SubfoldersCheckBox", "Include subfolders");
  SubfoldersCheckBox->setFont(FontOfPixels(this, 15));
  SubfoldersCheckBox->setGeometry(360, 427, 176, 28);

  ExcludeStaticText = Named(new QLabel("Exclude", this), "ExcludeStaticText", "Exclude");
  ExcludeStaticText->setGeometry(8, 459, 76, 28);
  ExcludeEdit = Named(new QLineEdit(this), "ExcludeEdit", "Exclude",
                      "Exclude: wildcards separated by \";\"; \"name/\" leaves out folders of that name, "
                      "one with another \"/\" a path below the directory, others file names");
  ExcludeEdit->setFont(FontOfPixels(this, 19));
  ExcludeEdit->setGeometry(92, 459, 444, 28);
  ExcludeEdit->setPlaceholderText("node_modules/; *.min.js");
  ExcludeStaticText->setBuddy(ExcludeEdit);
  // New rows honour ignore files unless the user says otherwise.
  IgnoreFilesCheckBox = Named(new QCheckBox("Use .gitignore and .ignore", this), "IgnoreFilesCheckBox", "Ignore files",
                              "Ignore files: leave out what the tree's .gitignore and .ignore files say, as git does");
  IgnoreFilesCheckBox->setFont(FontOfPixels(this, 15));
  IgnoreFilesCheckBox->setGeometry(92, 491, 288, 28);
  IgnoreFilesCheckBox->setChecked(true);
  HiddenCheckBox = Named(new QCheckBox("Hidden files", this), "HiddenCheckBox", "Hidden files",
                         "Hidden files: take files and folders whose names begin with \".\" too (never .git)");
  HiddenCheckBox->setFont(FontOfPixels(this, 15));
  HiddenCheckBox->setGeometry(388, 491, 148, 28);

  CodingStaticText = Named(new QLabel("Coding", this), "CodingStaticText", "Coding");
  CodingStaticText->setGeometry(8, 523, 76, 28);
  CodingComboBox = Named(new QComboBox(this), "CodingComboBox", "Coding");
  CodingComboBox->setFont(FontOfPixels(this, 19));
  CodingComboBox->setGeometry(92, 523, 444, 28);
  CodingComboBox->addItems(CodingNames());
  // DefaultCoding is used as a position, so it must agree with the order of CodingNames.
  CodingComboBox->setCurrentIndex(DefaultCoding);
  CodingStaticText->setBuddy(CodingComboBox);

  OkBitBtn = Named(new QPushButton("OK", this), "OkBitBtn", "OK");
  OkBitBtn->setGeometry(380, 555, 75, 25);
  OkBitBtn->setDefault(true);
  CancelBitBtn = Named(new QPushButton("Cancel", this), "CancelBitBtn", "Cancel");
  CancelBitBtn->setGeometry(461, 555, 75, 25);
  connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

  FillDrives();
  connect(DriveComboBox, &QComboBox::currentIndexChanged, this, &TOpenDirectoryForm::DriveComboBoxChange);
  // Called by hand: the list was filled before the signal was connected, and SetDirectory below
  // changes no index when the home directory is on the first volume.
  DriveComboBoxChange(0);
  // Where the user's own files are, not at the root of the system.
  SetDirectory(QDir::homePath());
}

void TOpenDirectoryForm::FillDrives() {
  // The root is kept as item data too, where VolumeRoot and SetDirectory read it.
  for (const QString& root : MountedRoots()) DriveComboBox->addItem(root, root);
}

QString TOpenDirectoryForm::VolumeRoot() const { return DriveComboBox->currentData().toString(); }

void TOpenDirectoryForm::DriveComboBoxChange(int index) {
  // A combo box gives -1 when it has no current item.
  if (index < 0) return;
  const QString root = VolumeRoot();
  const QModelIndex rootIndex = Model_->index(root);
  // The filter is moved before the root is mapped: going from /mnt/usb to /mnt/disk, the old
  // filter would still hide disk and its index would map to an invalid one.
  Volume_->SetRoot(root, rootIndex.parent());
  // The tree hangs from the root's parent, so that the root itself is a row that can be chosen.
  DirectoryOutline->setRootIndex(Volume_->mapFromSource(rootIndex.parent()));
  const QModelIndex shown = Volume_->mapFromSource(rootIndex);
  // This also writes the root into the path field, through currentChanged.
  DirectoryOutline->setCurrentIndex(shown);
  DirectoryOutline->expand(shown);
}

QString TOpenDirectoryForm::Directory() const {
  const QModelIndex current = Volume_->mapToSource(DirectoryOutline->currentIndex());
  return current.isValid() ? Model_->filePath(current) : VolumeRoot();
}

std::vector<std::string> TOpenDirectoryForm::Excludes() const {
  return TNameFilter::Split(ExcludeEdit->text().toStdString());
}

void TOpenDirectoryForm::SetDirectory(const QString& path) {
  // Drops a trailing slash and resolves "..", so "/home/ann/../bob/" becomes "/home/bob" and can
  // be compared with the roots below.
  const QString directory = QDir::cleanPath(path);
  if (!QFileInfo(directory).isDir()) return;
  // The longest root that holds the path wins. With "/", "/mnt" and "/mnt/usb", the path
  // /mnt/usb/x moves from 0 to 1 to 2, while /mnt/usb2 stays at 1 because of the added slash.
  int volume = 0;
  for (int i = 1; i < DriveComboBox->count(); ++i) {
    const QString root = DriveComboBox->itemData(i).toString();
    const bool holds = directory == root || directory.startsWith(root + "/");
    if (holds && root.size() > DriveComboBox->itemData(volume).toString().size()) volume = i;
  }
  // A change of volume runs DriveComboBoxChange before this call returns, so the next line maps
  // through the new filter.
  DriveComboBox->setCurrentIndex(volume);
  const QModelIndex shown = Volume_->mapFromSource(Model_->index(directory));
  if (!shown.isValid()) return;
  DirectoryOutline->setCurrentIndex(shown);
  ScrollToChosen();
}

void TOpenDirectoryForm::ScrollToChosen() {
  // The tree's scrollTo also opens the closed folders above the row.
  DirectoryOutline->scrollTo(DirectoryOutline->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TOpenDirectoryForm::PathEditEnter() {
  const QString typed = QDir::cleanPath(PathEdit->text().trimmed());
  // A relative path is refused, as it would be looked up from the program's working directory.
  // After the beep the typed text and the choice stay as they were.
  if (QDir::isAbsolutePath(typed) && QFileInfo(typed).isDir())
    SetDirectory(typed);
  else
    QApplication::beep();
}

bool TOpenDirectoryForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the path field goes to the folder typed; it does not close the dialog.
  if (watched == PathEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PathEditEnter();
      // The press ends here; passed on, it would reach the dialog and press the default OK button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TOpenDirectoryForm::showEvent(QShowEvent* event) {
  // Set at each showing, since the caller may change the flag in between. Hidden controls keep
  // their values.
  for (QWidget* control : {static_cast<QWidget*>(FilterStaticText), static_cast<QWidget*>(FilterEdit),
                           static_cast<QWidget*>(SubfoldersCheckBox), static_cast<QWidget*>(ExcludeStaticText),
                           static_cast<QWidget*>(ExcludeEdit), static_cast<QWidget*>(IgnoreFilesCheckBox),
                           static_cast<QWidget*>(HiddenCheckBox), static_cast<QWidget*>(CodingStaticText),
                           static_cast<QWidget*>(CodingComboBox)})
    control->setVisible(ShowFilterAndCoding);
  QDialog::showEvent(event);
  ScrollToChosen();
  DirectoryOutline->setFocus();
}

}  // namespace qln
