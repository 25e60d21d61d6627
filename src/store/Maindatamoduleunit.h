#pragma once
// The settings store: the one connection to qln.dat, its two queries, the schema, and
// every operation the windows use to read and change settings. Each operation runs in
// the operation frame: wait cursor, status text, an error box naming the statement that
// failed, the queries closed and " Ready" on every way out.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Sqldatabase.h"
#include "platform/Uicallbacks.h"

namespace qln {

using TStringList = std::vector<std::string>;

class TMainDataModule {
 public:
  // `databasePath` empty: qln.dat beside the running executable (tests name a copy).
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
  bool CreateTables();

 protected:
  // The operation frame around `work`; its result is work's result, false after a failure.
  bool RunFrame(const std::string& statusText, bool waitCursor, const std::function<bool()>& work);
  // Closes `query`, sets its statement and values, and remembers it as the statement
  // composed last (the one an error box names).
  void Compose(TSqlQuery& query, const std::string& sql, const TSqlParams& params = {});

 private:
  std::string DatabasePath_;
  std::string LastStatement_;
};

}  // namespace qln
