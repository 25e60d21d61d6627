#include "store/Runhistory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Sqldatabase.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Exists;
using test::TTempDir;
using test::WriteFile;

// A file entry of `run` whose kept content `kept` (in the history directory) holds `size` bytes.
THistoryFile Entry(std::int64_t run, const std::string& path, const std::string& kept, std::int64_t size) {
  // An empty `kept` means the file did not exist before the run, since Existed is derived from it.
  // The fixed values let a test build the same entry again and compare it with what the history
  // returns.
  THistoryFile file;
  file.Run = run;
  file.Path = path;
  file.Existed = !kept.empty();
  file.Kept = kept;
  file.KeptSize = size;
  file.KeptTime = 123456789012345;
  file.Mode = 0100640;
  file.Owner = 1000;
  file.Group = 1001;
  file.WrittenSize = 7;
  file.WrittenHash = "00112233445566778899aabbccddeeff";
  return file;
}

// A finished run of `name` with one kept content of `size` bytes, made in the directory.
std::int64_t FinishedRun(TRunHistory& history, const std::string& name, std::int64_t size) {
  // The content on disk has exactly the recorded size, so a prune has both bytes to count and a
  // file to remove. Directory() is joined to the name without a separator, so it has to end in a
  // slash.
  const std::int64_t run = history.BeginRun(name, 1000);
  const std::string kept = TRunHistory::KeptName(run, 1);
  WriteFile(history.Directory() + kept, std::string(static_cast<std::size_t>(size), 'x'));
  history.AddFile(Entry(run, "/data/" + name, kept, size));
  history.EndRun(run, RunWhole, 2000);
  return run;
}

// Keeps the order of `runs`, so one comparison checks both which runs are listed and how they are
// sorted.
std::vector<std::int64_t> Numbers(const std::vector<THistoryRun>& runs) {
  std::vector<std::int64_t> numbers;
  for (const THistoryRun& run : runs) numbers.push_back(run.Number);
  return numbers;
}

