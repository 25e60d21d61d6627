#include "engine/run/Bpprocessunit.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include "engine/report/Runreport.h"
#include "gtest/gtest.h"
#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
using Lines = std::vector<std::string>;

// Three copy profiles, each with one file of one line, and a batch of all three.
class BpprocessTest : public ::testing::Test {
 protected:
  BpprocessTest() {
    test::MakeDatabaseWithTables(Db);
    for (const char* name : {"One", "Two", "Three"}) {
      WriteFile(Dir / name, std::string(name) + "\n");
      Ids.push_back(test::AddCopyProfile(Db, name));
      test::AddSourceTarget(Db, Ids.back(), {.Source = Dir / name, .Target = Dir / name + ".out"});
    }
    BatchId = test::AddBatch(Db, "All", Ids);
  }

  Lines ProfileLines(const std::string& name) const {
    return {"Open profile: " + name, "SOURCE: " + Dir / name + "\r\nTARGET: " + Dir / name + ".out",
            "Lines in file: 1,  Lines in range: 1,  Selected: 1,  Modified: 0", "Close profile: " + name};
  }

  // A run of `what` into the fixture's memo, with `bar` where given.
  TRunRequest Request(TRunChoice what, const TProgressBar* bar = nullptr) const {
    return {.What = std::move(what), .LogMemo = &Memo, .ProgressBar = bar};
  }
  bool Runs(TRunChoice what, const TProgressBar* bar = nullptr) {
    return RunBatchProfile(Request(std::move(what), bar), &Store.SQLQuery).Whole;
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  TMainDataModule Store{Db};
  std::vector<int> Ids;
  int BatchId = 0;
  test::TRecordingMemo Memo;
  test::TRecordingBar Bar;
};

TEST_F(BpprocessTest, BatchRunsItsProfilesInOrderWithTheirShareOfTheBar) {
  EXPECT_TRUE(Runs(TRunChoice::Key(true, BatchId), &Bar));
  Lines expected{"Open Batch"};
  for (const char* name : {"One", "Two", "Three"}) {
    for (const std::string& line : ProfileLines(name)) expected.push_back(line);
    EXPECT_EQ(ReadFile(Dir / name + ".out"), std::string(name) + "\n");
  }
  EXPECT_EQ(Memo.Lines, expected);
  EXPECT_EQ(Bar.Positions, (std::vector<int>{0, 33333, 66666, 99999, 100000}));
}

// Each row ends where the one before ended plus its step, over profile boundaries too:
// the integer divisions' remainders are never made up.
TEST_F(BpprocessTest, RowEndsAddUpTheStepsOfEveryProfile) {
  for (const char* name : {"Two", "Three"})
    test::AddSourceTarget(Db, Ids[0], {.Source = Dir / name, .Target = Dir / name + ".copy"});
  const int batch = test::AddBatch(Db, "Uneven", {Ids[0], Ids[1]});
  EXPECT_TRUE(Runs(TRunChoice::Key(true, batch), &Bar));
  EXPECT_EQ(Bar.Positions, (std::vector<int>{0, 16666, 33332, 49998, 99998, 100000}));
}

// A file each profile of a batch takes is taken by each, in turn: what one profile took once
// the next takes again.
TEST_F(BpprocessTest, EveryProfileTakesAFileItsFirstProfileTookToo) {
  const std::string file = Dir / "One";
  std::filesystem::create_symlink(file, Dir / "alias");
  std::vector<int> marks;
  for (const char* name : {"Mark 1", "Mark 2"}) {
    marks.push_back(test::AddCopyProfile(Db, name));
    test::ExecSql(
        Db, "UPDATE actions SET ACTindex = 9, ACTreplace = ';' WHERE ACTprofileID = " + std::to_string(marks.back()));
    for (const std::string& source : {Dir / "alias", file})
      test::AddSourceTarget(Db, marks.back(), {.Source = source, .Same = true});
  }
  EXPECT_TRUE(Runs(TRunChoice::Key(true, test::AddBatch(Db, "Marks", marks)), &Bar));
  EXPECT_EQ(ReadFile(file), "One;;\n");
}

// A read of the settings held from before the run (the command line's check) ends before
// the first profile's files: the window may save settings while a long run goes on.
TEST_F(BpprocessTest, ARunGivesTheSettingsBackBeforeItsFiles) {
  sqlite3* window = nullptr;
  ASSERT_EQ(sqlite3_open(Db.c_str(), &window), SQLITE_OK);
  std::vector<bool> saved;
  Bar.SetPosition = [&](int position) {
    if (position > 0 && position < ProgressMax)
      saved.push_back(sqlite3_exec(window, "UPDATE profiletypes SET PTname = PTname", nullptr, nullptr, nullptr) ==
                      SQLITE_OK);
  };
  Store.SQLiteConnect.HoldRead();
  EXPECT_TRUE(Runs(TRunChoice::Key(true, BatchId), &Bar));
  sqlite3_close(window);
  EXPECT_EQ(saved, std::vector<bool>(3, true));
}

TEST_F(BpprocessTest, FailingProfileStopsTheBatch) {
  std::filesystem::remove(Dir / "Two");
  EXPECT_FALSE(Runs(TRunChoice::Named(true, "All"), &Bar));
  Lines expected{"Open Batch"};
  for (const std::string& line : ProfileLines("One")) expected.push_back(line);
  expected.insert(expected.end(), {"Open profile: Two", ProfileLines("Two")[1], "Error: Source file no exists."});
  EXPECT_EQ(Memo.Lines, expected);
  EXPECT_FALSE(test::Exists(Dir / "Three.out"));
  EXPECT_EQ(Bar.Positions, (std::vector<int>{0, 33333, 100000}));
}

// A stop is noticed where the run may stop: before each file, between the blocks of one
// and at the run's end. The file in progress is abandoned whole, nothing after it runs,
// the log says so once, and what finished before keeps its result.
TEST_F(BpprocessTest, StopEndsTheRunWhereItIsNoticed) {
  // Profile Two rewrites a source of 16 blocks in same-file mode; a replacement would
  // give it a new inode. It puts "!" at the end of the line, so the file changes and is
  // replaced.
  WriteFile(Dir / "Two", std::string(16 * 256 * 1024 - 1, 'x') + "\n");
  test::ExecSql(Db, "UPDATE sourcetargets SET SATsame = 1 WHERE SATprofileID = " + std::to_string(Ids[1]));
  test::ExecSql(Db, "UPDATE actions SET ACTindex = 9, ACTreplace = '!' WHERE ACTprofileID = " + std::to_string(Ids[1]));
  struct stat before {};
  ASSERT_EQ(stat((Dir / "Two").c_str(), &before), 0);
  Lines all{"Open Batch"};
  for (const char* name : {"One", "Two", "Three"}) {
    Lines lines = ProfileLines(name);
    if (std::string(name) == "Two") {
      lines[1] = "SOURCE: " + Dir / "Two" + "\r\nTARGET: <same as source>";
      lines[2] = "Lines in file: 1,  Lines in range: 1,  Selected: 1,  Modified: 1";
    }
    all.insert(all.end(), lines.begin(), lines.end());
  }
  const struct {
    const char* Name;
    // Whether a stop is asked for when the bar is told this position; -1: before the run.
    std::function<bool(int)> StopAt;
    std::size_t LinesKept;  // of `all`, before "Run stopped."
    bool OneDone, ThreeDone;
    int LastBelow;  // the bar's last position before the run's end lies below this
  } cases[] = {
      {"before the run", nullptr, 2, false, false, 1},
      // One block after the request, not at the file's end (66666).
      {"inside Two's file", [](int position) { return position > 34000 && position < 66666; }, 7, true, false, 40000},
      {"at the end", [](int position) { return position == 100000; }, all.size(), true, true, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* name : {"One", "Three"}) std::filesystem::remove(Dir / name + ".out");
    TStopRequest stop;
    if (!c.StopAt) stop.Request();
    Memo.Lines.clear();
    Bar.Positions.clear();
    Bar.SetPosition = [&](int position) {
      Bar.Positions.push_back(position);
      if (c.StopAt && c.StopAt(position)) stop.Request();
    };
    TRunRequest request = Request(TRunChoice::Key(true, BatchId), &Bar);
    request.Stop = &stop;
    EXPECT_FALSE(RunBatchProfile(request, &Store.SQLQuery).Whole);
    EXPECT_TRUE(stop.Honoured());
    Lines expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.LinesKept));
    expected.push_back("Run stopped.");
    EXPECT_EQ(Memo.Lines, expected);
    EXPECT_EQ(test::Exists(Dir / "One.out"), c.OneDone);
    EXPECT_EQ(test::Exists(Dir / "Three.out"), c.ThreeDone);
    struct stat after {};
    ASSERT_EQ(stat((Dir / "Two").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !c.ThreeDone) << "Two replaced or not";
    before = after;
    ASSERT_GE(Bar.Positions.size(), 2u);
    EXPECT_EQ(Bar.Positions.back(), 100000);
    EXPECT_LT(Bar.Positions[Bar.Positions.size() - 2], c.LastBelow);
    for (const std::string& name : test::Listing(Dir.Path())) EXPECT_FALSE(name.starts_with(".")) << name;
  }
}

