// Same-file mode and the run log under hostile and unlucky conditions, tried on the real
// qln executable: planted names, runs side by side, kills at any moment, a file size
// limit, a log pipe whose reader goes away.

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// The names in `dir` that are not hidden, in order.
std::vector<std::string> VisibleNames(const std::string& dir) {
  std::vector<std::string> names = test::Listing(dir);
  std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
  return names;
}

// Lines "line 1" CR LF to "line <count>" CR LF.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// `text` with "X" put `times` times at the start of every line, as that many runs of the
// "Mark" profile leave it.
std::string Marked(const std::string& text, int times) {
  std::string marked;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start) + 1;
    marked += std::string(static_cast<std::size_t>(times), 'X') + text.substr(start, end - start);
    start = end;
  }
  return marked;
}

// Watches folders for names made, removed or renamed to in them, as tools that watch
// folders see them.
class TFolderWatch {
 public:
  explicit TFolderWatch(const std::vector<std::string>& folders) : Fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders)
      Folders_[inotify_add_watch(Fd_, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO)] = folder;
  }
  ~TFolderWatch() { close(Fd_); }
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  bool Watching() const { return Fd_ >= 0 && !Folders_.contains(-1); }
  // Each name seen since the last call, as its folder, "/" and the name.
  std::vector<std::string> Seen() {
    std::vector<std::string> names;
    alignas(inotify_event) char events[65536];
    for (ssize_t size; (size = read(Fd_, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0) names.push_back(Folders_[event->wd] + "/" + event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return names;
  }

 private:
  int Fd_;
  std::map<int, std::string> Folders_;
};

// qln installed beside a qln.dat, with same-file profiles that put "X" at the start of
// every line of their files.
class SamefileTest : public ::testing::Test {
 protected:
  SamefileTest() {
    test::MakeDatabaseWithTables(Db);
    Qln = test::InstallQln(Dir.Path());
  }

  // A profile named `name` whose rows are `rows`, each in same-file mode.
  void Profile(const std::string& name, const std::vector<test::TSourceTargetRow>& rows) {
    const int id = test::AddCopyProfile(Db, name);
    test::ExecSql(Db, "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + std::to_string(id));
    for (test::TSourceTargetRow row : rows) {
      row.Same = true;
      test::AddSourceTarget(Db, id, row);
    }
  }
  std::vector<std::string> Args(const std::string& profile, const std::string& log) const {
    return {"/p:" + profile, "/l:" + log};
  }
  // A run of `profile`, started stopped to be traced.
  test::TStartedProgram StartTraced(const std::string& profile) const {
    return test::StartStopped(Qln, Args(profile, Dir / "run.log"));
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  std::string Qln;
};

// Names another user may have put beside the sources, as the working file was once
// named, are never written through: a link to someone's file, a hard link of another
// file, an editor's backup. A link planted by another user is not taken as a source: the
// log says it was skipped.
TEST_F(SamefileTest, PlantedNamesAreNeverWrittenThrough) {
  fs::create_directory(Dir / "shared");
  WriteFile(Dir / "secret", "secret\n");
  WriteFile(Dir / "other", "other\n");
  for (const char* name : {"report.txt", "notes.txt", "draft.txt"}) WriteFile(Dir / "shared/" + name, "text\n");
  fs::create_symlink(Dir / "secret", Dir / "shared/report.txt~");
  fs::create_hard_link(Dir / "other", Dir / "shared/notes.txt~");
  WriteFile(Dir / "shared/draft.txt~", "backup\n");
  const bool root = geteuid() == 0;
  if (root) {
    fs::create_symlink(Dir / "secret", Dir / "shared/planted.txt");
    ASSERT_EQ(lchown((Dir / "shared/planted.txt").c_str(), 12345, 12345), 0);
  }
  const std::vector<std::string> names = test::Listing(Dir / "shared");
  Profile("Shared", {{.IsDir = true, .Source = Dir / "shared/", .Filter = "*.txt"}});

  const test::TRunResult result = test::RunProgram(Qln, Args("Shared", Dir / "run.log"));
  EXPECT_EQ(result.ExitStatus, 0) << ReadFile(Dir / "run.log");
  for (const char* name : {"report.txt", "notes.txt", "draft.txt"})
    EXPECT_EQ(ReadFile(Dir / "shared/" + name), "Xtext\n");
  EXPECT_EQ(ReadFile(Dir / "secret"), "secret\n");
  EXPECT_EQ(ReadFile(Dir / "other"), "other\n");
  EXPECT_EQ(ReadFile(Dir / "shared/draft.txt~"), "backup\n");
  EXPECT_TRUE(fs::is_symlink(Dir / "shared/report.txt~"));
  EXPECT_EQ(fs::hard_link_count(Dir / "other"), 2u);
  EXPECT_EQ(test::Listing(Dir / "shared"), names);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_EQ(log.find("SOURCE: " + Dir / "shared/planted.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("Skipped (link of another user): " + Dir / "shared/planted.txt\r\n") != std::string::npos, root)
      << log;
}

// Run by a user other than root, a directory row follows a link of that user's own or of
// root's, and skips one of a third user's, also in a folder that user owns: the log says so.
TEST_F(SamefileTest, ALinkIsFollowedOnlyWhenItIsTheRunningUsersOrRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  constexpr uid_t Nobody = 65534, Third = 12345;
  fs::permissions(Dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  for (const char* folder : {"t", "t/third", "files", "logs"}) {
    fs::create_directory(Dir / folder);
    ASSERT_EQ(chown((Dir / folder).c_str(), Nobody, Nobody), 0);
  }
  ASSERT_EQ(chown((Dir / "t/third").c_str(), Third, Third), 0);
  const struct {
    const char* Link;  // below t/
    uid_t Owner;
    bool Followed;
  } links[] = {{"mine.txt", Nobody, true}, {"roots.txt", 0, true}, {"third/thirds.txt", Third, false}};
  for (const auto& link : links) {
    const std::string file = Dir / "files/" + fs::path(link.Link).filename().string();
    WriteFile(file, "text\n");
    ASSERT_EQ(chown(file.c_str(), Nobody, Nobody), 0);
    fs::create_symlink(file, Dir / "t/" + link.Link);
    ASSERT_EQ(lchown((Dir / "t/" + link.Link).c_str(), link.Owner, link.Owner), 0);
  }
  Profile("Links", {{.IsDir = true, .Subfolders = true, .Source = Dir / "t/", .Filter = "*.txt"}});
  const test::TRunResult result =
      test::RunProgram("/usr/bin/setpriv",
                       {"--reuid=" + std::to_string(Nobody), "--regid=" + std::to_string(Nobody), "--clear-groups", Qln,
                        "/p:Links", "/l:" + Dir / "logs/run.log"},
                       "/", {"QLN_HISTORY=off"});
  const std::string log = ReadFile(Dir / "logs/run.log");
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr << log;
  for (const auto& link : links) {
    SCOPED_TRACE(link.Link);
    EXPECT_EQ(ReadFile(Dir / "files/" + fs::path(link.Link).filename().string()), link.Followed ? "Xtext\n" : "text\n");
    EXPECT_EQ(log.find("Skipped (link of another user): " + Dir / "t/" + link.Link + "\r\n") == std::string::npos,
              link.Followed)
        << log;
  }
}

// A file whose result is its own content, byte for byte, is left alone: not replaced, so
// its inode and times stay and tools that watch them see only the files that changed;
// not even a working file comes and goes beside it. The log tells of every file as
// before, and a file that may not be written is no failure where nothing is to be
// written. Here a tenth of the files of a tree hold the text that changes (one among bytes
// that are not UTF-8, which stay as they were); the others are of every shape the pass
// keeps as read, Latin-1 text read as UTF-8 among them.
TEST_F(SamefileTest, UnchangedFilesOfATreeAreLeftAlone) {
  const std::string site = Dir / "site";
  const std::vector<std::string> shapes{"plain\r\n",
                                        "no end of line",
                                        "",
                                        "\xEF\xBB\xBFmarked\n",
                                        "caf\xC3\xA9 \xE2\x82\xAC\n",
                                        "two\nlines\n",
                                        "Pokorn\xFD\r\n",
                                        "caf\xE9\nna\xEFve \x80\n"};
  std::vector<std::string> files, changing;
  for (int i = 0; i < 30; ++i) {
    const std::string name = std::string(i % 3 == 0 ? "" : i % 3 == 1 ? "a/" : "a/b/") + "page" + std::to_string(i);
    fs::create_directories(fs::path(site + "/" + name).parent_path());
    const bool changes = i % 10 == 4;
    const std::string changed = i == 14 ? "a foo \xE0 la carte\r\n" : "a foo here\r\n";
    WriteFile(site + "/" + name, changes ? changed : shapes[static_cast<std::size_t>(i) % shapes.size()]);
    files.push_back(name);
    if (changes) changing.push_back(name);
  }
  const int id = test::AddCopyProfile(Db, "Tree");
  test::ExecSql(Db, "UPDATE actions SET ACTindex = 19, ACTpattern = 'foo', ACTreplace = 'FOO' WHERE ACTprofileID = " +
                        std::to_string(id));
  test::AddSourceTarget(Db, id, {.IsDir = true, .Subfolders = true, .Source = site + "/", .Filter = "*", .Same = true});
  // A file that may not be written needs no writing either.
  ASSERT_EQ(chmod((site + "/page3").c_str(), 0444), 0);
  // Old times, so that a file written now could not keep them.
  const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  std::map<std::string, std::pair<ino_t, timespec>> before;
  for (const std::string& name : files) {
    ASSERT_EQ(utimensat(AT_FDCWD, (site + "/" + name).c_str(), old, 0), 0);
    struct stat st {};
    ASSERT_EQ(stat((site + "/" + name).c_str(), &st), 0);
    before[name] = {st.st_ino, st.st_ctim};
  }
  TFolderWatch watch({site, site + "/a", site + "/a/b"});
  ASSERT_TRUE(watch.Watching());

  const test::TRunResult result = test::RunProgram(Qln, Args("Tree", Dir / "run.log"));
  ASSERT_EQ(result.ExitStatus, 0) << ReadFile(Dir / "run.log");
  // Each name seen belongs to a file that changed: its working file, or its own name
  // that the working file was renamed to.
  std::vector<std::string> seen;
  for (std::string name : watch.Seen()) {
    name.erase(0, site.size() + 1);
    const std::size_t nameStart = name.rfind('/') + 1;
    if (name[nameStart] == '.')
      name = name.substr(0, nameStart) + name.substr(nameStart + 1, name.rfind('~') - nameStart - 1);
    seen.push_back(name);
  }
  std::vector<std::string> touched;
  for (const std::string& name : files) {
    struct stat st {};
    ASSERT_EQ(stat((site + "/" + name).c_str(), &st), 0);
    const bool same = st.st_ino == before[name].first && st.st_mtim.tv_sec == old[1].tv_sec &&
                      st.st_mtim.tv_nsec == old[1].tv_nsec && st.st_ctim.tv_sec == before[name].second.tv_sec &&
                      st.st_ctim.tv_nsec == before[name].second.tv_nsec;
    if (!same) touched.push_back(name);
  }
  std::sort(changing.begin(), changing.end());
  std::sort(touched.begin(), touched.end());
  EXPECT_EQ(touched, changing);
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen, changing);
  for (const std::string& name : changing)
    EXPECT_EQ(ReadFile(site + "/" + name), name == "a/b/page14" ? "a FOO \xE0 la carte\r\n" : "a FOO here\r\n");
  const std::string log = ReadFile(Dir / "run.log");
  for (const std::string& name : files) EXPECT_NE(log.find("SOURCE: " + site + "/" + name + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("Lines in file: 1,  Lines in range: 1,  Selected: 1,  Modified: 0\r\n"), std::string::npos);
  // Each file holding bytes that are not UTF-8 says so after its counts.
  const std::string latin = "SOURCE: " + site +
                            "/a/page7\r\nTARGET: <same as source>\r\n"
                            "Lines in file: 2,  Lines in range: 2,  Selected: 2,  Modified: 0\r\n"
                            "Warning: 2 lines are not valid UTF-8; lines no rule changed are kept as they were.\r\n";
  EXPECT_NE(log.find(latin), std::string::npos) << log;
  for (const char* folder : {"", "/a", "/a/b"})
    EXPECT_EQ(VisibleNames(site + folder).size(), test::Listing(site + folder).size());
}

// A tree row with the filter "*" over a folder of text and binary files, whose rule would
// change a binary file's "http:" too: the files that are not text are left out, each
// with one line in the log, untouched (bytes, inode and times), with no working file made
// for them, and the run's exit status and the text files' counts are as without them. The
// preview leaves them out the same way.
TEST_F(SamefileTest, FilesThatAreNotTextAreLeftOut) {
  const std::string site = Dir / "site";
  fs::create_directories(site + "/lib/__pycache__");
  const struct {
    const char* Name;
    std::string Content;
    bool Text;
  } files[] = {
      {"index.html", "<a href=\"http://example.org\">\r\n", true},
      {"logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR http://x\n", 27), false},
      {"old.gz", std::string("\x1f\x8b\x08\0http://\n", 12), false},
      {"lib/__pycache__/mod.cpython-311.pyc", std::string("\xa7\r\r\n\0\0\0\0\xe3http://a\n", 18), false},
      {"lib/mod.py", "URL = 'http://example.org'  # caf\xE9\n", true},
  };
  for (const auto& file : files) WriteFile(site + "/" + file.Name, file.Content);
  const int id = test::AddCopyProfile(Db, "Links");
  test::ExecSql(Db,
                "UPDATE actions SET ACTindex = 19, ACTpattern = 'http:', ACTreplace = 'https:' WHERE ACTprofileID = " +
                    std::to_string(id));
  test::AddSourceTarget(Db, id, {.IsDir = true, .Subfolders = true, .Source = site + "/", .Filter = "*", .Same = true});
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  std::map<std::string, struct stat> before;
  for (const auto& file : files) {
    ASSERT_EQ(utimensat(AT_FDCWD, (site + "/" + file.Name).c_str(), old, 0), 0);
    ASSERT_EQ(stat((site + "/" + file.Name).c_str(), &before[file.Name]), 0);
  }
  TFolderWatch watch({site, site + "/lib", site + "/lib/__pycache__"});
  ASSERT_TRUE(watch.Watching());

  const test::TRunResult preview = test::RunProgram(Qln, {"--preview", "/p:Links"});
  EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
  EXPECT_EQ(preview.Stderr, "qln: " + site +
                                "/lib/mod.py: Warning: 1 lines are not valid UTF-8; lines no rule changed are kept as "
                                "they were.\nPreview: 2 files would change, 2 lines modified.\n");
  const test::TRunResult result = test::RunProgram(Qln, Args("Links", Dir / "run.log"));
  EXPECT_EQ(result.ExitStatus, 0) << ReadFile(Dir / "run.log");
  std::string logged = "Open profile: Links\r\n";
  std::vector<std::string> written;
  for (const std::string name :
       {"index.html", "logo.png", "old.gz", "lib/mod.py", "lib/__pycache__/mod.cpython-311.pyc"}) {
    const auto& file = *std::find_if(std::begin(files), std::end(files), [&](const auto& f) { return f.Name == name; });
    const std::string path = site + "/" + name;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (!file.Text) {
      EXPECT_EQ(preview.Stdout.find(path), std::string::npos) << name;
      logged += "Skipped (not text): " + path + "\r\n";
      EXPECT_TRUE(ReadFile(path) == file.Content) << name;
      EXPECT_EQ(st.st_ino, before[name].st_ino) << name;
      EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec) << name;
      continue;
    }
    written.push_back(path);
    EXPECT_NE(preview.Stdout.find("--- " + path + "\n"), std::string::npos) << name;
    logged += "SOURCE: " + path + "\r\nTARGET: <same as source>\r\n";
    logged += "Lines in file: 1,  Lines in range: 1,  Selected: 1,  Modified: 1\r\n";
    if (name == "lib/mod.py")
      logged += "Warning: 1 lines are not valid UTF-8; lines no rule changed are kept as they were.\r\n";
    std::string changed = file.Content;
    changed.replace(changed.find("http:"), 5, "https:");
    EXPECT_EQ(ReadFile(path), changed);
  }
  logged += "Close profile: Links\r\n";
  EXPECT_EQ(ReadFile(Dir / "run.log"), logged);
  // Names came and went beside the text files alone: their working files.
  for (const std::string& name : watch.Seen()) {
    const std::string folder = name.substr(0, name.rfind('/') + 1);
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const std::string& path) {
      return path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos &&
             name.find(path.substr(folder.size())) != std::string::npos;
    })) << name;
  }
}

// Runs side by side on one file take turns: each result is one run's whole output, never
// a mixture, and every run counts. A file with several names is rewritten in place, a
// plain file replaced; either way each run reads the one before's output.
TEST_F(SamefileTest, RunsSideBySideNeverLeaveAMixture) {
  constexpr int Runs = 4;  // of each profile
  const std::string original = NumberedLines(100000);
  WriteFile(Dir / "plain.txt", original);
  WriteFile(Dir / "linked.txt", original);
  fs::create_hard_link(Dir / "linked.txt", Dir / "alias.txt");
  Profile("Plain", {{.Source = Dir / "plain.txt"}});
  Profile("Linked", {{.Source = Dir / "linked.txt"}});
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(trial);
    WriteFile(Dir / "plain.txt", original);
    WriteFile(Dir / "linked.txt", original);
    std::vector<test::TStartedProgram> started;
    // Started in pairs, "Plain" and "Linked" by turns: program i runs pair i / 2.
    for (int pair = 0; pair < Runs; ++pair) {
      const std::string profile = pair % 2 == 0 ? "Plain" : "Linked";
      started.push_back(test::StartProgram(Qln, Args(profile, Dir / ("run" + std::to_string(pair) + ".log"))));
      started.push_back(test::StartProgram(Qln, Args(profile, Dir / ("also" + std::to_string(pair) + ".log"))));
    }
    for (test::TStartedProgram& program : started) EXPECT_EQ(test::WaitForProgram(program).ExitStatus, 0);
    EXPECT_TRUE(ReadFile(Dir / "plain.txt") == Marked(original, Runs)) << "a run lost or a mixture";
    EXPECT_TRUE(ReadFile(Dir / "linked.txt") == Marked(original, Runs)) << "a run lost or a mixture";
    EXPECT_EQ(fs::hard_link_count(Dir / "alias.txt"), 2u);
    EXPECT_EQ(test::Listing(Dir.Path()).size(), VisibleNames(Dir.Path()).size());  // no working file left
  }
}

// The hidden names in `dir` that begin with `start`.
std::vector<std::string> HiddenNames(const std::string& dir, const std::string& start) {
  std::vector<std::string> names = test::Listing(dir);
  std::erase_if(names, [&](const std::string& name) { return !name.starts_with(start); });
  return names;
}

// The seconds a run's log says it waited for its turn at a file ("Waited 1.2 s for ..."),
// or a negative number where it says no wait.
double WaitedSeconds(const std::string& log) {
  const std::string start = "\r\nWaited ", end = " s for another run to finish with the file.\r\n";
  const std::size_t at = log.find(start), endAt = log.find(end, at);
  if (at == std::string::npos || endAt == std::string::npos) return -1;
  const std::string seconds = log.substr(at + start.size(), endAt - at - start.size());
  const std::size_t point = seconds.find('.');
  EXPECT_TRUE(point != std::string::npos && point > 0 && point + 2 == seconds.size() &&
              seconds.find_first_not_of("0123456789.") == std::string::npos)
      << seconds;
  return std::stod(seconds);
}

// A run that finds its file held by another (here the test, as a run holds a file from
// reading it to replacing it) waits until it is let go, then does its work; a wait of over
// a second is said in the log.
TEST_F(SamefileTest, RunWaitsForAFileAnotherHoldsAndSaysSo) {
  const std::string path = Dir / "held.txt";
  WriteFile(path, "one\n");
  Profile("Held", {{.Source = path}});
  test::THeldFile held(path);
  test::TStartedProgram run = test::StartProgram(Qln, Args("Held", Dir / "run.log"));
  // Let go 1.2 s after the run began to wait, by the test's clock: by the run's own too.
  ASSERT_TRUE(held.WaitUntilWaitedFor(run));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  held.Release();
  EXPECT_EQ(test::WaitForProgram(run).ExitStatus, 0);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_GE(WaitedSeconds(log), 1.2) << log;
  EXPECT_EQ(ReadFile(path), "Xone\n");
}

// A source reached through a symbolic link is replaced in one step in its own directory:
// killed at any moment, the file holds its old or its new content, never a mixture, and
// the link stays a link.
TEST_F(SamefileTest, KilledAtAnyMomentLeavesOldOrNewContent) {
  fs::create_directory(Dir / "real");
  const std::string old = NumberedLines(200000), marked = Marked(old, 1);
  fs::create_symlink("real/data.txt", Dir / "link.txt");
  Profile("Linked", {{.Source = Dir / "link.txt"}});
  const std::string working = fs::canonical(Dir / "real").string() + "/.data.txt~";
  const auto writesWorkingFile = [&](const test::TSystemCall& call) {
    return test::Writes(call) && test::DescriptorPath(call.Pid, call.Args[0]).starts_with(working);
  };
  // Whole runs tell how long a run takes and how many writes make its working file.
  WriteFile(Dir / "real/data.txt", old);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(test::RunProgram(Qln, Args("Linked", Dir / "run.log")).ExitStatus, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(ReadFile(Dir / "real/data.txt") == marked);
  WriteFile(Dir / "real/data.txt", old);
  const int writes = test::CountCalls(StartTraced("Linked"), writesWorkingFile);
  ASSERT_GT(writes, 0);
  // Kills by turns at a moment anywhere within a run's time, and before one of the writes
  // of its working file, which it then leaves behind beside the old content.
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 16; ++trial) {
    SCOPED_TRACE(trial);
    WriteFile(Dir / "real/data.txt", old);
    if (trial % 2 == 0) {
      test::TStartedProgram program = test::StartProgram(Qln, Args("Linked", Dir / "run.log"));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % whole.count()));
      kill(program.Pid, SIGKILL);
      test::WaitForProgram(program);
    } else {
      const int at = 1 + static_cast<int>(random() % static_cast<unsigned>(writes));
      EXPECT_TRUE(test::KillBeforeCall(StartTraced("Linked"), writesWorkingFile, at)) << "write " << at;
      EXPECT_EQ(HiddenNames(Dir / "real", ".data.txt~").size(), 1u);
      EXPECT_TRUE(ReadFile(Dir / "real/data.txt") == old) << "not the old content";
    }
    const std::string content = ReadFile(Dir / "real/data.txt");
    EXPECT_TRUE(content == old || content == marked) << "a mixture of " << content.size() << " bytes";
    EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
    EXPECT_EQ(VisibleNames(Dir / "real"), std::vector<std::string>{"data.txt"});
    // A kill in the pass leaves its working file.
    for (const std::string& name : HiddenNames(Dir / "real", ".data.txt~")) fs::remove(Dir / ("real/" + name));
  }
}

