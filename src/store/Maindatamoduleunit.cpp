#include "store/Maindatamoduleunit.h"

#include "platform/Files.h"
#include "store/Schema.h"

namespace qln {

namespace {
constexpr std::int64_t ApplicationId = 0x5A565430;  // "ZVT0"
constexpr std::int64_t UserVersion = 1;
}  // namespace

TMainDataModule::TMainDataModule(std::string databasePath)
    : SQLQuery(SQLiteConnect), DelSQLQuery(SQLiteConnect), DatabasePath_(std::move(databasePath)) {
  SQLiteConnect.BeforeConnect = [this](TSqlConnection& sender) { SQLiteConnectBeforeConnect(sender); };
}

void TMainDataModule::SQLiteConnectBeforeConnect(TSqlConnection& sender) {
  sender.DatabasePath = DatabasePath_.empty() ? ExecutableDirectory() + "qln.dat" : DatabasePath_;
}

void TMainDataModule::Compose(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  LastStatement_ = sql;
  query.SetSQL(sql);
  query.Bind(params);
}

int TMainDataModule::ExecuteStatement(const std::string& sql, const TSqlParams& params) {
  Compose(SQLQuery, sql, params);
  int changed = SQLQuery.ExecSQL();
  SQLQuery.Close();
  return changed;
}

bool TMainDataModule::RunFrame(const std::string& statusText, bool waitCursor, const std::function<bool()>& work) {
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

bool TMainDataModule::CheckDatabase() {
  return RunFrame(" Check tables ...", true, [this] {
    Compose(SQLQuery, "PRAGMA application_id");
    SQLQuery.Open();
    if (!SQLQuery.Eof() && SQLQuery.FieldAsInteger(0) != ApplicationId) {
      Callbacks.Error("Incorrect database identification.");
      return false;
    }
    Compose(SQLQuery, "PRAGMA user_version");
    SQLQuery.Open();
    if (!SQLQuery.Eof() && SQLQuery.FieldAsInteger(0) != UserVersion) {
      Callbacks.Error("Incorrect database version.");
      return false;
    }
    return true;
  });
}

bool TMainDataModule::CreateTables() {
  return RunFrame(" Check tables ...", true, [this] {
    for (const char* statement : CreateTableStatements) ExecuteStatement(statement);
    return true;
  });
}

}  // namespace qln
