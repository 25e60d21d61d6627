// The catalogue: the lists of batches and profiles, the recent batches, the profiles of a
// batch in their order, and creating, renaming, copying and deleting batches and profiles.

#include <stdexcept>

#include "store/Maindatamoduleunit.h"

namespace qln {

// Batches and profiles are both an id and a name in a table of their own.
struct TNamedKind {
  std::string Table;
  std::string IdColumn;
  std::string NameColumn;
  std::string ExistsMessage;
  std::string CreateStatus;
  std::string RenameStatus;
};

namespace {

const TNamedKind& BatchKind() {
  static const TNamedKind kind{"batchtypes",       "BTID", "BTname", "Batch name already exist.", " Create Batch ...",
                               " Rename Batch ..."};
  return kind;
}

const TNamedKind& ProfileKind() {
  static const TNamedKind kind{
      "profiletypes", "PTID", "PTname", "Profile name already exist.", " Create Profile ...", " Rename Profile ..."};
  return kind;
}

const TNamedKind& KindOf(TCatalogueKind kind) { return kind == TCatalogueKind::Batches ? BatchKind() : ProfileKind(); }

// Where the items of an ordered list are kept: their table, the column that orders them
// and the one that holds their owner, the column an item is known by in the list, and
// the row key that picks the exact row where one item may stand twice (a profile in a
// batch); empty where it cannot.
struct TOrderedTable {
  const char* Table;
  const char* OrderColumn;
  const char* OwnerColumn;
  const char* KeyColumn;
  const char* RowIdColumn;
};

const TOrderedTable& TableOf(TOrderedList list) {
  static constexpr TOrderedTable members{"batches", "BATorder", "BATbatchID", "BATprofileID", "BATID"};
  static constexpr TOrderedTable rows{"sourcetargets", "SATorder", "SATprofileID", "SATID", ""};
  return list == TOrderedList::BatchMembers ? members : rows;
}

constexpr const char* DeleteMembers = "DELETE FROM batches WHERE (BATbatchID = :batch)";

// Every row that holds a profile's settings, those that refer to others first.
constexpr const char* DeleteProfileRows[] = {
    "DELETE FROM actions WHERE (ACTprofileID = :profile)", "DELETE FROM selections WHERE (SELprofileID = :profile)",
    "DELETE FROM ranges WHERE (RNGprofileID = :profile)", "DELETE FROM triggers WHERE (TRGprofileID = :profile)",
    "DELETE FROM sourcetargets WHERE (SATprofileID = :profile)"};

}  // namespace

bool TMainDataModule::ReadList(TSqlQuery& query, TCatalogueKind kind, TStringList& ids, TStringList& names) {
  return RunFrame(" List reading ...", true, [&] {
    const TNamedKind& named = KindOf(kind);
    ReadIdsAndNames(query,
                    "SELECT " + named.IdColumn + ", " + named.NameColumn + " FROM " + named.Table + "  ORDER BY " +
                        named.NameColumn + " COLLATE NOCASE ",
                    {}, ids, names);
    return true;
  });
}

void TMainDataModule::ReadRecentBatches(TSqlQuery& query, TStringList& ids, TStringList& names, int count) {
  RunFrame(" List reading ...", true, [&] {
    ReadIdsAndNames(query,
                    "SELECT BTID, BTname, RBorder FROM batchtypes JOIN recentbat ON (BTID = RBbatchID) "
                    "ORDER BY RBorder LIMIT :n",
                    {{":n", count}}, ids, names);
    return true;
  });
}

void TMainDataModule::UpdateRecentBatches(TSqlQuery& query, int batchId, int count) {
  RunFrame(" Create list ...", true, [&] {
    const TSqlParams batch{{":batch", batchId}, {":n", count}};
    int rank = 0;
    if (ReadRow(query, "SELECT RBorder FROM recentbat WHERE (RBbatchID = :batch) ORDER BY RBorder LIMIT :n", batch,
                {&rank})) {
      ExecuteStatement("UPDATE recentbat SET RBorder = RBorder + 1 WHERE (RBorder < :r)", {{":r", rank}});
      ExecuteStatement("UPDATE recentbat SET RBorder = 1 WHERE ( RBbatchID = :batch)", batch);
    } else {
      ExecuteStatement("UPDATE recentbat SET RBorder = RBorder + 1");
      ExecuteStatement("INSERT INTO recentbat ( RBbatchID, RBorder) VALUES ( :batch, 1)", batch);
    }
    ExecuteStatement("DELETE FROM recentbat WHERE (RBorder > :n)", batch);
    return true;
  });
}

bool TMainDataModule::MoveItem(TSqlQuery& query, TOrderedList list, int ownerId, const TStringList& ids, int index,
                               bool up) {
  const int lower = up ? index : index + 1;
  const int upper = up ? index - 1 : index;
  auto inList = [&](int position) { return position >= 0 && position < static_cast<int>(ids.size()); };
  if (!inList(lower) || !inList(upper)) return false;
  return RunFrame(" Move item ...", true, [&] {
    const TOrderedTable& t = TableOf(list);
    const std::string orderColumn = t.OrderColumn, rowIdColumn = t.RowIdColumn;
    // The item is found by its key within its owner; where one key may stand twice (a
    // profile in a batch), its position and then its row id pick the exact row.
    const std::string item = " WHERE (" + std::string(t.KeyColumn) + " = :key) AND (" + t.OwnerColumn + " = :owner) ";
    const std::string select = "SELECT " + orderColumn + ", " + (rowIdColumn.empty() ? orderColumn : rowIdColumn) +
                               " FROM " + t.Table + item +
                               (rowIdColumn.empty() ? "" : "AND (" + orderColumn + " = :position) ");
    const std::string update = "UPDATE " + std::string(t.Table) + " SET " + orderColumn + " = :order" + item +
                               (rowIdColumn.empty() ? "" : "AND (" + rowIdColumn + " = :row) ");
    struct TItem {
      std::int64_t Key = 0;
      int Order = 0;
      int Row = 0;
    };
    auto read = [&](int position, TItem& found) {
      found.Key = StrToInt(ids[position]);
      return ReadRow(query, select, {{":key", found.Key}, {":owner", ownerId}, {":position", position + 1}},
                     {&found.Order, &found.Row});
    };
    TItem low, high;
    if (!read(lower, low) || !read(upper, high)) return true;
    auto write = [&](const TItem& target, int order) {
      ExecuteStatement(update, {{":key", target.Key}, {":owner", ownerId}, {":row", target.Row}, {":order", order}});
    };
    write(low, high.Order);
    write(high, low.Order);
    return true;
  });
}

bool TMainDataModule::ReadName(const TNamedKind& kind, TSqlQuery& query, int id, std::string& name) {
  return ReadRow(query, "SELECT " + kind.NameColumn + " FROM " + kind.Table + " WHERE (" + kind.IdColumn + " = :id)",
                 {{":id", id}}, {&name});
}

bool TMainDataModule::ReadBatchProfiles(TSqlQuery& query, int batchId, std::string& batchName, TStringList& ids,
                                        TStringList& names) {
  return RunFrame(" Profile List reading ...", true, [&] {
    ReadIdsAndNames(query,
                    "SELECT BTname, PTID, PTname, BATorder FROM batchtypes JOIN profiletypes JOIN batches "
                    "ON (BTID = BATbatchID) AND (PTID = BATprofileID) AND (BATbatchID = :batch) ORDER BY BATorder",
                    {{":batch", batchId}}, ids, names, 1, 2);
    return ReadName(BatchKind(), query, batchId, batchName);
  });
}

void TMainDataModule::GetBatchProfileNames(TSqlQuery& query, int batchId, int profileId, std::string& text) {
  text = "- : -";
  RunFrame(" Get Batch and Profile names ...", true, [&] {
    std::string name;
    if (batchId == 0)
      text = "<> : ";
    else if (ReadName(BatchKind(), query, batchId, name))
      text = name + " : ";
    if (profileId == 0)
      text += "<>";
    else if (ReadName(ProfileKind(), query, profileId, name))
      text += name;
    return true;
  });
}

int TMainDataModule::InsertNamed(const TNamedKind& kind, TSqlQuery& query, const std::string& name) {
  ExecuteStatement("INSERT INTO " + kind.Table + " (" + kind.NameColumn + ") VALUES (:name)", {{":name", name}});
  return LastInsertId(query);
}

bool TMainDataModule::CreateNamed(const TNamedKind& kind, TSqlQuery& query, int& newId, const std::string& name) {
  return RunFrame(kind.CreateStatus, true, [&] {
    if (ReadRow(query, "SELECT " + kind.IdColumn + " FROM " + kind.Table + " WHERE (" + kind.NameColumn + " = :name)",
                {{":name", name}}, {})) {
      Callbacks.Error(kind.ExistsMessage);
      return false;
    }
    newId = InsertNamed(kind, query, name);
    return true;
  });
}

bool TMainDataModule::RenameNamed(const TNamedKind& kind, int id, const std::string& name) {
  return RunStatements(kind.RenameStatus, {{"UPDATE " + kind.Table + " SET " + kind.NameColumn + " = :name WHERE (" +
                                                kind.IdColumn + " = :id)",
                                            {{":name", name}, {":id", id}}}});
}

TMainDataModule::TConfirm TMainDataModule::ConfirmNamed(const TNamedKind& kind, TSqlQuery& query, int id,
                                                        const std::string& question) {
  std::string name;
  if (!ReadName(kind, query, id, name)) return TConfirm::None;
  return Callbacks.Ask(question + name + "'") ? TConfirm::Yes : TConfirm::No;
}

bool TMainDataModule::RenameBatch(int batchId, const std::string& name) {
  return RenameNamed(BatchKind(), batchId, name);
}

bool TMainDataModule::CreateBatch(TSqlQuery& query, int& newBatchId, const std::string& name) {
  return CreateNamed(BatchKind(), query, newBatchId, name);
}

bool TMainDataModule::CopyBatch(TSqlQuery& query, int& batchId, const std::string& name) {
  return RunFrame(" Copy Batch ...", true, [&] {
    const int newId = InsertNamed(BatchKind(), query, name);
    ExecuteStatement(
        "INSERT INTO batches (BATbatchID, BATprofileID, BATorder) SELECT :new, BATprofileID, BATorder FROM batches "
        "WHERE ( BATbatchID = :copied)",
        {{":new", newId}, {":copied", batchId}});
    batchId = newId;
    return true;
  });
}

bool TMainDataModule::DeleteBatch(TSqlQuery& query, int batchId) {
  return RunFrame(" Deleting Batch ...", true, [&] {
    // A batch that is not there is not asked about; its leftover rows go all the same.
    if (ConfirmNamed(BatchKind(), query, batchId, "Do you want really delete Batch?\nBatch: '") == TConfirm::No)
      return false;
    for (const char* sql : {"DELETE FROM recentbat WHERE (RBbatchID = :batch)", DeleteMembers,
                            "DELETE FROM batchtypes WHERE (BTID = :batch)"})
      ExecuteStatement(sql, {{":batch", batchId}});
    return true;
  });
}

bool TMainDataModule::RenameProfile(int profileId, const std::string& name) {
  return RenameNamed(ProfileKind(), profileId, name);
}

bool TMainDataModule::CreateProfile(TSqlQuery& query, int& newProfileId, const std::string& name) {
  return CreateNamed(ProfileKind(), query, newProfileId, name);
}

bool TMainDataModule::CopyProfile(TSqlQuery& query, int& profileId, const std::string& name) {
  return RunFrame(" Copy Profile ...", true, [&] {
    const int newId = InsertNamed(ProfileKind(), query, name);
    const TSqlParams profiles{{":new", newId}, {":copied", profileId}};
    // The coding is not carried: the copy's rows are UTF-8.
    ExecuteStatement(
        "INSERT INTO sourcetargets (SATprofileID, SATisDir, SATsource, SATfilter, SATsame, SATtarget, SATaddPre, "
        "SATpreName, SATaddPost, SATpostName, SATorder) SELECT :new, SATisDir, SATsource, SATfilter, SATsame, "
        "SATtarget, SATaddPre, SATpreName, SATaddPost, SATpostName, SATorder FROM sourcetargets "
        "WHERE ( SATprofileID = :copied)",
        profiles);
    CopySourceRules(query, newId, profileId);
    const int copiedTriggers = ExecuteStatement(
        "INSERT INTO triggers (TRGprofileID, TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, "
        "TRGlengthMode) SELECT :new, TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, "
        "TRGlengthMode FROM triggers WHERE ( TRGprofileID = :copied) ORDER BY TRGID",
        profiles);
    // The trigger use flags are not carried: the copy's triggers start switched off.
    if (copiedTriggers != 0 &&
        ExecuteStatement(
            "INSERT INTO ranges (RNGprofileID, RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGtaID, "
            "RNGtaFrom, RNGtaInRange, RNGtbID, RNGtbMode, RNGtrgLines, RNGtcID, RNGtcInRange, RNGtdID, RNGtdMode, "
            "RNGmulti) SELECT :new, RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGtaID, RNGtaFrom, "
            "RNGtaInRange, RNGtbID, RNGtbMode, RNGtrgLines, RNGtcID, RNGtcInRange, RNGtdID, RNGtdMode, RNGmulti "
            "FROM ranges WHERE ( RNGprofileID = :copied)",
            profiles) != 0) {
      // The copied range still refers to the original's triggers. The copy's range takes
      // the copy's own four, in identifier order as everywhere else, and a copy of an
      // incomplete set is completed, so that no trigger of another profile is ever
      // referred to (and later changed) through the copy.
      const std::vector<int> triggers = CompleteTriggers(query, newId);
      ExecuteStatement(
          "UPDATE ranges SET RNGtaID = :a, RNGtbID = :b, RNGtcID = :c, RNGtdID = :d WHERE (RNGprofileID = :new)",
          {{":a", triggers[0]}, {":b", triggers[1]}, {":c", triggers[2]}, {":d", triggers[3]}, {":new", newId}});
    }
    if (copiedTriggers != 0) CopyTriggerPatternRows(profileId, newId);
    // Selection and action start at their defaults, not as the original's.
    ExecuteStatement(
        "INSERT INTO selections (SELprofileID) SELECT :new FROM selections WHERE ( SELprofileID = :copied)", profiles);
    ExecuteStatement("INSERT INTO actions (ACTprofileID) SELECT :new FROM actions WHERE ( ACTprofileID = :copied)",
                     profiles);
    profileId = newId;
    return true;
  });
}

bool TMainDataModule::DeleteProfile(TSqlQuery& query, int currentBatchId, int profileId) {
  return RunFrame(" Deleting Profile ...", true, [&] {
    const TSqlParams ids{{":currentBatch", currentBatchId}, {":profile", profileId}};
    std::string name;
    if (ReadRow(query,
                "SELECT PTname FROM batches, profiletypes ON (BATprofileID = PTID) AND (BATbatchID != :currentBatch) "
                "AND (BATprofileID = :profile)",
                ids, {&name})) {
      Callbacks.Warning("I can not delete profile.\nProfile: '" + name + "'\nIt already exists in other Batches.");
      return false;
    }
    switch (ConfirmNamed(ProfileKind(), query, profileId, "Do you want really delete Profile?\nProfile: '")) {
      case TConfirm::None:
        return true;
      case TConfirm::No:
        return false;
      case TConfirm::Yes:
        break;
    }
    // Rows that refer to the profile go before the profile itself.
    DeleteSourceRules(query, profileId);
    for (const char* sql : DeleteProfileRows) ExecuteStatement(sql, ids);
    ForgetPatternRows(profileId);
    for (const char* sql :
         {"DELETE FROM batches WHERE (BATprofileID = :profile)", "DELETE FROM profiletypes WHERE (PTID = :profile)"})
      ExecuteStatement(sql, ids);
    // Close the gaps the profile left in the current batch (it may have stood there twice):
    // its members are numbered 1, 2, ... in their order, in one statement, so that a batch
    // of thousands is one write and not one for each member.
    ExecuteStatement("UPDATE batches SET BATorder = numbered.k FROM (SELECT BATID AS id, ROW_NUMBER() OVER "
                     "(ORDER BY BATorder, BATID) AS k FROM batches WHERE (BATbatchID = :currentBatch)) AS numbered "
                     "WHERE (BATID = numbered.id) AND (BATorder IS NOT numbered.k)",
                     ids);
    return true;
  });
}

bool TMainDataModule::ClearBatchMembers(int batchId) {
  return RunStatements(" Clear Batch ...", {{DeleteMembers, {{":batch", batchId}}}});
}

bool TMainDataModule::ClearProfileSettings(int profileId) {
  return RunFrame(" Clear Profile ...", true, [&] {
    DeleteSourceRules(SQLQuery, profileId);
    for (const char* sql : DeleteProfileRows) ExecuteStatement(sql, {{":profile", profileId}});
    ForgetPatternRows(profileId);
    return true;
  });
}

bool TMainDataModule::AddProfileToBatch(int batchId, int profileId, int position) {
  const TSqlParams member{{":batch", batchId}, {":profile", profileId}, {":position", position}};
  return RunStatements(
      " Add Profile ...",
      {{"UPDATE batches SET BATorder = BATorder + 1 WHERE (BATbatchID = :batch) AND "
        "(BATorder >= :position)",
        member},
       {"INSERT INTO batches (BATbatchID, BATprofileID, BATorder) VALUES (:batch, :profile, :position)", member}});
}

bool TMainDataModule::RemoveProfileFromBatch(int batchId, int profileId, int position) {
  return RemoveAndClose(" Remove Profile ...",
                        {"DELETE FROM batches WHERE (BATbatchID = :batch) AND (BATprofileID = :profile) AND "
                         "(BATorder = :position)",
                         "UPDATE batches SET BATorder = BATorder - 1 WHERE (BATbatchID = :batch) AND "
                         "(BATorder > :position)"},
                        {{":batch", batchId}, {":profile", profileId}, {":position", position}});
}

}  // namespace qln