// A source with several names gets the new content copied into itself. A kill in the
// middle of that copy leaves it half new, half old, but the copy is finished by the next
// run in the directory, before that run reads the file, or by qln --recover: afterwards
// every name holds the whole new content.
TEST_F(SamefileTest, ACopyBackThatWasKilledIsFinishedLater) {
  const std::string old = NumberedLines(600000), once = Marked(old, 1), twice = Marked(old, 2);
  WriteFile(Dir / "linked.txt", old);
  fs::create_hard_link(Dir / "linked.txt", Dir / "alias.txt");
  Profile("Linked", {{.Source = Dir / "linked.txt"}});
  // The copy writes the new content over the old from the start, a block at a time: the
  // writes to the file itself.
  const std::string linked = fs::canonical(Dir / "linked.txt");
  const auto copies = [&](const test::TSystemCall& call) {
    return test::Writes(call) && test::DescriptorPath(call.Pid, call.Args[0]) == linked;
  };
  // A whole run tells how many writes the copy takes.
  const int writes = test::CountCalls(StartTraced("Linked"), copies);
  ASSERT_TRUE(ReadFile(Dir / "linked.txt") == once);
  ASSERT_GE(writes, 2) << "a copy in one write cannot be cut";
  std::mt19937 random(20240612);
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    WriteFile(Dir / "linked.txt", old);
    // Killed before one of the copy's writes after its first.
    const int at = 2 + static_cast<int>(random() % static_cast<unsigned>(writes - 1));
    ASSERT_TRUE(test::KillBeforeCall(StartTraced("Linked"), copies, at)) << "write " << at;
    const std::string left = ReadFile(Dir / "linked.txt");
    EXPECT_TRUE(left.starts_with(once.substr(0, 4096)) && left != once) << "not half copied";
    // By turns a later run of the profile, which finishes the copy before it reads the
    // file, and qln --recover.
    if (trial % 2 == 0) {
      const test::TRunResult later = test::RunProgram(Qln, Args("Linked", Dir / "later.log"));
      EXPECT_EQ(later.ExitStatus, 0) << ReadFile(Dir / "later.log");
      EXPECT_TRUE(ReadFile(Dir / "linked.txt") == twice) << "not the copy finished and the file run again";
    } else {
      const test::TRunResult recovered = test::RunProgram(Qln, {"--recover", Dir.Path()});
      EXPECT_EQ(recovered.ExitStatus, 0) << recovered.Stderr;
      EXPECT_TRUE(ReadFile(Dir / "linked.txt") == once) << "not the copy finished";
    }
    EXPECT_EQ(fs::hard_link_count(Dir / "alias.txt"), 2u);
    EXPECT_EQ(HiddenNames(Dir.Path(), ".qln~"), std::vector<std::string>{});
    EXPECT_EQ(HiddenNames(Dir.Path(), ".linked.txt~"), std::vector<std::string>{});
  }
}

