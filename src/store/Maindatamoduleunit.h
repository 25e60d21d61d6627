#pragma once
// The settings store: the one connection to the settings database, its two queries, the schema, and
// every operation the windows use to read and change settings. Each operation runs in
// the operation frame: wait cursor, status text, an error box naming the statement that
// failed, the queries closed and " Ready" on every way out. Confirmations and refusals
// are shown by the operations themselves, through Callbacks.
//
// Identifiers are row keys (0 means none); flags are 0 or 1. Every text value reaches
// SQLite as a bound parameter. The few operations that take a table or column name from
// their caller accept only names of the schema, so no outside text ever becomes SQL.
// Output arguments are filled only when their row was found.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "platform/Sqldatabase.h"
#include "platform/Uicallbacks.h"
#include "store/Patternsettings.h"
#include "store/Settings.h"
#include "store/Settingsread.h"

namespace qln {

// An ordered list of texts, as a list box holds them; ids lists hold identifiers as
// decimal text, parallel to a names list.
using TStringList = std::vector<std::string>;

// A table of id and name rows (batches, profiles), for the operations they share.
struct TNamedKind;

// The lists whose items keep an order of their own.
enum class TOrderedList { BatchMembers, SourceRows };

class TMainDataModule {
 public:
  // `databasePath` empty: the settings database in use (SettingsDatabasePath); tests name
  // a copy.
  explicit TMainDataModule(std::string databasePath = std::string());
  TMainDataModule(const TMainDataModule&) = delete;
  TMainDataModule& operator=(const TMainDataModule&) = delete;

  TSqlConnection SQLiteConnect;
  TSqlQuery SQLQuery;
  TSqlQuery DelSQLQuery;
  TStoreCallbacks Callbacks;

  void SQLiteConnectBeforeConnect(TSqlConnection& sender);

  // Runs a statement that returns no rows on SQLQuery; the rows affected. No frame of its
  // own: a failure reaches the calling operation's frame.
  int ExecuteStatement(const std::string& sql, const TSqlParams& params = {});

  bool CheckDatabase();
  // The tables that are missing, with their indexes.
  bool CreateTables();
  // Adds the indexes of the schema that a settings database with its tables lacks (one
  // made before there were any), and the pattern settings table with them. A database that may only be read, and a file
  // that is not a settings database, stay as they are; so does one that cannot take them just now (busy, disk full):
  // they only spare reading. Runs on every connect of the store.
  static void AddMissingIndexes(TSqlConnection& connection);

  // ---- The catalogue: batches, profiles, membership, recent batches ----

  // The batches or the profiles, sorted by name without regard to letter case.
  bool ReadList(TSqlQuery& query, TCatalogueKind kind, TStringList& ids, TStringList& names);
  // The `count` most recently opened batches, the most recent first.
  void ReadRecentBatches(TSqlQuery& query, TStringList& ids, TStringList& names, int count);
  // Puts the batch at rank 1 of the recent list, which keeps at most `count` ranks.
  void UpdateRecentBatches(TSqlQuery& query, int batchId, int count);
  // Swaps the item at list `index` with its neighbour above (`up`) or below, in the list
  // of `ownerId` (a batch's profiles, a profile's source/target rows); `ids` are the
  // list's items as it shows them. False at once when there is no neighbour; true when
  // done or when the rows do not match the list.
  bool MoveItem(TSqlQuery& query, TOrderedList list, int ownerId, const TStringList& ids, int index, bool up);
  // The batch's name and its profiles in batch order; false when the batch does not exist.
  bool ReadBatchProfiles(TSqlQuery& query, int batchId, std::string& batchName, TStringList& ids, TStringList& names);
  // The window's header text "<batch> : <profile>" ("<>" for an id 0, "- : -" for a batch
  // that does not exist).
  void GetBatchProfileNames(TSqlQuery& query, int batchId, int profileId, std::string& text);
  bool RenameBatch(int batchId, const std::string& name);
  // Refuses a name that exists (exact comparison); `newBatchId` changes only on success.
  bool CreateBatch(TSqlQuery& query, int& newBatchId, const std::string& name);
  // `batchId`: in the batch to copy, out the new batch with the same profiles in order.
  bool CopyBatch(TSqlQuery& query, int& batchId, const std::string& name);
  // Asks first; the profiles stay.
  bool DeleteBatch(TSqlQuery& query, int batchId);
  bool RenameProfile(int profileId, const std::string& name);
  bool CreateProfile(TSqlQuery& query, int& newProfileId, const std::string& name);
  // `profileId`: in the profile to copy, out the copy (its sources in UTF-8, its triggers
  // its own and switched off, selection and action at their defaults, in no batch).
  bool CopyProfile(TSqlQuery& query, int& profileId, const std::string& name);
  // Refuses a profile that belongs to a batch other than the current one; asks; deletes
  // the profile with every row of it and renumbers the current batch. Reads on `query`
  // (DelSQLQuery) while the changes run on SQLQuery.
  bool DeleteProfile(TSqlQuery& query, int currentBatchId, int profileId);
  // The batch keeps its name and has no members; its profiles stay.
  bool ClearBatchMembers(int batchId);
  // The profile keeps its name and its places in batches, and has no source/target rows,
  // range, triggers, selection or action.
  bool ClearProfileSettings(int profileId);
  // `position` 1 to n + 1; the members from there on move down one place.
  bool AddProfileToBatch(int batchId, int profileId, int position);
  bool RemoveProfileFromBatch(int batchId, int profileId, int position);

