// The run history and its undo, tried on the real qln executable: runs in same-file and
// target mode, on the history's file system and on a tmpfs, through links and hard links;
// files changed after a run; an older run undone over a newer one; the size limit; and
// kills at any moment of a run or an undo.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// A file as a test compares it: its bytes and its mode.
struct TFileState {
  std::string Bytes;
  mode_t Mode = 0;
  bool operator==(const TFileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TFileState& state) {
  return out << std::oct << state.Mode << std::dec << " [" << state.Bytes.substr(0, 40) << "]";
}

std::map<std::string, TFileState> States(const std::vector<std::string>& paths) {
  std::map<std::string, TFileState> states;
  for (const std::string& path : paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) states[path] = {ReadFile(path), st.st_mode & 07777};
  }
  return states;
}

// A directory on a tmpfs (/dev/shm), another file system than the history's, removed
// with everything in it.
class TOtherFileSystemDir {
 public:
  TOtherFileSystemDir() {
    std::string path = "/dev/shm/qln-history-XXXXXX";
    if (mkdtemp(path.data())) Path_ = path;
  }
  ~TOtherFileSystemDir() {
    if (!Path_.empty()) fs::remove_all(Path_);
  }
  TOtherFileSystemDir(const TOtherFileSystemDir&) = delete;
  TOtherFileSystemDir& operator=(const TOtherFileSystemDir&) = delete;
  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
};

// The lines that `command` (qln and its arguments, or a program that starts it so, such
// as another user's), a listing of the history, prints.
std::vector<std::string> ListedHistory(const std::vector<std::string>& command,
                                       const std::vector<std::string>& environment = {}) {
  const test::TRunResult listed =
      test::RunProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), "", environment);
  EXPECT_EQ(listed.ExitStatus, 0) << listed.Stderr;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < listed.Stdout.size();) {
    const std::size_t end = listed.Stdout.find('\n', start);
    lines.push_back(listed.Stdout.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// qln installed beside a qln.dat: its history is the history/ directory beside it.
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() {
    test::MakeDatabaseWithTables(Db);
    Qln = test::InstallQln(Dir.Path());
  }

  // A profile `name` that puts "X" at the start of every line, with the rows `rows`.
  void Profile(const std::string& name, const std::vector<test::TSourceTargetRow>& rows) {
    const int id = test::AddCopyProfile(Db, name);
    test::ExecSql(Db, "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + std::to_string(id));
    for (const test::TSourceTargetRow& row : rows) test::AddSourceTarget(Db, id, row);
  }
  test::TRunResult Run(const std::string& profile, const std::vector<std::string>& environment = {}) {
    return test::RunProgram(Qln, {"/p:" + profile, "/l:" + Dir / "run.log"}, "", environment);
  }
  test::TRunResult Qln_(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return test::RunProgram(Qln, args, "", environment);
  }
  // The runs `qln --history` lists, one line each, after the line that says where the
  // history is (history/ beside qln.dat).
  std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines = ListedHistory({Qln, "--history"});
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return lines;
    EXPECT_EQ(lines.front(), "History: " + Dir / "history/");
    lines.erase(lines.begin());
    return lines;
  }
  // Every entry of the history that is not undone names a kept content that is there, of
  // the size it tells.
  void ExpectEveryKeptContentHeld() {
    const std::string history = Dir / "history/";
    if (!test::Exists(history + "history.db")) return;
    for (const std::string& row :
         test::QueryRows(history + "history.db", "SELECT kept, kept_size FROM files WHERE kept <> '' AND undone = 0")) {
      const std::string kept = row.substr(0, row.find('|'));
      struct stat st {};
      ASSERT_EQ(stat((history + kept).c_str(), &st), 0) << "the history tells of " << kept << ", which is gone";
      EXPECT_EQ(std::to_string(st.st_size), row.substr(row.find('|') + 1)) << kept;
    }
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  std::string Qln;
};

// Same-file mode over plain files, a file with two names and a link, on the history's file
// system and on another: after the undo every file is byte for byte and mode for mode
// what it was, the two names still one file and the link still a link. The undo is a run of
// its own and takes back in its turn.
TEST_F(HistoryTest, SameFileRunIsUndoneOnEitherFileSystem) {
  TOtherFileSystemDir tmpfs;
  for (const std::string& base : {Dir.Path(), tmpfs.Path()}) {
    if (base.empty()) continue;
    SCOPED_TRACE(base);
    fs::remove_all(Dir / "history");
    fs::remove_all(base + "/data");
    const std::string data = base + "/data/";
    fs::create_directories(data + "real");
    WriteFile(data + "plain.txt", "one\r\ntwo\r\n");
    chmod((data + "plain.txt").c_str(), 0640);
    WriteFile(data + "linked.txt", "shared\n");
    fs::create_hard_link(data + "linked.txt", data + "real/second-name");
    WriteFile(data + "real/target.txt", "through a link\n");
    chmod((data + "real/target.txt").c_str(), 0604);
    fs::create_symlink(data + "real/target.txt", data + "link.txt");
    const std::vector<std::string> paths{data + "plain.txt", data + "linked.txt", data + "real/second-name",
                                         data + "real/target.txt"};
    const auto before = States(paths);
    const std::string profile = "Mark" + std::to_string(base.size());
    Profile(profile, {{.IsDir = true, .Source = data, .Filter = "*.txt", .Same = true}});

    const test::TRunResult run = Run(profile);
    ASSERT_EQ(run.ExitStatus, 0) << ReadFile(Dir / "run.log");
    EXPECT_EQ(ReadFile(data + "plain.txt"), "Xone\r\nXtwo\r\n");
    EXPECT_EQ(ReadFile(data + "real/second-name"), "Xshared\n");
    EXPECT_EQ(ReadFile(data + "real/target.txt"), "Xthrough a link\n");
    std::vector<std::string> lines = HistoryLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), "1\t");
    EXPECT_NE(lines[0].find("\tprofile " + profile + "\t3 files\twhole"), std::string::npos) << lines[0];
    ExpectEveryKeptContentHeld();

    const test::TRunResult undo = Qln_({"--undo"});
    EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
    EXPECT_EQ(States(paths), before);
    EXPECT_TRUE(fs::equivalent(data + "linked.txt", data + "real/second-name"));
    EXPECT_TRUE(fs::is_symlink(data + "link.txt"));
    lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\tundo of run 1\t3 files\twhole"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\tundone by 2"), std::string::npos) << lines[1];
    ExpectEveryKeptContentHeld();

    // The undo taken back: the run's result is there again.
    const test::TRunResult redo = Qln_({"--undo", "2"});
    EXPECT_EQ(redo.ExitStatus, 0) << redo.Stderr;
    EXPECT_EQ(ReadFile(data + "plain.txt"), "Xone\r\nXtwo\r\n");
    EXPECT_EQ(ReadFile(data + "real/second-name"), "Xshared\n");
    EXPECT_EQ(ReadFile(data + "real/target.txt"), "Xthrough a link\n");
    fs::remove_all(base + "/data");
  }
}

