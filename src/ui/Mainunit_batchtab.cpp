// The Batch tab: the open batch, the current profile, and the batch's profile list.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildBatchTab(QWidget* page) {
  BaPgBatchNameEdit = Named(new QLineEdit(page), "BaPgBatchNameEdit", "Batch name");
  BaPgBatchRenameBitBtn = Named(new QPushButton("Rename", page), "BaPgBatchRenameBitBtn", "Rename batch");
  BaPgBatchNewBitBtn = Named(new QPushButton("New", page), "BaPgBatchNewBitBtn", "New batch");
  BaPgBatchCopyBitBtn = Named(new QPushButton("Copy", page), "BaPgBatchCopyBitBtn", "Copy batch");
  BaPgProfileNameEdit = Named(new QLineEdit(page), "BaPgProfileNameEdit", "Profile name");
  BaPgProfileRenameBitBtn = Named(new QPushButton("Rename", page), "BaPgProfileRenameBitBtn", "Rename profile");
  BaPgProfileNewBitBtn = Named(new QPushButton("New", page), "BaPgProfileNewBitBtn", "New profile");
  BaPgProfileCopyBitBtn = Named(new QPushButton("Copy", page), "BaPgProfileCopyBitBtn", "Copy profile");
  BaPgProfileListBox = Named(new QListWidget(page), "BaPgProfileListBox", "Profiles of the batch");
  BaPgProfileAddBitBtn = Named(new QPushButton("Add to List", page), "BaPgProfileAddBitBtn", "Add to List");
  BaPgProfileUpBitBtn = Named(new QPushButton("Move Up", page), "BaPgProfileUpBitBtn", "Move profile up");
  BaPgProfileDownBitBtn = Named(new QPushButton("Move Down", page), "BaPgProfileDownBitBtn", "Move profile down");
  BaPgProfileRemoveBitBtn =
      Named(new QPushButton("Remove", page), "BaPgProfileRemoveBitBtn", "Remove profile from the batch");
}

void TMainForm::BaPgProfileListBoxClick() {
  const int row = BaPgProfileListBox->currentRow();
  if (row < 0 || row >= BaPgProfileListBox->count()) return;
  BaPgProfileNameEdit->setText(BaPgProfileListBox->item(row)->text());
  for (QPushButton* button : {BaPgProfileRenameBitBtn, BaPgProfileNewBitBtn, BaPgProfileCopyBitBtn})
    button->setEnabled(false);
  CurrentProfileID = static_cast<int>(StrToInt(BatchProfileIDs[static_cast<std::size_t>(row)]));
  RefreshHeader();
  ReloadVisibleTab();
}

}  // namespace qln