  // ---- The settings of one profile ----

  // Inserts a source/target row at `position` (1 to n + 1).
  bool AddSource(TProfileId profile, const TSourceTarget& row, int position);
  // The texts of the Source and Target list boxes, one line each per row, in row order.
  bool ReadSourceList(TSqlQuery& query, int profileId, TStringList& ids, TStringList& sourceLines,
                      TStringList& targetLines);
  bool RemoveSource(int profileId, int rowId, int position);
  // The row and its place in the profile's order.
  bool ReadSource(TSqlQuery& query, TProfileId profile, TSourceRowId rowId, TSourceTarget& row, int& order);
  // Only the target side of a row changes: its same-file flag, target, prefix and suffix.
  bool ChangeSourceTarget(TProfileId profile, TSourceRowId rowId, const TSourceTarget& row);
  bool ReadRange(TSqlQuery& query, TProfileId profile, TRangeSettings& range);
  bool ChangeRange(TProfileId profile, const TRangeSettings& range);
  // `trigger` is TriggerA, TriggerB, TriggerC or TriggerD: the trigger the profile's range
  // row refers to for it.
  bool ReadTrigger(TSqlQuery& query, TProfileId profile, int trigger, TTriggerSettings& settings);
  // False without a message (and nothing written) when the profile has no range row.
  bool ChangeTrigger(TSqlQuery& query, TProfileId profile, int trigger, const TTriggerSettings& settings);
  // Makes sure the profile has its four triggers and a range row that refers to them.
  bool CheckTriggersAndRange(TSqlQuery& query, int profileId);
  bool ReadSelection(TSqlQuery& query, TProfileId profile, TSelectionSettings& selection);
  bool ChangeSelection(TProfileId profile, const TSelectionSettings& selection);
  bool CheckSelection(TSqlQuery& query, int profileId);
  bool ReadAction(TSqlQuery& query, TProfileId profile, TActionSettings& action);
  bool ChangeAction(TProfileId profile, const TActionSettings& action);
  bool CheckAction(TSqlQuery& query, int profileId);

 protected:
  // Where a read row's columns go, in column order.
  using TField = std::variant<int*, std::string*>;
  struct TStatement {
    std::string Sql;
    TSqlParams Params;
  };