// What a run reports of its files, each a line: "started", "skipped" with the line that
// says why, "ended" with whether it was done and changed.
class TFilesHeard : public TRunReport {
 public:
  void ProfileStarted(const std::string&) override {}
  void FilesFound(std::int64_t) override {}
  void FileStarted(const std::string& source, const std::string&) override { Heard.push_back("started " + source); }
  void Read(std::size_t) override {}
  void Waiting() override {}
  void FileSkipped(const std::string& source, const std::string& line) override {
    Heard.push_back("skipped " + source + ": " + line);
  }
  void FileEnded(const TFileCounts*, bool done, bool changed) override {
    Heard.push_back(std::string("ended") + (done ? " done" : "") + (changed ? " changed" : ""));
  }
  void Failed(const std::string&, const std::string&, const std::string&) override {}
  void Recorded(std::int64_t) override {}
  Lines Heard;
};

// A file passed over is reported with the line that says why in place of its start (a file
// that is no text, one done already under another name), then ended as the others are.
TEST_F(BpprocessTest, FilesPassedOverAreReportedWithWhy) {
  const int profile = test::AddCopyProfile(Db, "Files");
  WriteFile(Dir / "b.txt", "b\n");
  std::filesystem::create_directories(Dir / "dir");
  WriteFile(Dir / "dir/bin.txt", std::string("\0\1\2", 3));
  test::AddSourceTarget(Db, profile, {.Source = Dir / "b.txt", .Same = true});
  test::AddSourceTarget(Db, profile, {.Source = Dir / "b.txt", .Same = true});
  test::AddSourceTarget(Db, profile, {.IsDir = true, .Source = Dir / "dir/", .Filter = "*", .Target = Dir / "out/"});
  TFilesHeard heard;
  TRunRequest request = Request(TRunChoice::Key(false, profile), &Bar);
  request.Report = &heard;
  EXPECT_TRUE(RunBatchProfile(request, &Store.SQLQuery).Whole);
  EXPECT_EQ(heard.Heard,
            (Lines{"started " + Dir / "b.txt", "ended done",
                   "skipped " + Dir / "b.txt" + ": Skipped (already done as " + Dir / "b.txt" + "): " + Dir / "b.txt",
                   "ended done", "skipped " + Dir / "dir/bin.txt" + ": Skipped (not text): " + Dir / "dir/bin.txt",
                   "ended done"}));
}

