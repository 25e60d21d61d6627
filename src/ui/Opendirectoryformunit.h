#pragma once
// The directory picker: a volume, a directory of it, and for sources a file-name filter,
// whether the folders below it count too, what the row leaves out (its excludes, and
// whether the tree's ignore files hold) and whether it takes hidden files, and a coding.
// It is made once, on the user's home directory, and keeps its volume, directory and
// every choice from one showing to the next; the caller sets the caption and
// ShowFilterAndCoding before each.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <string>
#include <vector>

namespace qln {

class TOpenDirectoryForm : public QDialog {
  Q_OBJECT

 public:
  explicit TOpenDirectoryForm(QWidget* parent = nullptr);

  // Whether the filter, the subfolders choice, the tree rules and the coding are shown at
  // the next showing.
  bool ShowFilterAndCoding = true;

  // The directory chosen in the tree (the volume's root when none is).
  QString Directory() const;
  // The excludes the edit holds.
  std::vector<std::string> Excludes() const;
  // Shows the volume that holds `path` and makes `path` the chosen directory; nothing
  // changes when there is no such directory.
  void SetDirectory(const QString& path);

  QComboBox* DriveComboBox = nullptr;
  // The chosen directory as a path to type or paste; Enter goes to the one typed.
  QLineEdit* PathEdit = nullptr;
  QTreeView* DirectoryOutline = nullptr;
  QLabel* FilterStaticText = nullptr;
  QLineEdit* FilterEdit = nullptr;
  QCheckBox* SubfoldersCheckBox = nullptr;
  // The excludes as one list, wildcards separated by ";" as in the filter.
  QLabel* ExcludeStaticText = nullptr;
  QLineEdit* ExcludeEdit = nullptr;
  QCheckBox* IgnoreFilesCheckBox = nullptr;
  QCheckBox* HiddenCheckBox = nullptr;
  QLabel* CodingStaticText = nullptr;
  QComboBox* CodingComboBox = nullptr;
  QPushButton* OkBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillDrives();
  // Shows the volume at `index` of the chooser, its root chosen.
  void DriveComboBoxChange(int index);
  QString VolumeRoot() const;
  // The path field's directory, if there is one, becomes the chosen directory.
  void PathEditEnter();
  // The chosen directory in the middle of the tree, once the tree holds it.
  void ScrollToChosen();

  QFileSystemModel* Model_ = nullptr;
  class TVolumeFilter;
  TVolumeFilter* Volume_ = nullptr;
};

}  // namespace qln