  // The operation frame around `work`; its result is work's result, false after a failure.
  bool RunFrame(const std::string& statusText, bool waitCursor, const std::function<bool()>& work);
  // Closes `query`, sets its statement and values, and remembers it as the statement
  // composed last (the one an error box names).
  void Compose(TSqlQuery& query, const std::string& sql, const TSqlParams& params = {});
  // An operation that only changes: the statements one after the other in the frame.
  bool RunStatements(const std::string& statusText, std::initializer_list<TStatement> statements);
  // Removes an item at a position and closes the gap it leaves. An item that does not
  // stand there (a stale list) removes nothing, and then nothing moves either.
  struct TRemoval {
    std::string Delete;
    std::string CloseGap;
  };
  bool RemoveAndClose(const std::string& statusText, const TRemoval& removal, const TSqlParams& params);
  // Runs `read`, a read of Settingsread on `query`; when it fails, the statement it ran
  // is the one the error box names.
  template <class TRead>
  auto Reading(TSqlQuery& query, TRead&& read) {
    query.SetSQL("");
    try {
      return read();
    } catch (...) {
      LastStatement_ = query.SQL();
      throw;
    }
  }
  // Composes and opens `sql`; true when a first row came back (the query stays open).
  bool OpenRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params = {});
  // The first row's columns into `fields`, all or none: true when a row came back.
  // Leaves the query closed.
  bool ReadRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params,
               std::initializer_list<TField> fields);
  // Calls `row` with the query standing on each row in turn; the number of rows. Leaves
  // the query closed.
  int ForEachRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params, const std::function<void()>& row);
  // Column `idColumn` into ids and column `nameColumn` into names, both cleared first.
  void ReadIdsAndNames(TSqlQuery& query, const std::string& sql, const TSqlParams& params, TStringList& ids,
                       TStringList& names, int idColumn = 0, int nameColumn = 1);
  // Column 1 of every row as identifiers.
  std::vector<int> ReadIds(TSqlQuery& query, const std::string& sql, const TSqlParams& params);
  // The row id of the last insert on the connection, 0 when none came back.
  int LastInsertId(TSqlQuery& query);
  // Runs `insert` when `select` finds no row: a row the profile needs comes into being once.
  void InsertUnlessFound(TSqlQuery& query, const std::string& select, const std::string& insert,
                         const TSqlParams& params);

 private:
  bool CreateNamed(const TNamedKind& kind, TSqlQuery& query, int& newId, const std::string& name);
  // Inserts a row with `name`; the new id.
  int InsertNamed(const TNamedKind& kind, TSqlQuery& query, const std::string& name);
  bool RenameNamed(const TNamedKind& kind, int id, const std::string& name);
  bool ReadName(const TNamedKind& kind, TSqlQuery& query, int id, std::string& name);
  // Reads the name of `id` and asks `question` + name + "'". None: no such row.
  enum class TConfirm { None, Yes, No };
  TConfirm ConfirmNamed(const TNamedKind& kind, TSqlQuery& query, int id, const std::string& question);
  // The selection or action row check: inserts the profile's row when `select` finds none.
  bool CheckProfileRow(const std::string& statusText, TSqlQuery& query, int profileId, const std::string& select,
                       const std::string& insert);
  // The profile's trigger ids A, B, C, D, in identifier order; missing ones are created.
  std::vector<int> CompleteTriggers(TSqlQuery& query, int profileId);
  // The pattern settings table (Patternsettings.h): one pattern's row written (none where
  // every setting is off), all of a profile's deleted, those of its triggers copied.
  void WritePatternRow(TProfileId profile, int place, const TPatternRow& row);
  void ForgetPatternRows(int profileId);
  void CopyTriggerPatternRows(int copiedId, int newId);

  // ---- The rows' tree rules, in their table of their own (Sourcerules.h) ----

  // The row `rowId` gets `row`'s record, or none where it has none of them.
  void WriteSourceRules(TSqlQuery& query, int rowId, const TSourceTarget& row);
  // The records of the profile's rows go with the rows: to the copy's rows of the same
  // places, or away with them (`row` 0: every row of the profile).
  void CopySourceRules(TSqlQuery& query, int newProfileId, int copiedProfileId);
  void DeleteSourceRules(TSqlQuery& query, int profileId, int rowId = 0);

  std::string DatabasePath_;
  std::string LastStatement_;
};

}  // namespace qln