TEST(RunHistory, RecordsRunsAndFilesAndListsNewestFirst) {
  TTempDir dir;
  TRunHistory history(dir.Path() + "/");
  const std::int64_t first = history.BeginRun("Batch one", 100);
  const std::int64_t id = history.AddFile(Entry(first, "/data/a.txt", TRunHistory::KeptName(first, 1), 42));
  THistoryFile created = Entry(first, "/data/new.txt", "", 0);
  history.AddFile(created);
  history.EndRun(first, RunStopped, 160);
  const std::int64_t second = history.BeginRun("Profile two", 200);

  const std::vector<THistoryRun> runs = history.Runs();
  // The second run is not ended, so it lists as running with no files; both entries of the first
  // count as changed, the created file included.
  ASSERT_EQ(Numbers(runs), (std::vector<std::int64_t>{second, first}));
  EXPECT_EQ(runs[0].Status, RunRunning);
  EXPECT_EQ(runs[0].FilesChanged, 0);
  EXPECT_EQ(runs[1].Name, "Batch one");
  EXPECT_EQ(runs[1].Status, RunStopped);
  EXPECT_EQ(runs[1].Started, 100);
  EXPECT_EQ(runs[1].Ended, 160);
  EXPECT_EQ(runs[1].FilesChanged, 2);

  const std::vector<THistoryFile> files = history.Files(first);
  ASSERT_EQ(files.size(), 2u);
  const THistoryFile expected = Entry(first, "/data/a.txt", TRunHistory::KeptName(first, 1), 42);
  EXPECT_EQ(files[0].Id, id);
  EXPECT_EQ(files[0].Path, expected.Path);
  EXPECT_TRUE(files[0].Existed);
  EXPECT_EQ(files[0].Kept, expected.Kept);
  EXPECT_EQ(files[0].KeptSize, 42);
  EXPECT_EQ(files[0].KeptTime, expected.KeptTime);
  EXPECT_EQ(files[0].Mode, expected.Mode);
  EXPECT_EQ(files[0].Owner, expected.Owner);
  EXPECT_EQ(files[0].Group, expected.Group);
  EXPECT_EQ(files[0].WrittenHash, expected.WrittenHash);
  EXPECT_FALSE(files[1].Existed);
  // No kept file is written in this test, so the 42 comes from the recorded sizes, 42 + 0, and not
  // from the disk.
  EXPECT_EQ(history.KeptBytes(first), 42);

  // The database is its user's alone.
  struct stat st;
  ASSERT_EQ(stat((dir / "history.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A history that an older qln made, without the folder columns, gets them when it is
// opened, its runs as they were; once brought up to date it is opened as it is.
TEST(RunHistory, AHistoryMadeBeforeTheFolderColumnsGetsThem) {
  TTempDir dir;
  {
    TSqlConnection old;
    old.DatabasePath = dir / "history.db";
    TSqlQuery query(old);
    for (const char* sql :
         {"CREATE TABLE runs (number INTEGER PRIMARY KEY AUTOINCREMENT, started INTEGER NOT NULL,"
          " ended INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL, status TEXT NOT NULL,"
          " undone_by INTEGER NOT NULL DEFAULT 0, undoes INTEGER NOT NULL DEFAULT 0)",
          "CREATE TABLE files (id INTEGER PRIMARY KEY, run INTEGER NOT NULL, path TEXT NOT NULL,"
          " existed INTEGER NOT NULL, kept TEXT NOT NULL, kept_size INTEGER NOT NULL, kept_time INTEGER NOT NULL,"
          " mode INTEGER NOT NULL, owner INTEGER NOT NULL, grp INTEGER NOT NULL, written_exists INTEGER NOT NULL,"
          " written_size INTEGER NOT NULL, written_hash TEXT NOT NULL, undone INTEGER NOT NULL DEFAULT 0)",
          "INSERT INTO runs (started, name, status) VALUES (5, 'Old run', 'whole')"}) {
      query.SetSQL(sql);
      query.ExecSQL();
    }
    chmod((dir / "history.db").c_str(), 0600);
  }
  for (int opened = 0; opened < 2; ++opened) {
    TRunHistory history(dir.Path() + "/");
    const std::int64_t run = history.BeginRun("New run", 100);
    THistoryFile file = Entry(run, "/data/a.txt", "", 0);
    file.FolderDevice = 7;
    file.FolderInode = 8 + opened;
    history.AddFile(file);
    const std::vector<THistoryFile> files = history.Files(run);
    ASSERT_EQ(files.size(), 1u) << opened;
    EXPECT_EQ(files[0].FolderInode, 8 + opened);
    EXPECT_EQ(history.Runs().back().Name, "Old run");
  }
}

TEST(RunHistory, RunWhoseProcessWentCountsAsKilledAndRunsBesideItAsRunning) {
  TTempDir dir;
  TRunHistory watcher(dir.Path() + "/");
  std::int64_t killed = 0, going = 0;
  {
    TRunHistory gone(dir.Path() + "/");
    killed = gone.BeginRun("gone", 1);
  }
  // Has to outlive the checks below: destroying it without EndRun would turn its run into a killed
  // one, as happened to `gone`.
  TRunHistory other(dir.Path() + "/");
  going = other.BeginRun("going", 2);
  EXPECT_FALSE(watcher.Alive(killed));
  EXPECT_TRUE(watcher.Alive(going));
  EXPECT_EQ(watcher.FindRun(killed)->Status, RunKilled);
  EXPECT_EQ(watcher.FindRun(going)->Status, RunRunning);
  // A run going on is never dropped, nor undone as the newest.
  watcher.Prune(0, 0);
  EXPECT_EQ(Numbers(watcher.Runs()), (std::vector<std::int64_t>{going}));
  EXPECT_FALSE(watcher.NewestNotUndone());
}

TEST(RunHistory, UndoneRunsAreMarkedAndPassedOverAsNewest) {
  TTempDir dir;
  TRunHistory history(dir.Path() + "/");
  const std::int64_t first = FinishedRun(history, "first", 1);
  const std::int64_t second = FinishedRun(history, "second", 1);
  EXPECT_EQ(history.NewestNotUndone()->Number, second);
  const std::int64_t undo = history.BeginRun("undo", 3, second);
  history.MarkUndone(second, {history.Files(second)[0].Id}, undo);
  history.EndRun(undo, RunWhole, 4);
  EXPECT_TRUE(history.Files(second)[0].Undone);
  EXPECT_EQ(history.KeptBytes(second), 0);
  EXPECT_EQ(history.FindRun(second)->UndoneBy, undo);
  EXPECT_EQ(history.FindRun(undo)->Undoes, second);
  // The undo is a run of its own, and may be undone in its turn; passed over, the run
  // before the one it undid is the newest.
  EXPECT_EQ(history.NewestNotUndone()->Number, undo);
  EXPECT_EQ(history.NewestNotUndone(true)->Number, first);
  history.MarkUndone(undo, {}, 99);
  EXPECT_EQ(history.NewestNotUndone()->Number, first);
  // A run that recorded nothing is forgotten.
  const std::int64_t empty = history.BeginRun("nothing", 5);
  history.ForgetRun(empty);
  EXPECT_FALSE(history.FindRun(empty));
}

TEST(RunHistory, PruneDropsTheOldestRunsWithTheirKeptContents) {
  TTempDir dir;
  TRunHistory history(dir.Path() + "/");
  // A kept content of a run dropped earlier, whose removal a kill interrupted.
  const std::int64_t gone = history.BeginRun("gone", 1);
  history.ForgetRun(gone);
  WriteFile(dir / TRunHistory::KeptName(gone, 3), "orphan");
  std::vector<std::int64_t> runs;
  for (const char* name : {"a", "b", "c", "d", "e"}) runs.push_back(FinishedRun(history, name, 100));
  // One of a run begun since (by another process) is its own.
  WriteFile(dir / TRunHistory::KeptName(runs.back() + 1, 1), "begun");

  // By count: the last three stay.
  EXPECT_EQ(history.Prune(3, 1 << 20), (std::vector<std::int64_t>{runs[1], runs[0]}));
  EXPECT_EQ(Numbers(history.Runs()), (std::vector<std::int64_t>{runs[4], runs[3], runs[2]}));
  EXPECT_FALSE(Exists(dir / TRunHistory::KeptName(runs[0], 1)));
  EXPECT_FALSE(Exists(dir / TRunHistory::KeptName(runs[1], 1)));
  EXPECT_TRUE(Exists(dir / TRunHistory::KeptName(runs[2], 1)));
  EXPECT_FALSE(Exists(dir / TRunHistory::KeptName(gone, 3)));
  EXPECT_TRUE(Exists(dir / TRunHistory::KeptName(runs.back() + 1, 1)));

  // By size: 250 bytes hold the two newest of 100 each; the history directory stays under it.
  EXPECT_EQ(history.Prune(50, 250), (std::vector<std::int64_t>{runs[2]}));
  EXPECT_EQ(Numbers(history.Runs()), (std::vector<std::int64_t>{runs[4], runs[3]}));
  EXPECT_TRUE(Exists(dir / TRunHistory::KeptName(runs[3], 1)));
  EXPECT_FALSE(Exists(dir / TRunHistory::KeptName(runs[2], 1)));
  // Within both limits nothing goes.
  EXPECT_TRUE(history.Prune(50, 250).empty());
}

TEST(RunHistory, LimitSizes) {
  const struct {
    const char* Text;
    std::optional<std::int64_t> Bytes;
  } cases[] = {
      {"500M", std::int64_t(500) << 20},
      {"10G", std::int64_t(10) << 30},
      {"2048K", std::int64_t(2048) << 10},
      {"1000", 1000},
      {"0", 0},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"-5M", std::nullopt},
      {"5 M", std::nullopt},
      {"5MB", std::nullopt},
      {"99999999999T", std::nullopt},
  };
  // K, M and G shift by 10, 20 and 30 bits, so 2048K is 2097152 bytes. Zero is a valid limit,
  // distinct from the empty result that malformed or overflowing text gives.
  for (const auto& c : cases) EXPECT_EQ(ParseHistoryLimit(c.Text), c.Bytes) << c.Text;
}

}  // namespace
}  // namespace qln
