#include "platform/Sqldatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/Files.h"

namespace qln {

namespace {

// True when the text holds no further statement (only blanks, semicolons and comments).
bool IsOnlyComment(sqlite3* db, const char* text, int size) {
  if (!text || size <= 0) return true;
  sqlite3_stmt* next = nullptr;
  int rc = sqlite3_prepare_v2(db, text, size, &next, nullptr);
  sqlite3_finalize(next);
  return rc == SQLITE_OK && !next;
}

// The path SQLite is given. It refuses a link anywhere on a path it may not follow links
// on, but only the file's own name is meant: the directory is given as the links on the
// way lead.
std::string OpenedPath(const std::string& path, bool followLinks) {
  const std::size_t nameStart = path.rfind('/') + 1;
  if (followLinks || nameStart == 0) return path;
  const std::unique_ptr<char, decltype(&free)> directory(realpath(path.substr(0, nameStart).c_str(), nullptr), free);
  return directory ? std::string(directory.get()) + "/" + path.substr(nameStart) : path;
}

// What SQLite says of its last failure; a write past the file size limit, which it counts
// as a disk's failure, as that.
std::string ErrorMessage(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db) & 0xFF;
  if ((code == SQLITE_IOERR || code == SQLITE_FULL) && sqlite3_system_errno(db) == EFBIG) return ErrorText(EFBIG);
  return sqlite3_errmsg(db);
}

[[noreturn]] void ThrowDb(sqlite3* db, const std::string& what) {
  throw TDbError(what + ": " + (db ? ErrorMessage(db) : "no connection"));
}

// Ends a transaction that only read: nothing can be lost; a commit that fails (a statement
// still running) is rolled back instead.
void EndReading(sqlite3* db) {
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

TSqlConnection::~TSqlConnection() { Close(); }

void TSqlConnection::Open() {
  if (Db_) return;
  if (BeforeConnect) BeforeConnect(*this);
  // SQLite lays out a first batch of cache pages at once, touching a dozen memory pages
  // that a run reading a few settings rows never needs; asked before its first use, it
  // takes each page when it needs it. Its count of the memory it holds (nothing here asks
  // for it) takes a lock around every allocation: a tenth of a short run's instructions.
  // (Later, the calls change nothing.)
  static const int pagesOnDemand =
      sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) + sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)pagesOnDemand;
  sqlite3* db = nullptr;
  const int flags = (OnlyRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    (FollowLinks ? 0 : SQLITE_OPEN_NOFOLLOW);
  int rc = sqlite3_open_v2(OpenedPath(DatabasePath, FollowLinks).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? ErrorMessage(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw TDbError("open: " + message);
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  if (!CheckpointOnClose) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Db_ = db;
  // A read held from the connect on takes in what AfterConnect reads (and the schema).
  if (HoldingRead_) HeldRead_ = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  HoldingRead_ = false;
  if (AfterConnect) AfterConnect(*this);
}

void TSqlConnection::Close() {
  if (!Db_) return;
  EndHeldRead();
  FinalizeKept();
  sqlite3_close_v2(Db_);
  Db_ = nullptr;
}

void TSqlConnection::HoldRead() {
  if (HeldRead_) return;
  if (!Db_) {
    HoldingRead_ = true;
    try {
      Open();
    } catch (const TDbError&) {
      HoldingRead_ = false;
      return;  // the readers meet the failure themselves, and report it
    }
    return;
  }
  HeldRead_ = sqlite3_get_autocommit(Db_) && sqlite3_exec(Db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TSqlConnection::EndHeldRead() {
  if (!HeldRead_) return;
  HeldRead_ = false;
  if (Db_ && !sqlite3_get_autocommit(Db_)) EndReading(Db_);
}

sqlite3_stmt* TSqlConnection::TakeKept(const std::string& sql) {
  const auto kept = std::find_if(Kept_.begin(), Kept_.end(), [&](const auto& entry) { return entry.first == sql; });
  if (kept == Kept_.end()) return nullptr;
  sqlite3_stmt* statement = kept->second;
  Kept_.erase(kept);
  return statement;
}

void TSqlConnection::Keep(const std::string& sql, sqlite3_stmt* statement) {
  // Enough for the statements that read one profile's settings.
  constexpr std::size_t MostKept = 32;
  if (!Db_ || sqlite3_db_handle(statement) != Db_) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (Kept_.size() == MostKept) {
    sqlite3_finalize(Kept_.front().second);
    Kept_.erase(Kept_.begin());
  }
  Kept_.emplace_back(sql, statement);
}

void TSqlConnection::FinalizeKept() {
  for (const auto& [sql, statement] : Kept_) sqlite3_finalize(statement);
  Kept_.clear();
}

sqlite3* TSqlConnection::Handle() {
  Open();
  return Db_;
}

bool TSqlConnection::ReadOnly() { return sqlite3_db_readonly(Handle(), "main") == 1; }

TSqlReadTransaction::TSqlReadTransaction(TSqlConnection& connection) {
  sqlite3* db = connection.Handle();
  if (!sqlite3_get_autocommit(db)) return;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) ThrowDb(db, "begin");
  Db_ = db;
}

TSqlReadTransaction::~TSqlReadTransaction() {
  if (Db_) EndReading(Db_);
}

TSqlQuery::~TSqlQuery() { Close(); }

void TSqlQuery::SetSQL(std::string sql) {
  Close();
  Sql_ = std::move(sql);
  Params_.clear();
}

void TSqlQuery::Bind(const std::string& name, std::int64_t value) {
  Params_.emplace_back(name[0] == ':' ? name : ":" + name, value);
}

void TSqlQuery::Bind(const std::string& name, std::string value) {
  Params_.emplace_back(name[0] == ':' ? name : ":" + name, std::move(value));
}

void TSqlQuery::Bind(const TSqlParams& params) {
  for (const auto& [name, value] : params) {
    if (const auto* number = std::get_if<std::int64_t>(&value))
      Bind(name, *number);
    else
      Bind(name, std::get<std::string>(value));
  }
}

void TSqlQuery::Prepare() {
  Close();
  sqlite3* db = Connection_.Handle();
  if ((Stmt_ = Connection_.TakeKept(Sql_))) {
    BindParams(db);
    return;
  }
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, Sql_.c_str(), static_cast<int>(Sql_.size()), &Stmt_, &tail) != SQLITE_OK) {
    Stmt_ = nullptr;
    ThrowDb(db, "prepare");
  }
  // A text without a statement, or with more than one, would otherwise run nothing
  // or only its first part, and report success.
  if (!Stmt_) throw TDbError("prepare: no statement");
  if (!IsOnlyComment(db, tail, static_cast<int>(Sql_.c_str() + Sql_.size() - tail))) {
    // Never kept: a kept statement is not looked at again.
    sqlite3_finalize(Stmt_);
    Stmt_ = nullptr;
    throw TDbError("prepare: more than one statement");
  }
  BindParams(db);
}

void TSqlQuery::BindParams(sqlite3* db) {
  for (const auto& [name, value] : Params_) {
    int index = sqlite3_bind_parameter_index(Stmt_, name.c_str());
    if (index == 0) continue;  // the statement does not use this value
    int rc;
    if (const auto* number = std::get_if<std::int64_t>(&value))
      rc = sqlite3_bind_int64(Stmt_, index, *number);
    else {
      const std::string& text = std::get<std::string>(value);
      rc = sqlite3_bind_text(Stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
      Close();
      ThrowDb(db, "bind");
    }
  }
  // A value left out would silently be stored or compared as NULL.
  for (int index = 1; index <= sqlite3_bind_parameter_count(Stmt_); ++index) {
    const char* name = sqlite3_bind_parameter_name(Stmt_, index);
    if (!IsBound(name)) {
      std::string missing = name ? name : "?";
      Close();
      throw TDbError("no value for parameter " + missing);
    }
  }
}

bool TSqlQuery::IsBound(const char* name) const {
  for (const auto& param : Params_) {
    if (name && param.first == name) return true;
  }
  return false;
}

void TSqlQuery::Step() {
  int rc = sqlite3_step(Stmt_);
  if (rc == SQLITE_ROW) {
    Eof_ = false;
  } else if (rc == SQLITE_DONE) {
    Eof_ = true;
  } else {
    sqlite3* db = sqlite3_db_handle(Stmt_);
    std::string message = ErrorMessage(db);
    Close();
    throw TDbError("step: " + message);
  }
}

void TSqlQuery::Open() {
  Prepare();
  Step();
}

void TSqlQuery::First() {
  if (!Stmt_) {
    Open();
    return;
  }
  sqlite3_reset(Stmt_);
  Step();
}

void TSqlQuery::Next() {
  if (!Stmt_ || Eof_) return;
  Step();
}

int TSqlQuery::FieldCount() const { return Stmt_ ? sqlite3_column_count(Stmt_) : 0; }

void TSqlQuery::CheckRow(int index) const {
  if (!Stmt_ || Eof_) throw TDbError("no current row");
  if (index < 0 || index >= sqlite3_column_count(Stmt_)) throw TDbError("field index out of range");
}

int TSqlQuery::FieldIndex(const std::string& name) const {
  int count = FieldCount();
  for (int i = 0; i < count; ++i) {
    if (sqlite3_stricmp(sqlite3_column_name(Stmt_, i), name.c_str()) == 0) return i;
  }
  throw TDbError("field not found: " + name);
}

std::string TSqlQuery::FieldAsString(int index) const {
  CheckRow(index);
  const unsigned char* text = sqlite3_column_text(Stmt_, index);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(Stmt_, index));
}

std::string TSqlQuery::FieldAsString(const std::string& name) const { return FieldAsString(FieldIndex(name)); }

std::int64_t TSqlQuery::FieldAsInteger(int index) const {
  CheckRow(index);
  switch (sqlite3_column_type(Stmt_, index)) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
      return sqlite3_column_int64(Stmt_, index);
    default:
      return StrToInt(FieldAsString(index));
  }
}

std::int64_t TSqlQuery::FieldAsInteger(const std::string& name) const { return FieldAsInteger(FieldIndex(name)); }

std::int64_t TSqlQuery::RunPrepared(const TSqlParams& params) {
  Params_.clear();
  Bind(params);
  sqlite3* db = Connection_.Handle();
  if (!Stmt_) {
    Prepare();
  } else {
    sqlite3_reset(Stmt_);
    sqlite3_clear_bindings(Stmt_);
    BindParams(db);
  }
  int rc = sqlite3_step(Stmt_);
  const std::int64_t first = rc == SQLITE_ROW ? sqlite3_column_int64(Stmt_, 0) : 0;
  while (rc == SQLITE_ROW) rc = sqlite3_step(Stmt_);
  if (rc != SQLITE_DONE) {
    std::string message = ErrorMessage(db);
    Close();
    throw TDbError("execute: " + message);
  }
  // Reset, it holds no lock and no transaction open until it runs again.
  sqlite3_reset(Stmt_);
  return first;
}

int TSqlQuery::ExecSQL() {
  Prepare();
  sqlite3* db = sqlite3_db_handle(Stmt_);
  // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE: a statement of
  // another kind (CREATE, PRAGMA) would report it again.
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  int rc = sqlite3_step(Stmt_);
  while (rc == SQLITE_ROW) rc = sqlite3_step(Stmt_);
  if (rc != SQLITE_DONE) {
    std::string message = ErrorMessage(db);
    Close();
    throw TDbError("execute: " + message);
  }
  int changed = sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes(db);
  Close();
  return changed;
}

void TSqlQuery::Close() {
  if (Stmt_) Connection_.Keep(Sql_, Stmt_);
  Stmt_ = nullptr;
  Eof_ = true;
}

std::int64_t ReadInteger(TSqlQuery& query, const std::string& sql, const TSqlParams& params) {
  query.SetSQL(sql);
  query.Bind(params);
  query.Open();
  const std::int64_t value = query.Eof() ? 0 : query.FieldAsInteger(0);
  query.Close();
  return value;
}

std::int64_t StrToInt(const std::string& text) {
  const char* begin = text.c_str();
  std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i >= text.size()) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') throw std::invalid_argument("'" + text + "' is not a valid integer value");
  }
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(begin, &end, 10);
  if (errno == ERANGE) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return value;
}

std::int32_t ToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw std::out_of_range(std::to_string(value) + " is outside the range of a 32-bit integer");
  return static_cast<std::int32_t>(value);
}

std::string CaughtErrorText() {
  try {
    throw;
  } catch (const TDbError&) {
    return "DBX error occured.";
  } catch (const std::exception&) {
    return "RTL error occured.";
  } catch (...) {
    return "Unknown error occured.";
  }
}

std::string CaughtErrorReason() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "";
  }
}

}  // namespace qln