// A write past the file size limit fails the file, and the log says it was the limit: the
// source stays as it was and no working file is left.
TEST_F(SamefileTest, FileSizeLimitLeavesTheSourceAndNoWorkingFile) {
  fs::create_directory(Dir / "data");
  const std::string original = NumberedLines(20000);
  WriteFile(Dir / "data/big.txt", original);
  Profile("Big", {{.Source = Dir / "data/big.txt"}});
  // The shell's limit is in blocks of 512 bytes: 64 KiB, more than the log needs.
  const test::TRunResult result = test::RunProgram(
      "/bin/sh", {"-c", "ulimit -f 128 && exec \"$0\" \"$@\"", Qln, "/p:Big", "/l:" + Dir / "run.log"});
  EXPECT_EQ(result.ExitStatus, 1) << result.Stderr;
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_TRUE(log.ends_with("Error: Opening target file error. The file size limit (ulimit -f) is reached.\r\n"))
      << log;
  EXPECT_TRUE(ReadFile(Dir / "data/big.txt") == original);
  EXPECT_EQ(test::Listing(Dir / "data"), std::vector<std::string>{"big.txt"});
}

// A log pipe whose reader goes away fails the run (exit status 1) instead of ending it
// by SIGPIPE. The pipe is kept full, so qln waits in its write until the reader leaves.
TEST_F(SamefileTest, LogPipeWhoseReaderLeftFailsTheRun) {
  WriteFile(Dir / "in.txt", "text\n");
  Profile("Pipe", {{.Source = Dir / "in.txt"}});
  const std::string fifo = Dir / "log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string chunk(4096, '#');
    while (write(filler, chunk.data(), chunk.size()) > 0) {
    }
    close(filler);
  }
  test::TStartedProgram program = test::StartProgram(Qln, Args("Pipe", fifo));
  // Once qln has the pipe open for writing, the reader goes. (Until the program starts,
  // its process holds the test's reader too, which is not to be mistaken for it.)
  const auto opened = [&] {
    const std::string process = "/proc/" + std::to_string(program.Pid);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(process + "/fd", ec)) {
      std::error_code readError;
      if (fs::read_symlink(entry.path(), readError) != fifo) continue;
      std::ifstream info(process + "/fdinfo/" + entry.path().filename().string());
      std::string field;
      int flags = 0;
      while (info >> field && field != "flags:") {
      }
      if (info >> std::oct >> flags && (flags & O_ACCMODE) == O_WRONLY) return true;
    }
    return false;
  };
  for (int wait = 0; wait < 3000 && !opened(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  close(reader);
  const test::TRunResult result = test::WaitForProgram(program);
  EXPECT_EQ(result.ExitStatus, 1) << result.Stderr;
  EXPECT_EQ(ReadFile(Dir / "in.txt"), "Xtext\n");
}

}  // namespace
}  // namespace qln
