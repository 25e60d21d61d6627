#pragma once
// The Source tab: the current profile's sources, files or directories with a filter. The
// rows are stored at once; the Target tab shows the same rows.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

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

 private:
  void SoPgListBoxClick();
  void SoPgAddDirBitBtnClick();
  void SoPgAddFileBitBtnClick();
  void SoPgMoveUpBitBtnClick();
  void SoPgMoveDownBitBtnClick();
  void SoPgRemoveBitBtnClick();
  // Adds a row of the kind `kind` (as SATisDir says) before the selected one (at the end
  // without a selection) and shows it.
  void AddSourceRow(std::int32_t kind, const std::string& source, const std::string& filter, int coding,
                    const std::string& target);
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
