#pragma once
// The store's test fixture: a fresh qln.dat with its tables in a temporary directory, a
// store on it whose callbacks are recorded (and whose questions are answered as the test
// says), and a second, independent connection to look at the rows.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"

namespace qln::test {

// Everything the store told the window, in order: "cursor on", "status  Ready",
// "error ...", "warning ...", "ask ...".
struct TStoreRecorder {
  std::vector<std::string> Events;
  bool Answer = true;

  TStoreRecorder() = default;
  explicit TStoreRecorder(TStoreCallbacks& callbacks) { Install(callbacks); }
  void Install(TStoreCallbacks& callbacks) {
    callbacks.ShowStatus = [this](const std::string& text) { Events.push_back("status " + text); };
    callbacks.SetWaitCursor = [this](bool on) { Events.push_back(on ? "cursor on" : "cursor off"); };
    callbacks.ShowError = [this](const std::string& text) { Events.push_back("error " + text); };
    callbacks.ShowWarning = [this](const std::string& text) { Events.push_back("warning " + text); };
    callbacks.AskYesNo = [this](const std::string& text) {
      Events.push_back("ask " + text);
      return Answer;
    };
  }
  // The events of one kind ("error", "status", ...), without their kind.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const std::string& event : Events)
      if (event.starts_with(kind + " ")) texts.push_back(event.substr(kind.size() + 1));
    return texts;
  }
};

// Rows of a statement on its own connection, each as its columns joined by "|" (NULL as "NULL").
inline std::vector<std::string> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n"
                                                                                     << sql;
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      if (i) row += '|';
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One prepared file per test program, copied for every test: preparing is slow.
    static TTempDir prepared;
    static const std::string preparedPath = [] {
      MakeDatabaseWithTables(prepared / "qln.dat");
      return prepared / "qln.dat";
    }();
    WriteFile(Path, ReadFile(preparedPath));
    Store = std::make_unique<TMainDataModule>(Path);
    Recorder.Install(Store->Callbacks);
  }

  std::vector<std::string> Rows(const std::string& sql) const { return QueryRows(Path, sql); }
  void Exec(const std::string& sql) const { ExecSql(Path, sql); }

  int NewBatch(const std::string& name) {
    int id = 0;
    EXPECT_TRUE(Store->CreateBatch(Store->SQLQuery, id, name));
    return id;
  }
  int NewProfile(const std::string& name) {
    int id = 0;
    EXPECT_TRUE(Store->CreateProfile(Store->SQLQuery, id, name));
    return id;
  }

  TTempDir Dir;
  std::string Path = Dir / "qln.dat";
  std::unique_ptr<TMainDataModule> Store;
  TStoreRecorder Recorder;
};

}  // namespace qln::test