// Target mode: a target the run replaced gets its content back, one it created goes.
TEST_F(HistoryTest, TargetModeUndoRestoresReplacedTargetsAndRemovesCreatedOnes) {
  TOtherFileSystemDir tmpfs;
  fs::create_directories(Dir / "in");
  WriteFile(Dir / "in/old.txt", "new content\n");
  WriteFile(Dir / "in/new.txt", "fresh\n");
  for (const std::string& out : {Dir / "out/", tmpfs.Path() + "/out/"}) {
    if (out.starts_with("/out")) continue;
    SCOPED_TRACE(out);
    fs::create_directories(out);
    WriteFile(out + "old.txt", "old target\n");
    chmod((out + "old.txt").c_str(), 0600);
    const auto before = States({out + "old.txt"});
    const std::string profile = "Copy" + std::to_string(out.size());
    Profile(profile, {{.IsDir = true, .Source = Dir / "in/", .Filter = "*.txt", .Target = out}});
    ASSERT_EQ(Run(profile).ExitStatus, 0) << ReadFile(Dir / "run.log");
    EXPECT_EQ(ReadFile(out + "old.txt"), "Xnew content\n");
    EXPECT_EQ(ReadFile(out + "new.txt"), "Xfresh\n");

    const test::TRunResult undo = Qln_({"--undo"});
    EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
    EXPECT_EQ(States({out + "old.txt"}), before);
    EXPECT_FALSE(test::Exists(out + "new.txt"));
    EXPECT_NE(undo.Stdout.find("Removed " + out + "new.txt"), std::string::npos) << undo.Stdout;
  }
}

