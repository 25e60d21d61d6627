/*
 * Runs SQL for the settings store and turns whatever goes wrong into a message box and a false
 * result. Operations pass their work to RunFrame; inside it, statements go through Compose to one
 * of two queries on a single connection, and a thrown error ends the work and is reported with
 * LastStatement_. The read helpers build on OpenRow and close their query when they finish. The
 * connection's hooks choose the database path before connecting and add missing indexes
 * afterwards.
 */
#include "store/Maindatamoduleunit.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/Settingsfile.h"
#include "store/Databaseidentity.h"
#include "store/Patternsettings.h"
#include "store/Schema.h"
#include "store/Settingsread.h"
#include "store/Sourcerules.h"

namespace qln {

TMainDataModule::TMainDataModule(std::string databasePath)
    : SQLQuery(SQLiteConnect), DelSQLQuery(SQLiteConnect), DatabasePath_(std::move(databasePath)) {
  // The hook keeps `this`, which stays valid because the store can be neither copied nor assigned.
  SQLiteConnect.BeforeConnect = [this](TSqlConnection& sender) { SQLiteConnectBeforeConnect(sender); };
  SQLiteConnect.AfterConnect = AddMissingIndexes;
}

// An empty DatabasePath_ is looked up again at each connect and stays empty itself. The path must
// be set first, since the link rule is decided from it.
void TMainDataModule::SQLiteConnectBeforeConnect(TSqlConnection& sender) {
  sender.DatabasePath = DatabasePath_.empty() ? SettingsDatabasePath() : DatabasePath_;
  // A link someone else planted must not make SQLite create or open the file it names.
  sender.FollowLinks = FollowSettingsLink(sender.DatabasePath);
}

void TMainDataModule::Compose(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  // Remembered before the query is touched, so a failure while setting or binding is reported with
  // this statement too.
  LastStatement_ = sql;
  query.SetSQL(sql);
  query.Bind(params);
}

// Uses SQLQuery, so a caller still stepping through rows must do that on another query. If
// execution throws, RunFrame does the closing.
int TMainDataModule::ExecuteStatement(const std::string& sql, const TSqlParams& params) {
  Compose(SQLQuery, sql, params);
  int changed = SQLQuery.ExecSQL();
  SQLQuery.Close();
  return changed;
}

bool TMainDataModule::RunFrame(const std::string& statusText, bool waitCursor, const std::function<bool()>& work) {
  // Without this, an error raised before the first statement would show the previous operation's
  // SQL.
  LastStatement_.clear();
  if (waitCursor) Callbacks.WaitCursor(true);
  Callbacks.Status(statusText);
  bool result = false;
  try {
    result = work();
  } catch (...) {
    std::string kind = CaughtErrorText();
    Callbacks.Error(kind + "\n" + LastStatement_);
    result = false;
  }
  SQLQuery.Close();
  DelSQLQuery.Close();
  if (waitCursor) Callbacks.WaitCursor(false);
  Callbacks.Status(" Ready");
  return result;
}

bool TMainDataModule::RunStatements(const std::string& statusText, std::initializer_list<TStatement> statements) {
  return RunFrame(statusText, true, [&] {
    for (const TStatement& statement : statements) ExecuteStatement(statement.Sql, statement.Params);
    return true;
  });
}

bool TMainDataModule::RemoveAndClose(const std::string& statusText, const TRemoval& removal, const TSqlParams& params) {
  return RunFrame(statusText, true, [&] {
    // Both statements get the same values. Removing position 2 of 1, 2, 3 deletes one row, and the
    // second statement then moves 3 to 2; with 0 rows deleted it is skipped.
    if (ExecuteStatement(removal.Delete, params) != 0) ExecuteStatement(removal.CloseGap, params);
    return true;
  });
}

bool TMainDataModule::OpenRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  Compose(query, sql, params);
  query.Open();
  return !query.Eof();
}

// `fields` may be empty, which makes this a plain test for a row, as in InsertUnlessFound.
bool TMainDataModule::ReadRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params,
                              std::initializer_list<TField> fields) {
  if (!OpenRow(query, sql, params)) {
    query.Close();
    return false;
  }
  // Every column is read before any output changes, so a bad value leaves them all as
  // they were.
  std::vector<std::variant<int, std::string>> values;
  int column = 0;
  for (const TField& field : fields) {
    if (std::holds_alternative<int*>(field))
      values.emplace_back(ToInt32(query.FieldAsInteger(column++)));
    else
      values.emplace_back(query.FieldAsString(column++));
  }
  query.Close();
  auto value = values.begin();
  for (const TField& field : fields) {
    // Each value was stored by its field's own type in the same order, so std::get finds the
    // matching alternative.
    std::visit([&](auto* target) { *target = std::get<std::remove_pointer_t<decltype(target)>>(*value++); }, field);
  }
  return true;
}

