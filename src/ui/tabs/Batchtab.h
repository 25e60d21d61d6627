#pragma once
// The Batch tab: the open batch, the current profile, and the batch's profile list. Every
// button acts on the store at once; the store reports its own failures, so a handler that
// gets false changes nothing but the header.
//
// The tab holds the window's editing state, which batch is open and which profile the
// other tabs edit: only its buttons and its loading change them. The frame shows their
// names in its header and loads the tab shown with the profile.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "store/Maindatamoduleunit.h"
#include "ui/Listbox.h"

namespace qln {

class TSelectForm;

class TBatchTab : public QWidget {
  Q_OBJECT

 public:
  // How many batches the recent list keeps.
  static constexpr int RecentBatchLimit = 5;

  // The page, made inside `parent` (the tab control), whose font it takes. Add to List
  // chooses the profile in `picker`.
  TBatchTab(TMainDataModule& store, TSelectForm& picker, QWidget* parent);

  // Loads a batch into the tab, the batch now the most recent; nothing changes when the
  // store cannot read it. With `selectFirst` the first profile of a batch that has one
  // becomes current.
  void OpenBatch(int batchId, bool selectFirst);
  int CurrentBatchID() const { return CurrentBatchID_; }
  int CurrentProfileID() const { return CurrentProfileID_; }

 signals:
  // The open batch or the current profile may have changed, or one of their names: the
  // header shows them again.
  void NamesChanged();
  // The profile list made a profile current: the tab shown shows it.
  void ProfileChosen();

 private:
  // Makes the selected profile of the list current; nothing without a selection.
  void BaPgProfileListBoxClick();
  // Rename, New and Copy of each side follow what the user typed; Add to List follows the
  // batch side.
  void BaPgBatchNameEditChange();
  void BaPgProfileNameEditChange();
  void BaPgBatchRenameBitBtnClick();
  void BaPgBatchNewBitBtnClick();
  void BaPgBatchCopyBitBtnClick();
  void BaPgBatchDeleteBitBtnClick();
  void BaPgBatchExportBitBtnClick();
  void BaPgBatchImportBitBtnClick();
  void BaPgProfileRenameBitBtnClick();
  void BaPgProfileNewBitBtnClick();
  void BaPgProfileCopyBitBtnClick();
  void BaPgProfileDeleteBitBtnClick();
  void BaPgProfileAddBitBtnClick();
  void BaPgProfileUpBitBtnClick();
  void BaPgProfileDownBitBtnClick();
  void BaPgProfileRemoveBitBtnClick();
  void MoveProfile(bool up);
  void SetBatchButtonsEnabled(bool enabled);
  void SetProfileButtonsEnabled(bool enabled);
  // Delete and Export, which need an open batch: on exactly while one is.
  void SetOpenBatchButtonsEnabled(bool enabled);
  // After a profile New or Copy: the new profile is current, in no list position.
  void MakeNewProfileCurrent(int profileId);

  TMainDataModule& Store_;
  TSelectForm& Picker_;
  int CurrentBatchID_ = 0;
  int CurrentProfileID_ = 0;
  TStringList BatchProfileIDs_;  // parallel to BaPgProfileListBox

  QLabel* BaPgBatchStaticText = nullptr;
  QFrame* BaPgBatchHeadPanel = nullptr;
  QLineEdit* BaPgBatchNameEdit = nullptr;
  QPushButton* BaPgBatchRenameBitBtn = nullptr;
  QPushButton* BaPgBatchNewBitBtn = nullptr;
  QPushButton* BaPgBatchCopyBitBtn = nullptr;
  QPushButton* BaPgBatchDeleteBitBtn = nullptr;
  QPushButton* BaPgBatchExportBitBtn = nullptr;
  QPushButton* BaPgBatchImportBitBtn = nullptr;
  QLabel* BaPgProfileStaticText = nullptr;
  QFrame* BaPgProfileHeadPanel = nullptr;
  QLineEdit* BaPgProfileNameEdit = nullptr;
  QPushButton* BaPgProfileRenameBitBtn = nullptr;
  QPushButton* BaPgProfileNewBitBtn = nullptr;
  QPushButton* BaPgProfileCopyBitBtn = nullptr;
  QPushButton* BaPgProfileDeleteBitBtn = nullptr;
  TListBox* BaPgProfileListBox = nullptr;
  QPushButton* BaPgProfileAddBitBtn = nullptr;
  QPushButton* BaPgProfileUpBitBtn = nullptr;
  QPushButton* BaPgProfileDownBitBtn = nullptr;
  QPushButton* BaPgProfileRemoveBitBtn = nullptr;
};

}  // namespace qln
