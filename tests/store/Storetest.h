#pragma once
// The store's test fixture: a fresh qln.dat with its tables in a temporary directory, a
// store on it whose callbacks are recorded (and whose questions are answered as the test
// says), and a second, independent connection to look at the rows.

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
