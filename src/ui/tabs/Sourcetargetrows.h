#pragma once
// The current profile's source/target rows as the Source and Target tabs show them: the
// Source tab lists their sources, the Target tab their targets, a line for each row in the
// same order, and the row chosen in either list is the row chosen in both. The rows' keys
// stand here, parallel to the lists.

#include <QObject>

#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"

namespace qln {

class TSourceTargetRows : public QObject {
  Q_OBJECT

 public:
  TSourceTargetRows(TMainDataModule& store, QObject* parent);

  // Reads profile `profileId`'s rows, which both lists then show, and chooses row `row`:
  // -1 none, and the Target tab shows no row; past the last row none, and the Target tab
  // keeps what it showed. Without a profile, or when the store cannot read them, the lists
  // stay as they are.
  void Load(int profileId, int row);
  // The user chose row `row` in either list (-1: none).
  void Choose(int row);

  // The profile whose rows these are; 0 for none.
  int ProfileID() const { return ProfileID_; }
  // The row chosen last in either list, or by Load; -1 for none.
  int ChosenRow() const { return Chosen_; }
  // The rows' keys in list order.
  const TStringList& IDs() const { return IDs_; }
  int Count() const { return static_cast<int>(IDs_.size()); }
  // The key of the row at `row`, which is one of them.
  TSourceRowId RowAt(int row) const;

 signals:
  // The rows were read: the lists show these lines, no row chosen.
  void Read(const TStringList& sources, const TStringList& targets);
  // Row `row` is chosen in both lists (-1: none).
  void Chosen(int row);

 private:
  TMainDataModule& Store_;
  int ProfileID_ = 0;
  TStringList IDs_;
  int Chosen_ = -1;
};

}  // namespace qln
