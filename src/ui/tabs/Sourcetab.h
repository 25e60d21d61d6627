#pragma once
// The Source tab: the current profile's sources, files or directories with a filter. The
// rows are stored at once; the Target tab shows the same rows.

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "ui/Listbox.h"

namespace qln {

class TPathPickers;
class TSourceTargetRows;

class TSourceTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes. It lists the
  // sources of `rows` and chooses new ones with `pickers`.
  TSourceTab(TMainDataModule& store, TSourceTargetRows& rows, TPathPickers& pickers, QWidget* parent);

  // Shows profile `profileId`'s rows, the row chosen in the list still chosen.
  void Load(int profileId);
  // Files and folders dropped on the window become rows of the current profile, as Add File
  // and Add Directory make them with the default coding (a folder's filter "*"), in the
  // order given; paths that are neither are passed over.
  void AddDropped(const QStringList& paths);

 private:
  void SoPgListBoxClick();
  void SoPgAddDirBitBtnClick();
  void SoPgAddFileBitBtnClick();
  void SoPgMoveUpBitBtnClick();
  void SoPgMoveDownBitBtnClick();
  void SoPgRemoveBitBtnClick();
  // Adds `rows` before the selected one (at the end without a selection) and shows them;
  // a row whose source (and filter) the profile has already is refused, the user told
  // which, and the others are added.
  void AddSourceRows(const std::vector<TSourceTarget>& rows);
  // The rows of `rows` whose sources the profile does not have yet, each once; `there`
  // gets the others' sources, as the refusal names them.
  std::vector<TSourceTarget> NewSources(const std::vector<TSourceTarget>& rows, QStringList& there) const;
  void MoveSourceRow(bool up);

  TMainDataModule& Store_;
  TSourceTargetRows& Rows_;
  TPathPickers& Pickers_;

  TListBox* SoPgListBox = nullptr;
  QPushButton* SoPgAddDirBitBtn = nullptr;
  QPushButton* SoPgAddFileBitBtn = nullptr;
  QPushButton* SoPgMoveUpBitBtn = nullptr;
  QPushButton* SoPgMoveDownBitBtn = nullptr;
  QPushButton* SoPgRemoveBitBtn = nullptr;
};

}  // namespace qln