// A file changed after the run is left and named; an older run undone over a newer one
// refuses the files the newer one changed, and takes them once the newer one is undone.
TEST_F(HistoryTest, FilesChangedSinceTheRunAreLeftAndNamed) {
  WriteFile(Dir / "a.txt", "a\n");
  WriteFile(Dir / "b.txt", "b\n");
  Profile("Both", {{.Source = Dir / "a.txt", .Same = true}, {.Source = Dir / "b.txt", .Same = true}});
  Profile("OnlyA", {{.Source = Dir / "a.txt", .Same = true}});
  ASSERT_EQ(Run("Both").ExitStatus, 0);
  ASSERT_EQ(Run("OnlyA").ExitStatus, 0);
  WriteFile(Dir / "b.txt", "edited by hand\n");

  test::TRunResult undo = Qln_({"--undo", "1"});
  EXPECT_EQ(undo.ExitStatus, 1);
  EXPECT_NE(undo.Stderr.find(Dir / "a.txt: changed since run 1"), std::string::npos) << undo.Stderr;
  EXPECT_NE(undo.Stderr.find(Dir / "b.txt: changed since run 1"), std::string::npos) << undo.Stderr;
  EXPECT_EQ(ReadFile(Dir / "a.txt"), "XXa\n");

  undo = Qln_({"--undo", "2"});
  EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
  EXPECT_EQ(ReadFile(Dir / "a.txt"), "Xa\n");
  undo = Qln_({"--undo", "1"});
  EXPECT_EQ(undo.ExitStatus, 1);
  EXPECT_EQ(ReadFile(Dir / "a.txt"), "a\n");
  EXPECT_EQ(ReadFile(Dir / "b.txt"), "edited by hand\n");
  EXPECT_NE(undo.Stderr.find(Dir / "b.txt: changed since run 1"), std::string::npos) << undo.Stderr;

  for (const std::vector<std::string>& malformed :
       std::vector<std::vector<std::string>>{{"--undo", "x"}, {"--undo", "0"}, {"--undo", "1", "2"}})
    EXPECT_EQ(Qln_(malformed).ExitStatus, 2);
  undo = Qln_({"--undo", "99"});
  EXPECT_EQ(undo.ExitStatus, 1);
  EXPECT_NE(undo.Stderr.find("no run 99"), std::string::npos) << undo.Stderr;
}

// `qln --undo` again and again walks back through the runs, newest first, passing over
// the undos; `qln --undo N` takes back any run, an undo too (a redo).
TEST_F(HistoryTest, RepeatedUndoWalksBackAndUndoOfAnUndoRedoes) {
  WriteFile(Dir / "a.txt", "a\n");
  Profile("Mark", {{.Source = Dir / "a.txt", .Same = true}});
  for (int run = 0; run < 3; ++run) ASSERT_EQ(Run("Mark").ExitStatus, 0);
  ASSERT_EQ(ReadFile(Dir / "a.txt"), "XXXa\n");
  for (const char* expected : {"XXa\n", "Xa\n", "a\n"}) {
    const test::TRunResult undo = Qln_({"--undo"});
    EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
    EXPECT_EQ(ReadFile(Dir / "a.txt"), expected);
  }
  const test::TRunResult none = Qln_({"--undo"});
  EXPECT_EQ(none.ExitStatus, 1);
  EXPECT_NE(none.Stderr.find("no run to undo"), std::string::npos) << none.Stderr;
  // Run 6 undid run 1: undone in its turn, run 1's result is back.
  const test::TRunResult redo = Qln_({"--undo", "6"});
  EXPECT_EQ(redo.ExitStatus, 0) << redo.Stderr;
  EXPECT_EQ(ReadFile(Dir / "a.txt"), "Xa\n");
}