// `row` must not compose on `query`, as that would replace the statement being stepped through.
int TMainDataModule::ForEachRow(TSqlQuery& query, const std::string& sql, const TSqlParams& params,
                                const std::function<void()>& row) {
  int count = 0;
  for (OpenRow(query, sql, params); !query.Eof(); query.Next()) {
    row();
    ++count;
  }
  query.Close();
  return count;
}

void TMainDataModule::ReadIdsAndNames(TSqlQuery& query, const std::string& sql, const TSqlParams& params,
                                      TStringList& ids, TStringList& names, int idColumn, int nameColumn) {
  ids.clear();
  names.clear();
  ForEachRow(query, sql, params, [&] {
    ids.push_back(query.FieldAsString(idColumn));
    names.push_back(query.FieldAsString(nameColumn));
  });
}

std::vector<int> TMainDataModule::ReadIds(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  std::vector<int> ids;
  ForEachRow(query, sql, params, [&] { ids.push_back(ToInt32(query.FieldAsInteger(0))); });
  return ids;
}

// Call it straight after the insert: SQLite keeps one such id per connection, and a later insert
// replaces it.
int TMainDataModule::LastInsertId(TSqlQuery& query) {
  int id = 0;
  ReadRow(query, "SELECT LAST_INSERT_ROWID()", {}, {&id});
  return id;
}

void TMainDataModule::InsertUnlessFound(TSqlQuery& query, const std::string& select, const std::string& insert,
                                        const TSqlParams& params) {
  // ReadRow has closed `query` by now, so it may be SQLQuery itself.
  if (!ReadRow(query, select, params, {})) ExecuteStatement(insert, params);
}

bool TMainDataModule::CheckDatabase() {
  return RunFrame(" Check tables ...", true, [this] {
    // IdentityProblem sets its SQL without Compose; Reading copies it to LastStatement_ if it
    // throws.
    const std::string problem = Reading(SQLQuery, [this] { return IdentityProblem(SQLQuery); });
    if (problem.empty()) return true;
    Callbacks.Error(problem);
    return false;
  });
}

bool TMainDataModule::CreateTables() {
  return RunFrame(" Check tables ...", true, [this] {
    for (const char* statement : CreateTableStatements) ExecuteStatement(statement);
    // The connect hook ran before these tables existed, so the indexes are added here.
    AddMissingIndexes(SQLiteConnect);
    return true;
  });
}

void TMainDataModule::AddMissingIndexes(TSqlConnection& connection) {
  try {
    if (connection.ReadOnly()) return;
    // Every run connects: the usual answer, all there, costs one short read.
    TSqlQuery query(connection);
    std::ptrdiff_t present = 0;
    query.SetSQL("SELECT name FROM sqlite_master WHERE type = 'index'");
    for (query.Open(); !query.Eof(); query.Next())
      present += std::ranges::count(SchemaIndexes, query.FieldAsString(0), &TSchemaIndex::Name);
    query.Close();
    // Identity is checked only when an index is missing, so foreign files are left unchanged and
    // complete databases skip the check.
    if (present == std::ssize(SchemaIndexes) || !IdentityProblem(query).empty()) return;
    AddSourceRules(query);
    AddPatternTable(query);
    for (const TSchemaIndex& index : SchemaIndexes) {
      // An index on an absent table would throw and end the loop, leaving later indexes uncreated.
      if (ReadInteger(query, "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table') AND (name = :table)",
                      {{":table", std::string(index.Table)}}) == 0)
        continue;
      // Identifiers cannot be bound as parameters; these come from the SchemaIndexes constants. IF
      // NOT EXISTS passes over indexes already there.
      query.SetSQL(std::string("CREATE INDEX IF NOT EXISTS `") + index.Name + "` ON `" + index.Table + "` (`" +
                   index.Column + "`)");
      query.ExecSQL();
    }
  } catch (const TDbError&) {
    // Used as it is, without the indexes still missing.
  }
}

}  // namespace qln
