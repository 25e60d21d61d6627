// What the real qln says besides its log: a failure on standard error with its path and
// reason, whether or not there is a log; at a terminal the progress line of a long run and
// a summary, neither of them anywhere else; with --json, JSON Lines on standard output.

#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// qln installed beside a qln.dat, a history of its own, and profiles that put "X" at the
// start of every line of src/<file> into out/<file>.
class MessagesTest : public ::testing::Test {
 protected:
  MessagesTest() {
    test::MakeDatabaseWithTables(Db);
    for (const char* dir : {"src", "out", "state"}) fs::create_directory(Dir / dir);
    Qln = test::InstallQln(Dir.Path());
  }

  // A profile of the rows `files`, each from src/<file> (holding "<file>" and CR LF) to
  // `targetDir`/<file>, or over itself where `targetDir` is empty; or to `target` alone.
  void Profile(const std::string& name, const std::vector<std::string>& files, const std::string& targetDir,
               const std::string& target = "") {
    const int id = test::AddCopyProfile(Db, name);
    test::ExecSql(Db, "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + std::to_string(id));
    for (const std::string& file : files) {
      WriteFile(Dir / ("src/" + file), file + "\r\n");
      test::AddSourceTarget(Db, id,
                            {.Source = Dir / ("src/" + file),
                             .Same = targetDir.empty() && target.empty(),
                             .Target = !target.empty()     ? target
                                       : targetDir.empty() ? ""
                                                           : targetDir + "/" + file});
    }
  }

  // The command that runs qln with `args` after the shell's `setup`; root gives up the
  // right to write and read what it may not, so that a read-only file or a closed folder
  // is one for it too.
  std::vector<std::string> Command(const std::vector<std::string>& args, const std::string& setup) const {
    std::vector<std::string> command = {"-c", setup + " && exec \"$@\"", "sh"};
    if (geteuid() == 0)
      command.insert(command.end(), {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"});
    command.push_back(Qln);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
  std::vector<std::string> Environment(bool history) const {
    return {"XDG_STATE_HOME=" + Dir / "state", history ? "QLN_HISTORY" : "QLN_HISTORY=off"};
  }
  test::TRunResult Run(const std::vector<std::string>& args, const std::string& setup = "true",
                       bool history = true) const {
    return test::RunProgram("/bin/sh", Command(args, setup), Dir.Path(), Environment(history));
  }
  test::TRunResult RunOnTerminal(const std::vector<std::string>& args, bool history = true) const {
    test::TTerminalProgram program("/bin/sh", Command(args, "true"), Dir.Path(), Environment(history));
    return program.Wait();
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  std::string Qln;
};

// Every failure a run logs is said on standard error too, the same with a log file and
// without, with the path where its log line has none and the system's reason where the
// line gives none; the log's own lines stay as they were.
TEST_F(MessagesTest, FailuresAreSaidOnStandardErrorWithPathAndReason) {
  const std::string source = Dir / "src/", target = Dir / "out/";
  Profile("Gone", {"gone.txt"}, Dir / "out");
  fs::remove(Dir / "src/gone.txt");
  Profile("Read-only", {"ro.txt"}, Dir / "out");
  WriteFile(Dir / "out/ro.txt", "yesterday\r\n");
  fs::permissions(Dir / "out/ro.txt", fs::perms::owner_read);
  Profile("No folder", {"nf.txt"}, Dir / "none/deeper");
  Profile("Full", {"full.txt"}, "", "/dev/full");
  Profile("Same", {"same.txt"}, "");
  fs::permissions(Dir / "src/same.txt", fs::perms::owner_read);
  Profile("Big", {"big.txt"}, Dir / "out");
  WriteFile(Dir / "src/big.txt", std::string(300000, 'b') + "\r\n");
  test::AddBatch(Db, "Empty", {});
  // A tree row with a folder that may not be read.
  fs::create_directories(Dir / "tree/closed");
  fs::permissions(Dir / "tree/closed", fs::perms::none);
  test::AddSourceTarget(Db, test::AddCopyProfile(Db, "Closed"),
                        {.IsDir = true, .Subfolders = true, .Source = Dir / "tree/", .Filter = "*", .Target = target});
  const struct {
    std::string Run;
    std::string Setup;
    std::string Stderr;
    std::string LogTail;  // the log's last line
  } cases[] = {
      {"/p:htps", "true", "qln: no profile named 'htps' (qln --list shows them)\n", "Profile name no exist."},
      {"/b:Nightly", "true", "qln: no batch named 'Nightly' (qln --list shows them)\n", "Batch name no exist."},
      {"/b:Empty", "true", "qln: Empty: Batch is empty.\n", "Batch is empty."},
      {"/p:Gone", "true", "qln: Gone: Error: Source file no exists. " + source + "gone.txt\n",
       "Error: Source file no exists."},
      {"/p:Read-only", "true",
       "qln: Read-only: Error: Opening target file error. " + target + "ro.txt: Permission denied\n",
       "Error: Opening target file error."},
      {"/p:No folder", "true",
       "qln: No folder: Error: Opening target file error. " + Dir / "none/deeper/nf.txt" +
           ": the folder does not exist\n",
       "Error: Opening target file error."},
      {"/p:Full", "true", "qln: Full: Error: Opening target file error. /dev/full: No space left on device\n",
       "Error: Opening target file error."},
      {"/p:Same", "true", "qln: Same: Error: Copying to target file error. " + source + "same.txt: Permission denied\n",
       "Error: Copying to target file error."},
      {"/p:Closed", "true",
       "qln: Closed: Error: Reading source folder error: " + Dir / "tree/closed/" + ": Permission denied\n",
       "Error: Reading source folder error: " + Dir / "tree/closed/"},
      // Where the log line says why, the reason is not said again.
      {"/p:Big", "ulimit -f 128",
       "qln: Big: Error: Opening target file error. The file size limit (ulimit -f) is reached. " + target +
           "big.txt\n",
       "Error: Opening target file error. The file size limit (ulimit -f) is reached."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Run);
    for (const bool withLog : {false, true}) {
      fs::remove(Dir / "run.log");
      std::vector<std::string> args = {c.Run};
      if (withLog) args.push_back("/l:" + Dir / "run.log");
      const test::TRunResult result = Run(args, c.Setup, false);
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_EQ(result.Stdout, "");
      EXPECT_EQ(result.Stderr, c.Stderr);
      if (withLog) {
        EXPECT_TRUE(ReadFile(Dir / "run.log").ends_with("\r\n" + c.LogTail + "\r\n") ||
                    ReadFile(Dir / "run.log") == c.LogTail + "\r\n")
            << ReadFile(Dir / "run.log");
      }
    }
  }
  EXPECT_EQ(ReadFile(Dir / "out/ro.txt"), "yesterday\r\n");
  EXPECT_EQ(ReadFile(Dir / "src/same.txt"), "same.txt\r\n");
}

// At a terminal a run ends with one line that says what it did, and the history's number
// for it where the history kept it; anywhere else nothing more is said than what failed.
TEST_F(MessagesTest, ASummaryEndsARunAtATerminalOnly) {
  Profile("Two", {"a.txt", "b.txt"}, Dir / "out");
  Profile("Half", {"c.txt", "d.txt"}, Dir / "out");
  WriteFile(Dir / "out/d.txt", "yesterday\r\n");
  fs::permissions(Dir / "out/d.txt", fs::perms::owner_read);
  const std::string failed =
      "qln: Half: Error: Opening target file error. " + Dir / "out/d.txt" + ": Permission denied\n";
  const struct {
    std::string Run;
    bool History;
    int Exit;
    std::string Terminal;  // standard error at a terminal
    std::string Elsewhere;
  } cases[] = {
      {"/p:Two", true, 0, "Done: 2 files, 2 lines modified, 0 failed (run 1).\n", ""},
      {"/p:Two", false, 0, "Done: 2 files, 2 lines modified, 0 failed.\n", ""},
      {"/p:Half", false, 1,
       failed + "Failed: 1 file, 1 line modified, 1 failed: " + Dir / "out/d.txt" + ": Permission denied.\n", failed},
      {"/p:None", false, 1, "qln: no profile named 'None' (qln --list shows them)\n",
       "qln: no profile named 'None' (qln --list shows them)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Run + (c.History ? " with the history" : ""));
    const test::TRunResult terminal = RunOnTerminal({c.Run}, c.History);
    EXPECT_EQ(terminal.ExitStatus, c.Exit);
    EXPECT_EQ(terminal.Stderr, c.Terminal);
    const test::TRunResult elsewhere = Run({c.Run}, "true", c.History);
    EXPECT_EQ(elsewhere.ExitStatus, c.Exit);
    EXPECT_EQ(elsewhere.Stderr, c.Elsewhere);
  }
}

// A run that lasts over a second shows, at a terminal, one line of progress that it
// rewrites in place and takes away at the end; elsewhere it shows none. (The run is kept
// waiting: another process holds the file, which runs take turns at.)
TEST_F(MessagesTest, ALongRunShowsItsProgressAtATerminalOnly) {
  Profile("Held", {"held.txt"}, "");
  const std::string file = Dir / "src/held.txt", log = Dir / "held.log";
  const std::string counts = "\r0 of 1 files, ", rest = " MB/s: " + file + "\x1b[K";
  for (const bool onTerminal : {true, false}) {
    SCOPED_TRACE(onTerminal ? "at a terminal" : "elsewhere");
    WriteFile(file, "held.txt\r\n");
    test::THeldFile held(file);
    test::TRunResult result;
    if (onTerminal) {
      // Let go once the progress is there.
      test::TTerminalProgram terminal("/bin/sh", Command({"/p:Held"}, "true"), Dir.Path(), Environment(false));
      EXPECT_TRUE(terminal.WaitForOutput(counts));
      held.Release();
      result = terminal.Wait();
    } else {
      // Let go 1.5 s after the run began to wait.
      test::TStartedProgram elsewhere =
          test::StartProgram("/bin/sh", Command({"/p:Held", "/l:" + log}, "true"), Dir.Path(), Environment(false));
      EXPECT_TRUE(held.WaitUntilWaitedFor(elsewhere));
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      held.Release();
      result = test::WaitForProgram(elsewhere);
    }
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_EQ(ReadFile(file), "Xheld.txt\r\n");
    if (!onTerminal) {
      EXPECT_NE(ReadFile(log).find("\r\nWaited "), std::string::npos) << ReadFile(log);
      EXPECT_EQ(result.Stderr, "");
      continue;
    }
    // Each time "\r", the line and the rest of the old one erased (while it waits too); at
    // the end "\r" and the line erased.
    std::string said = result.Stderr;
    const std::string end = "\r\x1b[KDone: 1 file, 1 line modified, 0 failed.\n";
    ASSERT_TRUE(said.ends_with(end)) << said;
    said.resize(said.size() - end.size());
    ASSERT_FALSE(said.empty());
    for (std::size_t at = 0; at < said.size();) {
      const std::size_t next = said.find('\r', at + 1);
      const std::string drawn = said.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next == std::string::npos ? said.size() : next;
      ASSERT_TRUE(drawn.starts_with(counts) && drawn.ends_with(rest)) << drawn;
      const std::string rate = drawn.substr(counts.size(), drawn.size() - counts.size() - rest.size());
      EXPECT_EQ(rate.find_first_not_of("0123456789."), std::string::npos) << drawn;
    }
  }
}

// --json, anywhere among a run's or a preview's arguments (also after --recover): one
// object per file and a summary, on standard output; with a preview in the place of its diff.
TEST_F(MessagesTest, JsonLinesSayWhatEachFileBecame) {
  Profile("Half", {"c.txt", "d.txt"}, Dir / "out");
  WriteFile(Dir / "out/d.txt", "yesterday\r\n");
  fs::permissions(Dir / "out/d.txt", fs::perms::owner_read);
  const std::string c = Dir / "src/c.txt", d = Dir / "src/d.txt", outC = Dir / "out/c.txt", outD = Dir / "out/d.txt";
  const std::string done = R"({"type":"file","profile":"Half","path":")" + c + R"(","target":")" + outC +
                           R"(","status":"done","lines":1,"in_range":1,"selected":1,"modified":1,"changed":true,)"
                           R"("error":null,"reason":null})"
                           "\n";
  const std::string failed =
      R"({"type":"file","profile":"Half","path":")" + d + R"(","target":")" + outD +
      R"(","status":"failed","lines":null,"in_range":null,"selected":null,"modified":null,)"
      R"("changed":false,"error":"Error: Opening target file error.","reason":"Permission denied"})"
      "\n";
  const std::string summary = R"({"type":"summary","status":"failed","files":1,"failed":1,"changed":1,"modified":1,)";
  const std::string firstFailure = R"("error":"Error: Opening target file error.","path":")" + outD +
                                   R"(","reason":"Permission denied"})"
                                   "\n";
  // A preview says its failures in the log's words, after the source.
  const std::string previewFailed = failed.substr(0, failed.find(R"("reason")")) + R"("reason":null})"
                                                                                   "\n";
  const std::string previewFailure = R"("error":"Error: Opening target file error.","path":")" + d +
                                     R"(","reason":null})"
                                     "\n";
  const struct {
    std::vector<std::string> Args;
    int Exit;
    std::string Stdout;
  } cases[] = {
      {{"--json", "/p:Half"}, 1, done + failed + summary + R"("run":1,)" + firstFailure},
      {{"/p:Half", "--json"}, 1, done + failed + summary + R"("run":2,)" + firstFailure},
      {{"--recover", Dir.Path(), "/p:Half", "--json"}, 1, done + failed + summary + R"("run":3,)" + firstFailure},
      {{"--preview", "/p:Half", "--json"}, 1, done + previewFailed + summary + R"("run":null,)" + previewFailure},
      {{"--json", "/p:htps"},
       1,
       R"({"type":"summary","status":"failed","files":0,"failed":0,"changed":0,"modified":0,"run":null,)"
       R"("error":"Profile name no exist.","path":null,"reason":null})"
       "\n"},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.Args[0] + " " + run.Args[1]);
    fs::remove(outC);
    const test::TRunResult result = Run(run.Args);
    EXPECT_EQ(result.ExitStatus, run.Exit) << result.Stderr;
    EXPECT_EQ(result.Stdout, run.Stdout);
  }
  // Nowhere else.
  const test::TRunResult refused = Run({"--json", "--list"});
  EXPECT_EQ(refused.ExitStatus, 2);
  EXPECT_EQ(refused.Stderr, "qln: --json goes with a run (/b: or /p:) or with --preview\n");
}

}  // namespace
}  // namespace qln