// A run that needs more than the size limit keeps what fits and its log names the files
// that are not undoable; QLN_HISTORY=off keeps nothing at all.
TEST_F(HistoryTest, SizeLimitKeepsWhatFitsAndHistoryCanBeOff) {
  const std::string line(59, 'y');
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) WriteFile(Dir / name, line + "\n");
  Profile("Three", {{.IsDir = true, .Source = Dir.Path() + "/", .Filter = "?.txt", .Same = true}});
  ASSERT_EQ(Run("Three", {"QLN_HISTORY_LIMIT=100"}).ExitStatus, 0);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_EQ(log.find("Not undoable (over the history's size limit): " + Dir / "1.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("Not undoable (over the history's size limit): " + Dir / "2.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("Not undoable (over the history's size limit): " + Dir / "3.txt"), std::string::npos) << log;
  const test::TRunResult undo = Qln_({"--undo"});
  EXPECT_EQ(undo.ExitStatus, 1);
  EXPECT_EQ(ReadFile(Dir / "1.txt"), line + "\n");
  EXPECT_EQ(ReadFile(Dir / "2.txt"), "X" + line + "\n");
  EXPECT_NE(undo.Stderr.find(Dir / "2.txt: not undoable"), std::string::npos) << undo.Stderr;

  EXPECT_EQ(Run("Three", {"QLN_HISTORY_LIMIT=lots"}).ExitStatus, 1);
  EXPECT_NE(ReadFile(Dir / "run.log").find("QLN_HISTORY_LIMIT is no size"), std::string::npos);
  EXPECT_EQ(ReadFile(Dir / "1.txt"), line + "\n");

  fs::remove_all(Dir / "history");
  ASSERT_EQ(Run("Three", {"QLN_HISTORY=off"}).ExitStatus, 0);
  EXPECT_EQ(ReadFile(Dir / "1.txt"), "X" + line + "\n");
  EXPECT_FALSE(test::Exists(Dir / "history"));
}

// A run that fails at a file it cannot replace records only what it replaced: the file
// it left has no entry and no kept content (no second name of it in the history), and the
// undo of the run takes back what it replaced and says nothing of the rest.
TEST_F(HistoryTest, FailedRunRecordsOnlyTheFilesItReplaced) {
  fs::create_directories(Dir / "data");
  WriteFile(Dir / "data/a.txt", "a\n");
  WriteFile(Dir / "data/b.txt", "b\n");
  chmod((Dir / "data/b.txt").c_str(), 0444);
  Profile("Both", {{.IsDir = true, .Source = Dir / "data/", .Filter = "*.txt", .Same = true}});
  ASSERT_EQ(Run("Both").ExitStatus, 1);
  EXPECT_TRUE(ReadFile(Dir / "run.log").ends_with("Error: Copying to target file error.\r\n"));
  EXPECT_EQ(fs::hard_link_count(Dir / "data/b.txt"), 1u);
  const std::vector<std::string> lines = HistoryLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\t1 file\tfailed"), std::string::npos) << lines[0];
  std::vector<std::string> kept = test::Listing(Dir / "history");
  std::erase_if(kept, [](const std::string& name) { return name.size() < 2 || name[0] != 'r' || !isdigit(name[1]); });
  EXPECT_EQ(kept, std::vector<std::string>{"r1-1"});

  const test::TRunResult undo = Qln_({"--undo", "1"});
  EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
  EXPECT_EQ(undo.Stdout, "Restored " + Dir / "data/a.txt\n");
  EXPECT_EQ(undo.Stderr.find("b.txt"), std::string::npos) << undo.Stderr;
  EXPECT_EQ(ReadFile(Dir / "data/a.txt"), "a\n");
  EXPECT_EQ(ReadFile(Dir / "data/b.txt"), "b\n");
}

// Runs started together while there is no history yet make one between them: none fails
// for the database being made or locked by another.
TEST_F(HistoryTest, RunsStartedTogetherMakeTheHistoryWithoutFailing) {
  constexpr int Runs = 6;
  for (int run = 0; run < Runs; ++run) {
    const std::string file = Dir / ("f" + std::to_string(run) + ".txt");
    Profile("P" + std::to_string(run), {{.Source = file, .Same = true}});
  }
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(Dir / "history");
    std::vector<test::TStartedProgram> started;
    for (int run = 0; run < Runs; ++run) {
      WriteFile(Dir / ("f" + std::to_string(run) + ".txt"), "line\n");
      started.push_back(test::StartProgram(
          Qln, {"/p:P" + std::to_string(run), "/l:" + Dir / ("run" + std::to_string(run) + ".log")}));
    }
    for (int run = 0; run < Runs; ++run) {
      const test::TRunResult ended = test::WaitForProgram(started[static_cast<std::size_t>(run)]);
      EXPECT_EQ(ended.ExitStatus, 0) << ReadFile(Dir / ("run" + std::to_string(run) + ".log"));
    }
    ASSERT_EQ(HistoryLines().size(), static_cast<std::size_t>(Runs));
  }
}