TEST_F(BpprocessTest, ProfileRunsByIdAndByName) {
  EXPECT_TRUE(Runs(TRunChoice::Key(false, Ids[1]), &Bar));
  EXPECT_TRUE(Runs(TRunChoice::Named(false, "Three")));
  Lines expected = ProfileLines("Two");
  for (const std::string& line : ProfileLines("Three")) expected.push_back(line);
  EXPECT_EQ(Memo.Lines, expected);
  EXPECT_EQ(Bar.Positions, (std::vector<int>{0, 100000, 100000}));
}

TEST_F(BpprocessTest, WhatCannotRunIsLoggedOnce) {
  test::AddBatch(Db, "Nothing", {});
  const int noRows = test::AddCopyProfile(Db, "No rows");
  const struct {
    bool ByID;
    bool IsBatch;
    int Id;
    const char* Name;
    const char* Logged;
  } cases[] = {
      {true, true, 999, "", "Batch ID no exist."},
      {false, true, 0, "all", "Batch name no exist."},
      {true, false, 999, "", "Profile ID no exist."},
      {false, false, 0, "One ", "Profile name no exist."},
      {true, true, 0, "All", "Incorrect input parameters."},
      {false, false, 5, "", "Incorrect input parameters."},
      {false, true, 0, "Nothing", "Batch is empty."},
      {true, false, noRows, "", "Error: Source/Target parameters are empty. Profile: No rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Logged);
    Memo.Lines.clear();
    EXPECT_FALSE(Runs(c.ByID ? TRunChoice::Key(c.IsBatch, c.Id) : TRunChoice::Named(c.IsBatch, c.Name)));
    EXPECT_EQ(Memo.Lines, Lines{c.Logged});
    EXPECT_FALSE(Store.SQLQuery.Active());
  }
  Memo.Lines.clear();
  EXPECT_FALSE(RunBatchProfile(Request(TRunChoice::Named(true, "All")), nullptr).Whole);
  EXPECT_EQ(Memo.Lines, Lines{"Incorrect input parameters."});
}

TEST_F(BpprocessTest, ThrownErrorsAreLoggedByKind) {
  test::ExecSql(Db, "UPDATE sourcetargets SET SATcoding = '' WHERE SATprofileID = " + std::to_string(Ids[0]));
  EXPECT_FALSE(Runs(TRunChoice::Key(false, Ids[0])));
  EXPECT_EQ(Memo.Lines, (Lines{"Open profile: One", "RTL error occured."}));

  test::ExecSql(Db, "DROP TABLE batches");
  Memo.Lines.clear();
  EXPECT_FALSE(Runs(TRunChoice::Key(true, BatchId)));
  // A database error also says which settings database and why.
  EXPECT_EQ(Memo.Lines, (Lines{"DBX error occured.", "Settings database " + Store.SQLiteConnect.DatabasePath +
                                                         ": prepare: no such table: batches"}));
}

// A number outside 32 bits in a hand-made database is a run-time error before anything
// runs, never wrapped round into another profile or coding.
TEST_F(BpprocessTest, NumbersOutside32BitsRunNothing) {
  const struct {
    const char* Sql;
    bool IsBatch;
    const char* Name;
    Lines Logged;
  } cases[] = {
      {"UPDATE batches SET BATprofileID = BATprofileID + 4294967296 WHERE BATorder = 2",
       true,
       "All",
       {"RTL error occured."}},
      {"UPDATE profiletypes SET PTID = PTID + 4294967296 WHERE PTname = 'One'", false, "One", {"RTL error occured."}},
      {"UPDATE batchtypes SET BTID = BTID + 4294967296", true, "All", {"RTL error occured."}},
      // The second row's coding: the first row does not run either.
      {"INSERT INTO sourcetargets (SATprofileID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, "
       "SATaddPre, SATpreName, SATaddPost, SATpostName, SATorder) SELECT SATprofileID, 0, SATsource, '', 4294967297, "
       "0, SATtarget, 0, '', 0, '', 2 FROM sourcetargets WHERE SATorder = 1 AND SATprofileID = (SELECT PTID FROM "
       "profiletypes WHERE PTname = 'One')",
       false,
       "One",
       {"Open profile: One", "RTL error occured."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    test::TTempDir dir;
    const std::string db = dir / "qln.dat";
    std::filesystem::copy_file(Db, db);
    test::ExecSql(db, c.Sql);
    TMainDataModule store{db};
    Memo.Lines.clear();
    EXPECT_FALSE(RunBatchProfile(Request(TRunChoice::Named(c.IsBatch, c.Name)), &store.SQLQuery).Whole);
    EXPECT_EQ(Memo.Lines, c.Logged);
    for (const char* name : {"One", "Two", "Three"}) EXPECT_FALSE(test::Exists(Dir / name + ".out")) << name;
  }
}

TEST_F(BpprocessTest, LogFileIsReplacedOnEveryRun) {
  const std::string logPath = Dir / "run.log";
  WriteFile(logPath, std::string(1000, '#'));
  TRunRequest request = Request(TRunChoice::Key(false, Ids[0]));
  request.LogFileName = logPath;
  EXPECT_TRUE(RunBatchProfile(request, &Store.SQLQuery).Whole);
  std::string expected;
  for (const std::string& line : ProfileLines("One")) expected += line + "\r\n";
  EXPECT_EQ(ReadFile(logPath), expected);
  EXPECT_EQ(Memo.Lines, ProfileLines("One"));
}

TEST_F(BpprocessTest, LogFileThatCannotBeWrittenFailsTheRun) {
  // A log file that cannot be made: nothing runs and nothing is logged, and the caller
  // learns why.
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{"run.log", "the path is not absolute"},
                                     {Dir.Path(), "Is a directory"},
                                     {Dir / "none/run.log", "No such file or directory"}}) {
    TRunRequest request = Request(TRunChoice::Key(false, Ids[0]), &Bar);
    request.LogFileName = path;
    const TRunResult result = RunBatchProfile(request, &Store.SQLQuery);
    EXPECT_FALSE(result.Whole);
    EXPECT_EQ(result.LogFileFailure, "Cannot create the log file " + path + ": " + reason);
  }
  EXPECT_TRUE(Memo.Lines.empty());
  EXPECT_TRUE(Bar.Positions.empty());
  EXPECT_FALSE(test::Exists(Dir / "One.out"));
  // A log that runs out of space: the profile ran, but the run did not report fully.
  TRunRequest full = Request(TRunChoice::Key(false, Ids[0]));
  full.LogFileName = "/dev/full";
  EXPECT_FALSE(RunBatchProfile(full, &Store.SQLQuery).Whole);
  EXPECT_EQ(Memo.Lines, ProfileLines("One"));
}

}  // namespace
}  // namespace qln
