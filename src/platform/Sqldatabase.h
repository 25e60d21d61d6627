#pragma once
// A small database layer over SQLite: one connection and query objects with statement
// text, named parameters (":name"), open, first/next/end, fields by name or number, and
// execution with rows affected. Every database failure is thrown as TDbError.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qln {

class TDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Values for named parameters, in the order they are bound.
using TSqlParams = std::vector<std::pair<std::string, std::variant<std::int64_t, std::string>>>;

class TSqlConnection {
 public:
  TSqlConnection() = default;
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;
  ~TSqlConnection();

  // Runs before every connect; may set DatabasePath.
  std::function<void(TSqlConnection&)> BeforeConnect;
  // Runs after every connect, on the open connection.
  std::function<void(TSqlConnection&)> AfterConnect;
  // The database file; a missing file is created empty by the connect.
  std::string DatabasePath = "qln.dat";
  // Opens the file only to read (a missing one is not created).
  bool OnlyRead = false;
  // Where DatabasePath is a symbolic link: false, the connect fails instead of following it.
  bool FollowLinks = true;
  // False: closing the last connection leaves a write-ahead log as it is, for the next
  // connection or an automatic checkpoint to take, instead of writing it into the database
  // and waiting for the disk there.
  bool CheckpointOnClose = true;
  // How long a statement waits for another connection's lock before it fails (a window
  // and an unattended run may use the file at the same time).
  int BusyTimeoutMs = 5000;

  void Open();
  void Close();
  bool Connected() const { return Db_ != nullptr; }
  // True when the file may only be read (its permissions, or the file system, forbid
  // writing): the connect then falls back to reading. Connects first when needed.
  bool ReadOnly();
  // The open handle; connects first when needed.
  sqlite3* Handle();

  // Begins a read transaction that lasts until EndHeldRead or Close, over the reads of
  // several callers that each would end their own: a run's start reads what it names, the
  // rows it checks and the first profile's settings, and each read transaction costs a
  // dozen system calls. Nothing where a transaction is open already, or where the file
  // cannot be opened (the readers then meet the failure themselves).
  void HoldRead();
  // Ends the transaction HoldRead began, if it is still open.
  void EndHeldRead();

  // A statement of the text `sql` prepared before and done with, taken out of the kept
  // ones; nullptr when none is kept. Parsing a statement costs more than most of the reads
  // a run makes, and a run reads a profile's rows once to check them and again to run them.
  sqlite3_stmt* TakeKept(const std::string& sql);
  // Keeps `statement`, reset and without its values, for the next query of the same text;
  // one of another connection, or one past the few kept, is finalized.
  void Keep(const std::string& sql, sqlite3_stmt* statement);

 private:
  void FinalizeKept();

  sqlite3* Db_ = nullptr;
  bool HeldRead_ = false;
  bool HoldingRead_ = false;  // HoldRead connects: the read begins before AfterConnect
  std::vector<std::pair<std::string, sqlite3_stmt*>> Kept_;
};

class TSqlQuery {
 public:
  explicit TSqlQuery(TSqlConnection& connection) : Connection_(connection) {}
  TSqlQuery(const TSqlQuery&) = delete;
  TSqlQuery& operator=(const TSqlQuery&) = delete;
  ~TSqlQuery();

  // Closes the query, replaces the statement text and forgets the bound values.
  void SetSQL(std::string sql);
  const std::string& SQL() const { return Sql_; }
  // Binds a value to ":name" (the name given with or without its colon). A value the
  // statement does not use is ignored; a parameter of the statement without a value
  // fails as a database error when the statement runs.
  void Bind(const std::string& name, std::int64_t value);
  void Bind(const std::string& name, std::string value);
  void Bind(const TSqlParams& params);

  // Runs the statement and stands on its first row (or at the end).
  void Open();
  bool Active() const { return Stmt_ != nullptr; }
  bool Eof() const { return Eof_; }
  void First();
  void Next();
  int FieldCount() const;
  // A NULL reads as "" and 0. A text that is not a whole number fails as a conversion
  // error (std::invalid_argument), not as a database error.
  std::string FieldAsString(int index) const;
  std::string FieldAsString(const std::string& name) const;
  std::int64_t FieldAsInteger(int index) const;
  std::int64_t FieldAsInteger(const std::string& name) const;

  // Runs a statement that returns no rows; the number of rows it changed.
  int ExecSQL();
  // Runs the statement with `params` (in place of the values bound before) and keeps it
  // prepared for the next call: for a statement run once for each of many things, whose
  // parsing would cost more than its work. The first column of its first row, 0 when it
  // returns none. SetSQL or Close ends it.
  std::int64_t RunPrepared(const TSqlParams& params);
  void Close();

  TSqlConnection& Connection() const { return Connection_; }

 private:
  void Prepare();
  void BindParams(sqlite3* db);
  bool IsBound(const char* name) const;
  void Step();
  int FieldIndex(const std::string& name) const;
  void CheckRow(int index) const;

  TSqlConnection& Connection_;
  std::string Sql_;
  TSqlParams Params_;
  sqlite3_stmt* Stmt_ = nullptr;
  bool Eof_ = true;
};

// Holds the connection's read from HoldRead until it goes, unless EndHeldRead came first.
class TSqlHeldRead {
 public:
  explicit TSqlHeldRead(TSqlConnection& connection) : Connection_(connection) { Connection_.HoldRead(); }
  TSqlHeldRead(const TSqlHeldRead&) = delete;
  TSqlHeldRead& operator=(const TSqlHeldRead&) = delete;
  ~TSqlHeldRead() { Connection_.EndHeldRead(); }

 private:
  TSqlConnection& Connection_;
};

// Holds one read transaction over the queries run while it lives. Without it SQLite takes
// its file lock, looks for a journal and checks the file for changes around every single
// statement; a profile's settings are a dozen statements. Inside a transaction already
// open on the connection it does nothing, and it ends its own on every way out.
class TSqlReadTransaction {
 public:
  explicit TSqlReadTransaction(TSqlConnection& connection);
  TSqlReadTransaction(const TSqlReadTransaction&) = delete;
  TSqlReadTransaction& operator=(const TSqlReadTransaction&) = delete;
  ~TSqlReadTransaction();

 private:
  sqlite3* Db_ = nullptr;  // set while this object's transaction is open
};

// Runs `sql` with `params` on `query`: the first column of its first row as a number, 0
// when there is no row. Leaves the query closed.
std::int64_t ReadInteger(TSqlQuery& query, const std::string& sql, const TSqlParams& params = {});

// Strict whole-number conversion of a text (optional sign, digits, nothing else);
// throws std::invalid_argument otherwise, as the run-time library's StrToInt does.
std::int64_t StrToInt(const std::string& text);

// Integer columns hold 32-bit values. One outside that range (only a hand-made database
// has one) throws std::out_of_range, a run-time error, instead of wrapping round into
// another identifier or action.
std::int32_t ToInt32(std::int64_t value);
inline std::int32_t StrToInt32(const std::string& text) { return ToInt32(StrToInt(text)); }

}  // namespace qln

namespace qln {

// Inside a catch block: the fixed text that reports what was caught, "DBX error occured."
// for a database error, "RTL error occured." for any other std::exception and
// "Unknown error occured." for anything else. The exception's own message is never used.
std::string CaughtErrorText();
// Inside a catch block: what the exception caught says of itself, for a message beside the
// log; empty for anything that is no std::exception.
std::string CaughtErrorReason();

}  // namespace qln