// Under a file size limit that the history has passed already, neither a run, nor an undo,
// nor the listing is ended by SIGXFSZ: each says that the limit is reached, and the file
// stays as it was.
TEST_F(HistoryTest, FileSizeLimitOfTheHistoryIsSaid) {
  fs::create_directories(Dir / "data");
  for (int i = 0; i < 40; ++i) WriteFile(Dir / ("data/f" + std::to_string(i) + ".txt"), "line\n");
  Profile("All", {{.IsDir = true, .Source = Dir / "data/", .Filter = "*.txt", .Same = true}});
  ASSERT_EQ(Run("All").ExitStatus, 0);
  ASSERT_GT(fs::file_size(Dir / "history/history.db") + fs::file_size(Dir / "history/history.db-wal"), 65536u);
  // The shell's limit is in blocks of 512 bytes: 16 KiB, far more than a log needs.
  const auto limited = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all{"-c", "ulimit -f 32 && exec \"$0\" \"$@\"", Qln};
    all.insert(all.end(), args.begin(), args.end());
    return test::RunProgram("/bin/sh", all);
  };
  const std::string said = "the file size limit (ulimit -f) is reached";
  const test::TRunResult run = limited({"/p:All", "/l:" + Dir / "run.log"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Stderr;
  EXPECT_NE(ReadFile(Dir / "run.log").find(said), std::string::npos) << ReadFile(Dir / "run.log");
  EXPECT_EQ(ReadFile(Dir / "data/f0.txt"), "Xline\n");
  const test::TRunResult undo = limited({"--undo"});
  EXPECT_EQ(undo.ExitStatus, 1) << undo.Stderr;
  EXPECT_NE(undo.Stderr.find(said), std::string::npos) << undo.Stderr;
  EXPECT_EQ(ReadFile(Dir / "data/f0.txt"), "Xline\n");
  EXPECT_LE(limited({"--history"}).ExitStatus, 1);
}

// A program and its first arguments that run what follows as the user nobody; empty where
// this test cannot (it is not root, or setpriv is missing).
std::vector<std::string> AsNobody() {
  if (geteuid() != 0 || !test::Exists("/usr/bin/setpriv")) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// A history directory others may read is refused, unless it is the user's and empty: then
// it is made private, and the content a run replaced is no other user's to read, though the
// file it came from was readable where it lay (in a folder of the user's alone).
TEST_F(HistoryTest, HistoryDirectoryOthersMayReadIsRefusedOrMadePrivate) {
  fs::create_directories(Dir / "private");
  chmod((Dir / "private").c_str(), 0700);
  WriteFile(Dir / "private/secret.txt", "password\n");
  chmod((Dir / "private/secret.txt").c_str(), 0644);
  chmod(Dir.Path().c_str(), 0755);
  Profile("Secret", {{.Source = Dir / "private/secret.txt", .Same = true}});
  fs::create_directories(Dir / "history");
  chmod((Dir / "history").c_str(), 0755);
  WriteFile(Dir / "history/left", "");
  ASSERT_EQ(Run("Secret").ExitStatus, 1);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_NE(log.find("refused the directory " + Dir / "history: others may read it"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(Dir / "private/secret.txt"), "password\n");

  fs::remove(Dir / "history/left");
  ASSERT_EQ(Run("Secret").ExitStatus, 0) << ReadFile(Dir / "run.log");
  EXPECT_EQ(fs::status(Dir / "history").permissions(), fs::perms::owner_all);
  const std::vector<std::string> nobody = AsNobody();
  if (nobody.empty()) GTEST_SKIP() << "reading as another user needs root";
  std::vector<std::string> args(nobody.begin() + 1, nobody.end());
  args.insert(args.end(), {"/bin/cat", Dir / "history/r1-1"});
  const test::TRunResult read = test::RunProgram(nobody.front(), args);
  EXPECT_NE(read.ExitStatus, 0);
  EXPECT_EQ(read.Stdout.find("password"), std::string::npos);
}

// Where the folder beside qln.dat cannot be written (qln.dat itself may be read-only), the
// history is the user's own below XDG_STATE_HOME, and --history says so first.
TEST_F(HistoryTest, ReadOnlyPortableLayoutKeepsTheHistoryInTheUsersState) {
  enum class TWay { ReadOnlyDatabase, ReadOnlyMount, FolderOthersCannotWrite };
  for (const TWay way : {TWay::ReadOnlyDatabase, TWay::ReadOnlyMount, TWay::FolderOthersCannotWrite}) {
    SCOPED_TRACE(static_cast<int>(way));
    const test::TTempDir base;
    const std::string app = base / "app/", data = base / "data/", state = base / "state/";
    fs::create_directories(app);
    fs::create_directories(data);
    fs::create_directories(state);
    test::MakeDatabaseWithTables(app + "qln.dat");
    const std::string qln = test::InstallQln(app);
    const int id = test::AddCopyProfile(app + "qln.dat", "Mark");
    test::ExecSql(app + "qln.dat",
                  "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + std::to_string(id));
    test::AddSourceTarget(app + "qln.dat", id, {.Source = data + "a.txt", .Same = true});
    WriteFile(data + "a.txt", "a\n");
    std::vector<std::string> command;
    bool mounted = false;
    if (way == TWay::ReadOnlyDatabase) {
      chmod((app + "qln.dat").c_str(), 0444);
    } else if (way == TWay::ReadOnlyMount) {
      mounted = mount(app.c_str(), app.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (mounted && mount(nullptr, app.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        umount(app.c_str());
        mounted = false;
      }
      if (!mounted) continue;  // needs root, where mounts may be made
    } else {
      command = AsNobody();
      if (command.empty()) continue;
      chmod(base.Path().c_str(), 0755);
      chmod(app.c_str(), 0555);
      for (const std::string& path : {data, data + "a.txt", state}) chown(path.c_str(), 65534, 65534);
    }
    const std::vector<std::string> environment{"XDG_STATE_HOME=" + state};
    const std::string history = way == TWay::ReadOnlyDatabase ? app + "history/" : state + "quillon/history/";
    command.insert(command.end(), {qln, "/p:Mark", "/l:" + data + "run.log"});
    const test::TRunResult run =
        test::RunProgram(command.front(), {command.begin() + 1, command.end()}, "", environment);
    EXPECT_EQ(run.ExitStatus, 0) << ReadFile(data + "run.log");
    EXPECT_EQ(ReadFile(data + "a.txt"), "Xa\n");
    EXPECT_TRUE(test::Exists(history + "history.db"));
    command.resize(command.size() - 2);
    command.push_back("--history");
    const std::vector<std::string> lines = ListedHistory(command, environment);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "History: " + history +
                  (way == TWay::ReadOnlyDatabase ? "" : " (the folder beside " + app + "qln.dat cannot be written)"));
    command.back() = "--undo";
    EXPECT_EQ(test::RunProgram(command.front(), {command.begin() + 1, command.end()}, "", environment).ExitStatus, 0);
    EXPECT_EQ(ReadFile(data + "a.txt"), "a\n");
    if (mounted) umount(app.c_str());
    chmod(app.c_str(), 0755);
  }
}

// The undo trusts no name the history holds: an entry whose kept content is named by a path
// (absolute, or leading out with "..") is refused, and the file that path leads to (here
// another user's, where the test runs as root) is neither moved nor changed. A folder put in
// place of the one the run wrote in (a link to another) is not written through.
TEST_F(HistoryTest, UndoRefusesNamesOutsideTheHistoryAndFoldersPutInPlace) {
  fs::create_directories(Dir / "data");
  fs::create_directories(Dir / "other");
  Profile("Mark", {{.Source = Dir / "data/a.txt", .Same = true}});
  const std::string shadow = Dir / "other/shadow";
  for (const std::string& kept : {shadow, std::string("../other/shadow"), std::string("r1-1/../../other/shadow")}) {
    SCOPED_TRACE(kept);
    fs::remove_all(Dir / "history");
    WriteFile(Dir / "data/a.txt", "a\n");
    WriteFile(shadow, "root:secret\n");
    chmod(shadow.c_str(), 0600);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(shadow.c_str(), 65534, 65534), 0);
    }
    const struct stat before = [&] {
      struct stat st {};
      stat(shadow.c_str(), &st);
      return st;
    }();
    ASSERT_EQ(Run("Mark").ExitStatus, 0);
    test::ExecSql(Dir / "history/history.db",
                  "UPDATE files SET kept = '" + kept + "', kept_size = " + std::to_string(before.st_size) +
                      ", kept_time = " +
                      std::to_string(std::int64_t(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec));
    const test::TRunResult undo = Qln_({"--undo", "1"});
    EXPECT_EQ(undo.ExitStatus, 1);
    EXPECT_NE(undo.Stderr.find(Dir / "data/a.txt: cannot be put back: its entry in the history is refused: \"" + kept +
                               "\" is no name of a content the history keeps"),
              std::string::npos)
        << undo.Stderr;
    EXPECT_EQ(ReadFile(Dir / "data/a.txt"), "Xa\n");
    struct stat after {};
    ASSERT_EQ(stat(shadow.c_str(), &after), 0);
    EXPECT_EQ(ReadFile(shadow), "root:secret\n");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }

  fs::remove_all(Dir / "history");
  WriteFile(Dir / "data/a.txt", "a\n");
  ASSERT_EQ(Run("Mark").ExitStatus, 0);
  fs::rename(Dir / "data", Dir / "data.moved");
  fs::create_directories(Dir / "elsewhere");
  WriteFile(Dir / "elsewhere/a.txt", "Xa\n");  // what the run wrote, so only the folder tells
  fs::create_directory_symlink(Dir / "elsewhere", Dir / "data");
  const test::TRunResult undo = Qln_({"--undo", "1"});
  EXPECT_EQ(undo.ExitStatus, 1);
  EXPECT_NE(undo.Stderr.find(Dir / "data/a.txt: cannot be put back: its folder is not the one run 1 wrote it in"),
            std::string::npos)
      << undo.Stderr;
  EXPECT_EQ(test::Listing(Dir / "elsewhere"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadFile(Dir / "elsewhere/a.txt"), "Xa\n");
  EXPECT_EQ(ReadFile(Dir / "data.moved/a.txt"), "Xa\n");
}

// Runs side by side, and a run beside an undo, each keep their own entries whole.
TEST_F(HistoryTest, RunsSideBySideAndBesideAnUndoKeepTheHistoryWhole) {
  std::vector<std::string> paths;
  for (const char* folder : {"a", "b", "c"}) {
    fs::create_directories(Dir / folder);
    for (int i = 0; i < 80; ++i) {
      paths.push_back(Dir / (std::string(folder) + "/f" + std::to_string(i) + ".txt"));
      WriteFile(paths.back(), std::string(folder) + " " + std::to_string(i) + "\n");
    }
    Profile(folder, {{.IsDir = true, .Source = Dir / (std::string(folder) + "/"), .Filter = "*.txt", .Same = true}});
  }
  const auto original = States(paths);
  test::TStartedProgram a = test::StartProgram(Qln, {"/p:a"});
  test::TStartedProgram b = test::StartProgram(Qln, {"/p:b"});
  EXPECT_EQ(test::WaitForProgram(a).ExitStatus, 0);
  EXPECT_EQ(test::WaitForProgram(b).ExitStatus, 0);
  std::vector<std::string> lines = HistoryLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_NE(line.find("\t80 files\twhole"), std::string::npos) << line;

  test::TStartedProgram undo = test::StartProgram(Qln, {"--undo", "1"});
  test::TStartedProgram c = test::StartProgram(Qln, {"/p:c"});
  EXPECT_EQ(test::WaitForProgram(undo).ExitStatus, 0);
  EXPECT_EQ(test::WaitForProgram(c).ExitStatus, 0);
  // Every run of a profile not taken back yet is undone: all is as it was.
  lines = HistoryLines();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    if (line.find("\tprofile ") == std::string::npos || line.find("undone by") != std::string::npos) continue;
    const test::TRunResult back = Qln_({"--undo", line.substr(0, line.find('\t'))});
    EXPECT_EQ(back.ExitStatus, 0) << line << "\n" << back.Stderr;
  }
  EXPECT_EQ(States(paths), original);
  ExpectEveryKeptContentHeld();
}

// Runs at once, round after round, over the files `paths`: run r of a round is the
// profile "Slot<r>", which puts "X" at the start of the line "slot<r>;" of every file.
struct TRoundsResult {
  // Per file, per slot: the changes the runs' logs report done.
  std::map<std::string, std::vector<int>> Reported;
  std::vector<std::string> Failures;  // the log of each run that did not end with 0
};

// The changes a run's log reports done: per file, the count of its "Modified:" line,
// where no error follows it.
void AddReported(const std::string& log, int slot, std::map<std::string, std::vector<int>>& reported) {
  std::string source;
  int modified = 0;
  const auto close = [&] {
    if (!source.empty()) reported[source][static_cast<std::size_t>(slot)] += modified;
    source.clear();
  };
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find("\r\n", start), log.size());
    const std::string line = log.substr(start, end - start);
    start = end + 2;
    if (line.starts_with("SOURCE: ")) {
      close();
      source = line.substr(8);
      modified = 0;
    } else if (const std::size_t at = line.find("Modified: "); at != std::string::npos) {
      modified = std::stoi(line.substr(at + 10));
    } else if (line.starts_with("Error:")) {
      source.clear();
    }
  }
  close();
}

// The "X"s at the start of the line "slot<slot>;" of `content`.
int Marks(const std::string& content, int slot) {
  const std::size_t line = content.find("slot" + std::to_string(slot) + ";");
  if (line == std::string::npos) return -1;
  const std::size_t start = content.rfind('\n', line) == std::string::npos ? 0 : content.rfind('\n', line) + 1;
  return static_cast<int>(line - start);
}

class HistoryRoundsTest : public HistoryTest {
 protected:
  // Files of `slots` lines "slot<r>;" at `paths`, and the profiles "Slot<r>" over `row`.
  void Prepare(const std::vector<std::string>& paths, int slots, test::TSourceTargetRow row) {
    Content.clear();
    for (int slot = 0; slot < slots; ++slot) Content += "slot" + std::to_string(slot) + ";\n";
    for (const std::string& path : paths) {
      fs::create_directories(fs::path(path).parent_path());
      WriteFile(path, Content);
    }
    for (int slot = 0; slot < slots; ++slot) {
      const std::string name = "Slot" + std::to_string(slot);
      const int id = test::AddCopyProfile(Db, name);
      const std::string profile = std::to_string(id), pattern = "slot" + std::to_string(slot) + ";";
      test::ExecSql(Db, "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + profile);
      test::ExecSql(Db, "UPDATE selections SET SELallLines = 0, SELuseContain = 1, SELcontainPtrn = '" + pattern +
                            "' WHERE SELprofileID = " + profile);
      test::AddSourceTarget(Db, id, row);
    }
  }
  TRoundsResult Rounds(const std::vector<std::string>& paths, int slots, int rounds,
                       const std::vector<std::string>& environment = {}) {
    TRoundsResult result;
    for (const std::string& path : paths) result.Reported[path].assign(static_cast<std::size_t>(slots), 0);
    for (int round = 0; round < rounds; ++round) {
      std::vector<test::TStartedProgram> started;
      for (int slot = 0; slot < slots; ++slot)
        started.push_back(test::StartProgram(
            Qln, {"/p:Slot" + std::to_string(slot), "/l:" + Dir / ("slot" + std::to_string(slot) + ".log")}, "",
            environment));
      for (int slot = 0; slot < slots; ++slot) {
        const test::TRunResult ended = test::WaitForProgram(started[static_cast<std::size_t>(slot)]);
        const std::string log = ReadFile(Dir / ("slot" + std::to_string(slot) + ".log"));
        if (ended.ExitStatus != 0) result.Failures.push_back(log + ended.Stderr);
        AddReported(log, slot, result.Reported);
      }
    }
    return result;
  }
  // Every file holds every change the runs reported.
  static void ExpectReportedHeld(const TRoundsResult& result, int slots) {
    for (const auto& [path, reported] : result.Reported) {
      const std::string content = ReadFile(path);
      for (int slot = 0; slot < slots; ++slot)
        EXPECT_EQ(Marks(content, slot), reported[static_cast<std::size_t>(slot)]) << path << " slot " << slot;
    }
  }

  std::string Content;  // what Prepare wrote into each file
};

// Eight runs at once over the 24 files of one folder, 40 rounds: with the history on as
// with it off, no change a run reports done is lost, and no run fails: a run that meets a
// file another one rewrites waits for it and works on its result.
TEST_F(HistoryRoundsTest, RunsAtOnceOverOneFolderLoseNothingAndFailNothing) {
  constexpr int Slots = 8, Rounds_ = 40;
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) paths.push_back(Dir / ("data/f" + std::to_string(i) + ".txt"));
  Prepare(paths, Slots, {.IsDir = true, .Source = Dir / "data/", .Filter = "*.txt", .Same = true});
  const TRoundsResult result = Rounds(paths, Slots, Rounds_);
  ExpectReportedHeld(result, Slots);
  EXPECT_EQ(result.Failures.size(), 0u) << (result.Failures.empty() ? "" : result.Failures.front());
  for (const auto& [path, reported] : result.Reported) EXPECT_EQ(reported, std::vector<int>(Slots, Rounds_)) << path;
  ExpectEveryKeptContentHeld();
}

// Eight tree runs at once over one tree, history on and off: every run ends with 0 and
// every file holds the work of all eight.
TEST_F(HistoryRoundsTest, TreeRunsAtOnceAllEndWholeAndEveryFileHoldsAllTheirWork) {
  constexpr int Slots = 8, Rounds_ = 5;
  std::vector<std::string> paths;
  for (const char* folder : {"tree/", "tree/a/", "tree/a/b/", "tree/c/"})
    for (int i = 0; i < 6; ++i) paths.push_back(Dir / (folder + std::string("f") + std::to_string(i) + ".txt"));
  Prepare(paths, Slots, {.IsDir = true, .Subfolders = true, .Source = Dir / "tree/", .Filter = "*.txt", .Same = true});
  for (const char* history : {"QLN_HISTORY=on", "QLN_HISTORY=off"}) {
    SCOPED_TRACE(history);
    for (const std::string& path : paths) WriteFile(path, Content);
    const TRoundsResult result = Rounds(paths, Slots, Rounds_, {history});
    EXPECT_EQ(result.Failures.size(), 0u) << (result.Failures.empty() ? "" : result.Failures.front());
    ExpectReportedHeld(result, Slots);
    for (const auto& [path, reported] : result.Reported) EXPECT_EQ(reported, std::vector<int>(Slots, Rounds_)) << path;
  }
}

// Killed at any moment of a run or of an undo, qln never leaves the history telling of a
// content it does not hold, and an undo afterwards brings every file back to what it was.
TEST_F(HistoryTest, KillsDuringRunsAndUndosLoseNothing) {
  fs::create_directories(Dir / "data");
  std::vector<std::string> paths;
  std::string content;
  for (int line = 0; line < 400; ++line) content += "line " + std::to_string(line) + "\n";
  for (int i = 0; i < 150; ++i) {
    paths.push_back(Dir / ("data/f" + std::to_string(i) + ".txt"));
    WriteFile(paths.back(), content);
  }
  const auto original = States(paths);
  Profile("All", {{.IsDir = true, .Source = Dir / "data/", .Filter = "*.txt", .Same = true}});
  const auto start = [&](bool undo) {
    return undo ? test::StartStopped(Qln, {"--undo"}) : test::StartStopped(Qln, {"/p:All", "/l:" + Dir / "run.log"});
  };
  // The writes of working files, kept contents and the log: not those of the history's
  // database, whose number its checkpoints change from run to run.
  const auto work = [](const test::TSystemCall& call) {
    return test::Writes(call) &&
           test::DescriptorPath(call.Pid, call.Args[0]).find("/history/history.db") == std::string::npos;
  };
  // A whole run and its undo, after a first pair that made the history, tell how many
  // each makes.
  ASSERT_EQ(Run("All").ExitStatus, 0);
  ASSERT_EQ(Qln_({"--undo"}).ExitStatus, 0);
  const int writes[2] = {test::CountCalls(start(false), work), test::CountCalls(start(true), work)};
  ASSERT_EQ(States(paths), original);
  std::mt19937 random(20261215);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool killUndo = round % 2 == 1;
    if (killUndo) {
      ASSERT_EQ(Run("All").ExitStatus, 0);
    }
    // Killed before one of those writes, chosen at random: inside its work.
    const int at = 1 + static_cast<int>(random() % static_cast<unsigned>(writes[killUndo]));
    EXPECT_TRUE(test::KillBeforeCall(start(killUndo), work, at)) << "write " << at << " of " << writes[killUndo];
    ExpectEveryKeptContentHeld();
    // The killed run (or, after a killed undo, the run it was undoing) is taken back.
    const std::vector<std::string> lines = HistoryLines();
    for (const std::string& line : lines) {
      if (line.find("undo of run") != std::string::npos) continue;
      const test::TRunResult undo = Qln_({"--undo", line.substr(0, line.find('\t'))});
      EXPECT_LE(undo.ExitStatus, 1) << undo.Stderr;
    }
    EXPECT_EQ(States(paths), original);
    ExpectEveryKeptContentHeld();
  }
}

}  // namespace
}  // namespace qln
