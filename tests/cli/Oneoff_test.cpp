// qln --replace, tried on the real qln executable: each bad request refused with its line
// and status 2 before any file is touched; standard input to standard output; a tree
// edited in place, listed in the history and taken back byte for byte; a preview that
// writes nothing; an edit kept as a profile that repeats it; the codings; the summary at a
// terminal; a stop by a signal.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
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

// Every file below `dir` (hidden ones too) with its bytes, by its path below `dir`.
std::map<std::string, std::string> Tree(const std::string& dir) {
  // Keys keep their leading slash, because only `dir` itself is cut off: `<dir>/sub/c.txt` becomes
  // `/sub/c.txt`. Directories leave no entry, so two trees that differ only in an empty folder
  // compare equal.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string().substr(dir.size())] = ReadFile(entry.path().string());
  return files;
}

// qln installed beside a qln.dat, its history beside them (history/), and a tree of files
// to edit in tree/.
class OneOffTest : public ::testing::Test {
 protected:
  OneOffTest() {
    // This runs after the member initializers, so `Db` already holds its path here.
    test::MakeDatabaseWithTables(Db);
    Qln = test::InstallQln(Dir.Path());
    fs::create_directories(Dir / "tree/sub");
    // The counts that later tests expect come from these files: `foo` stands on two lines here and
    // one in b.html, while c.txt is searched without a match. That makes 3 lines in 2 files of 3,
    // with .hidden and data.bin left out.
    WriteFile(Dir / "tree/a.txt", "one foo\r\nfoo two\r\nnone\r\n");
    WriteFile(Dir / "tree/sub/b.html", "<p>foo</p>");
    WriteFile(Dir / "tree/sub/c.txt", "nothing to see\n");
    WriteFile(Dir / "tree/.hidden", "foo\n");
    // The length is given because the text holds a NUL; without it the string would stop after the
    // first `foo`. The NUL is also what makes this a file that is not text.
    WriteFile(Dir / "tree/data.bin", std::string("foo\0foo\n", 8));
    WriteFile(Dir / "alone.txt", "foo alone\n");
  }

  test::TRunResult Run(const std::vector<std::string>& args) const {
    // Relative paths such as `tree` resolve because the program is started in the temporary
    // directory.
    std::vector<std::string> all = {"--replace"};
    all.insert(all.end(), args.begin(), args.end());
    return test::RunProgram(Qln, all, Dir.Path());
  }
  // qln with `args`, its standard input the file `input` holds, read from the file itself
  // or through a pipe.
  test::TRunResult Filter(const std::string& input, const std::vector<std::string>& args, bool pipe) const {
    WriteFile(Dir / "input", input);
    // The word `sh` fills $0, so qln and its arguments become "$@" and reach it unexpanded, even
    // `$2 at $1` or an empty string. The exit status is qln's own in both forms: a pipeline
    // returns that of its last command, and exec replaces the shell.
    std::vector<std::string> command = {"-c", pipe ? "cat input | \"$@\"" : "exec \"$@\" < input", "sh", Qln,
                                        "--replace"};
    command.insert(command.end(), args.begin(), args.end());
    return test::RunProgram("/bin/sh", command, Dir.Path());
  }
  // The runs --history lists, without the line that says where the history is.
  std::vector<std::string> HistoryRuns() const {
    const test::TRunResult listed = test::RunProgram(Qln, {"--history"});
    EXPECT_EQ(listed.ExitStatus, 0) << listed.Stderr;
    std::vector<std::string> runs;
    // Starts just past the first line end, which drops the heading. For "head\nrun\n" `at` is 5
    // and `end` is 8, so "run" is kept; then `at` is 9, the size, and the loop ends.
    for (std::size_t at = listed.Stdout.find('\n') + 1; at < listed.Stdout.size();) {
      const std::size_t end = listed.Stdout.find('\n', at);
      runs.push_back(listed.Stdout.substr(at, end - at));
      at = end + 1;
    }
    return runs;
  }

  // `Dir` has to be declared before `Db`, whose initializer uses it; members are initialized in
  // order of declaration.
  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  std::string Qln;
};

TEST_F(OneOffTest, BadRequestsAreOneLineAndStatus2BeforeAnythingIsTouched) {
  // Added before the snapshots below, since it changes the database itself. The `--save-as Taken`
  // case needs the name to exist.
  test::AddCopyProfile(Db, "Taken");
  const std::map<std::string, std::string> tree = Tree(Dir / "tree");
  const std::vector<std::string> database = test::DatabaseContent(Db);
  // Some cases depend on detail. \xff can never occur in UTF-8, and \xc3 opens a two-byte
  // character that never ends. `missing` comes after a good path, so all paths must be checked
  // before the first is edited. The regular expression errors give an offset: `a(b` fails at 3,
  // its end, and `$2` at 2, as the pattern has one group.
  const struct {
    std::vector<std::string> Args;
    std::string Stderr;
  } cases[] = {
      {{}, "qln: --replace needs FIND and REPLACEMENT (qln --help shows how)"},
      {{"foo"}, "qln: --replace needs FIND and REPLACEMENT (qln --help shows how)"},
      {{"", "x", "tree"}, "qln: --replace needs a FIND that is not empty"},
      {{"a\nb", "x", "tree"}, "qln: FIND holds a line end, and lines are edited one by one"},
      {{"\xff", "x", "tree"}, "qln: FIND and REPLACEMENT must be UTF-8"},
      {{"foo", "\xc3", "tree"}, "qln: FIND and REPLACEMENT must be UTF-8"},
      {{"foo", "x", "tree", "missing"}, "qln: missing: No such file or directory"},
      {{"a(b", "x", "-e", "tree"}, "qln: FIND is not a valid regular expression: missing closing parenthesis at 3"},
      {{"a(b)", "$2", "--regex", "tree"},
       "qln: REPLACEMENT is not valid for the regular expression: unknown substring at 2"},
      {{"a", "${1", "-e", "tree"},
       "qln: REPLACEMENT is not valid for the regular expression: expected closing curly bracket in replacement "
       "string at 3"},
      {{"foo", "x", "/dev/null"}, "qln: /dev/null: neither a file nor a directory"},
      {{"foo", "x", "tree", "--coding"}, "qln: --coding needs a value"},
      {{"foo", "x", "tree", "--glob"}, "qln: --glob needs a value"},
      {{"foo", "x", "tree", "--exclude"}, "qln: --exclude needs a value"},
      {{"foo", "x", "tree", "--glob", "src/*.c"},
       "qln: --glob 'src/*.c': a wildcard for file names, not empty, holds none of \" ' \\ / < > : |"},
      {{"foo", "x", "tree", "--hidden=1"}, "qln: --hidden takes no value"},
      {{"foo", "x", "tree", "--coding=latin1"}, "qln: --coding takes ANSI, UTF-8, UTF-16LE or UTF-16BE, not 'latin1'"},
      {{"foo", "x", "tree", "--save-as"}, "qln: --save-as needs a value"},
      {{"foo", "x", "tree", "--first=yes"}, "qln: --first takes no value"},
      {{"foo", "x", "tree", "-q"}, "qln: unknown option '-q' (qln --help lists them)"},
      {{"foo", "x", "tree", "--color"}, "qln: --color goes with --preview"},
      {{"foo", "x", "tree", "--preview", "--color=sometimes"}, "qln: --color takes auto, always or never"},
      {{"foo", "x", "--preview"},
       "qln: --preview needs a PATH (without one, standard input is edited to standard output)"},
      {{"foo", "x", "--save-as", "Kept"}, "qln: --save-as needs a PATH (a profile cannot keep standard input)"},
      {{"foo", "x", "--json"}, "qln: --json needs a PATH (without one, standard output carries the edited text)"},
      {{"foo", "x", "tree", "--preview", "/l:" + Dir / "log"}, "qln: a preview writes no log: /l: is refused"},
      {{"foo", "x", "tree", "/l:"}, "qln: /l: needs a file name"},
      {{"foo", "x", "tree", "/l:qln.dat"}, "Refused log file " + Dir / "qln.dat" + ": it is the settings database"},
      {{"foo", "x", "tree", "--save-as", "Taken"},
       "qln: --save-as 'Taken': there is a profile of that name (qln --list shows them)"},
      {{"foo", "x", "tree", "--save-as", ""},
       "qln: --save-as '': a profile name is 1 to 30 characters, holds none of \" ' \\ nor a control character, and "
       "does not begin with a blank"},
      {{"foo", "x", "tree", "--save-as=it's"},
       "qln: --save-as 'it's': a profile name is 1 to 30 characters, holds none of \" ' \\ nor a control character, "
       "and does not begin with a blank"},
  };
  // All requests run against the same files, and the comparison with the snapshots comes once,
  // after the loop. An unwanted edit would therefore fail the test without telling which request
  // made it.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const test::TRunResult result = Run(c.Args);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_EQ(result.Stderr, c.Stderr + "\n");
    EXPECT_EQ(result.Stdout, "");
  }
  EXPECT_EQ(Tree(Dir / "tree"), tree);
  EXPECT_EQ(test::DatabaseContent(Db), database);
  EXPECT_FALSE(test::Exists(Dir / "log"));
  // Not even an empty history folder may be left by a refused request.
  EXPECT_FALSE(test::Exists(Dir / "history"));
}

TEST_F(OneOffTest, StandardInputIsEditedToStandardOutputAndNothingIsRecorded) {
  // With --word, `_foo` stays because the underscore counts as part of a word, while `foo-x` is
  // edited. With -i, $1 gives the text as it was found, so `aB` becomes `<B>`. FIND and
  // REPLACEMENT directly after --replace are taken as they are, even when they look like options.
  // FIND is passed in UTF-8 whatever --coding says, so \xc3\xa9 must match the single byte \xe9 of
  // the ANSI input.
  const struct {
    // The UTF-16LE texts need explicit lengths because of their NUL bytes: a 2-byte mark and four
    // characters make 10, with three characters 8. Their literals are split after \xfe, since a
    // following `f` or `a` would be read as another hex digit.
    std::string Input;
    std::vector<std::string> Args;
    std::string Output;
  } cases[] = {
      {"a foo b foo\nfoo\n", {"foo", "bar"}, "a bar b bar\nbar\n"},
      {"a foo b foo\n", {"foo", "bar", "--first"}, "a bar b foo\n"},
      {"Foo FOO food\n", {"foo", "bar", "-i"}, "bar bar bard\n"},
      {"foo food _foo foo-x\n", {"foo", "bar", "--word"}, "bar food _foo bar-x\n"},
      {"x@y.com, a@b.com\n", {"([a-z]+)@([a-z]+)\\.com", "$2 at $1", "--regex"}, "y at x, b at a\n"},
      {"Ab ab aB\n", {"a(b)", "<$1>", "-e", "-i", "-w"}, "<b> <b> <B>\n"},
      {"", {"foo", "bar"}, ""},
      {"no line end foo", {"foo", "bar"}, "no line end bar"},
      {"crlf foo\r\nfoo\r\n", {"foo", "bar"}, "crlf bar\r\nbar\r\n"},
      {"drop foo here\n", {"foo ", ""}, "drop here\n"},
      {"grüße foo\n", {"grüße", "salut"}, "salut foo\n"},
      {"--first\n", {"--first", "-x", "--"}, "-x\n"},
      {"caf\xe9 foo\n", {"caf\xc3\xa9", "tea", "--coding", "ANSI"}, "tea foo\n"},
      {std::string("\xff\xfe"
                   "f\0o\0o\0\n\0",
                   10),
       {"foo", "ab", "--coding=UTF-16LE"},
       std::string("\xff\xfe"
                   "a\0b\0\n\0",
                   8)},
  };
  for (const auto& c : cases) {
    // A regular file and a pipe are different kinds of input to read from, and both must give the
    // same bytes.
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(c.Input + (pipe ? " through a pipe" : " from a file"));
      const test::TRunResult result = Filter(c.Input, c.Args, pipe);
      EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
      EXPECT_EQ(result.Stdout, c.Output);
      EXPECT_EQ(result.Stderr, "");
    }
  }
  EXPECT_FALSE(test::Exists(Dir / "history"));
}

TEST_F(OneOffTest, TreeIsEditedInPlaceListedInTheHistoryAndUndoneByteForByte) {
  // Taken over the whole temporary directory, so the database and the installed program are
  // compared as well as the tree.
  const std::map<std::string, std::string> before = Tree(Dir.Path());
  // The blanks in the replacement make the history quote it, which is checked further down.
  const test::TRunResult result = Run({"foo", "B A R", "tree", "alone.txt", "/l:" + Dir / "run.log"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stderr, "");
  std::map<std::string, std::string> expected = before;
  expected["/tree/a.txt"] = "one B A R\r\nB A R two\r\nnone\r\n";
  expected["/tree/sub/b.html"] = "<p>B A R</p>";
  expected["/alone.txt"] = "B A R alone\n";
  // The log is new; hidden and binary files, and files without FIND, stay as they were.
  expected["/run.log"] = ReadFile(Dir / "run.log");
  std::map<std::string, std::string> after = Tree(Dir.Path());
  after.erase("/input");
  // The header has no increment because erase already returns the next entry, and an erased
  // iterator must not be advanced.
  for (auto file = after.begin(); file != after.end();)
    file = file->first.starts_with("/history/") ? after.erase(file) : std::next(file);
  EXPECT_EQ(after, expected);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_TRUE(log.starts_with("Open profile: --replace\r\nSOURCE: " + Dir / "tree/a.txt")) << log;
  EXPECT_NE(log.find("Skipped (not text): " + Dir / "tree/data.bin"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Close profile: --replace\r\n")) << log;

  std::vector<std::string> runs = HistoryRuns();
  // An ASSERT, since the next line reads runs[0].
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].find("\t--replace foo 'B A R'\t3 files\twhole"), std::string::npos) << runs[0];
  const test::TRunResult undo = test::RunProgram(Qln, {"--undo", "1"});
  EXPECT_EQ(undo.ExitStatus, 0) << undo.Stderr;
  after = Tree(Dir.Path());
  // Goes through the old files instead of comparing whole trees, because the log and the history
  // remain after an undo. A file that had vanished would show up as empty bytes here.
  for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << path;
}

TEST_F(OneOffTest, ADirectoryTakesWhatItsOptionsSay) {
  // A working tree: its .gitignore counts.
  const std::string tree = Dir / "repo";
  for (const char* folder : {"/.git", "/sub", "/.dot", "/build"}) fs::create_directories(tree + folder);
  WriteFile(tree + "/.gitignore", "*.log\n");
  // Each file gets the same single line, so "bar\n" as the full content later marks exactly the
  // files that were edited.
  for (const char* file : {"/a.txt", "/b.html", "/sub/c.txt", "/.dot/d.txt", "/.e.txt", "/build/f.txt", "/g.log"})
    WriteFile(tree + file, "foo\n");
  // `Changed` must be in byte order, the order in which Tree's map is walked; names with a leading
  // dot therefore come first. Several --glob options add up: `*.html` and `c.*` together take
  // b.html and sub/c.txt.
  const struct {
    std::vector<std::string> Options;
    std::vector<std::string> Changed;
  } cases[] = {
      {{}, {"/a.txt", "/b.html", "/build/f.txt", "/sub/c.txt"}},
      {{"--glob", "*.txt"}, {"/a.txt", "/build/f.txt", "/sub/c.txt"}},
      {{"--glob", "*.html", "--glob=c.*"}, {"/b.html", "/sub/c.txt"}},
      {{"--exclude", "build/", "--exclude=b.html"}, {"/a.txt", "/sub/c.txt"}},
      {{"--no-ignore"}, {"/a.txt", "/b.html", "/build/f.txt", "/g.log", "/sub/c.txt"}},
      {{"--hidden"}, {"/.dot/d.txt", "/.e.txt", "/a.txt", "/b.html", "/build/f.txt", "/sub/c.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    std::vector<std::string> args = {"foo", "bar", tree};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const test::TRunResult result = Run(args);
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    std::vector<std::string> changed;
    // Tree has read everything before the loop begins, so writing files inside it does not disturb
    // the walk.
    for (const auto& [path, bytes] : Tree(tree)) {
      if (bytes == "bar\n") changed.push_back(path);
      // Puts the file back for the next case, which needs every file to hold `foo` again.
      if (bytes == "bar\n") WriteFile(tree + path, "foo\n");
    }
    EXPECT_EQ(changed, c.Changed);
  }
}

TEST_F(OneOffTest, PreviewPrintsTheDiffAndWritesNothing) {
  const std::map<std::string, std::string> before = Tree(Dir.Path());
  const test::TRunResult result = Run({"foo", "bar", "--preview", "tree/sub"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  const std::string b = Dir / "tree/sub/b.html";
  // The paths come out absolute though `tree/sub` was given. c.txt has no match and so no part in
  // the diff. The note about the missing newline appears twice because b.html ends without one
  // before and after the edit.
  EXPECT_EQ(result.Stdout, "--- " + b + "\n+++ " + b +
                               "\n@@ -1 +1 @@\n-<p>foo</p>\n\\ No newline at end of file\n+<p>bar</p>\n"
                               "\\ No newline at end of file\n");
  // Covers the whole directory, so a history folder or a changed database would fail here too.
  EXPECT_EQ(Tree(Dir.Path()), before);
}

TEST_F(OneOffTest, AnEditKeptAsAProfileRepeatsIt) {
  const std::map<std::string, std::string> before = Tree(Dir / "tree");
  const test::TRunResult once = Run({"foo", "baz", "tree", "--save-as", "Foo to baz", "--first"});
  ASSERT_EQ(once.ExitStatus, 0) << once.Stderr;
  const std::map<std::string, std::string> edited = Tree(Dir / "tree");
  // Guards the last comparison: had the first run changed nothing, a profile that does nothing
  // would pass as well.
  EXPECT_NE(edited, before);
  // Restores the original bytes, so that the profile finds the same text to edit as the first run
  // did.
  for (const auto& [path, bytes] : before) WriteFile(Dir / "tree" + path, bytes);
  const test::TRunResult again = test::RunProgram(Qln, {"/p:Foo to baz"});
  ASSERT_EQ(again.ExitStatus, 0) << again.Stderr;
  EXPECT_EQ(Tree(Dir / "tree"), edited);
}

// A path as a user types it from where they are ("." or "./tree//sub") names its files
// without the parts that say nothing, in what qln shows and keeps.
TEST_F(OneOffTest, PathsAreShownWithoutDotsAndDoubledSlashes) {
  // `Header` ends with a line end, so the check covers the complete path and not just its
  // beginning.
  const struct {
    std::string Cwd, Path, Header;
  } cases[] = {
      {Dir / "tree", ".", "--- " + Dir / "tree/a.txt\n"},
      {Dir.Path(), "./tree//sub/.", "--- " + Dir / "tree/sub/b.html\n"},
      {Dir.Path(), "tree/./sub//b.html", "--- " + Dir / "tree/sub/b.html\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const test::TRunResult result =
        test::RunProgram(Qln, {"--replace", "foo", "bar", "--preview", "--color=never", c.Path}, c.Cwd);
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_TRUE(result.Stdout.starts_with(c.Header)) << result.Stdout;
  }
}

// A new user's database is the delivered one, without tables until something makes them:
// no name is taken there, so the edit is kept, and a run of another name says it is none.
TEST_F(OneOffTest, AFreshDatabaseKeepsAnEditAsAProfile) {
  std::filesystem::remove(Db);
  test::MakeDeliveredDatabase(Db);
  const test::TRunResult missing = test::RunProgram(Qln, {"/p:Foo to baz"});
  // An unknown profile gives status 1, whereas a refused --replace request gives 2.
  EXPECT_EQ(missing.ExitStatus, 1);
  EXPECT_EQ(missing.Stderr, "qln: no profile named 'Foo to baz' (qln --list shows them)\n");
  const test::TRunResult once = Run({"foo", "baz", "tree", "--save-as", "Foo to baz"});
  ASSERT_EQ(once.ExitStatus, 0) << once.Stderr;
  EXPECT_EQ(ReadFile(Dir / "tree/sub/b.html"), "<p>baz</p>");
  const test::TRunResult listed = test::RunProgram(Qln, {"--list"});
  EXPECT_EQ(listed.Stdout, "profile\tFoo to baz\n");
}

TEST_F(OneOffTest, TerminalGetsWhatWasDoneInOneLine) {
  {
    // The preview goes first and must leave the tree alone, or the real edit below could not
    // report the same 3 lines. It must not count as a run either, since the edit is then called
    // run 1.
    test::TTerminalProgram program(Qln, {"--replace", "foo", "bar", "--preview", "--color=never", "tree"}, Dir.Path());
    const test::TRunResult result = program.Wait();
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(result.Stderr.ends_with("Would change 3 lines in 2 files of 3.\n")) << result.Stderr;
  }
  test::TTerminalProgram program(Qln, {"--replace", "foo", "bar", "tree"}, Dir.Path());
  const test::TRunResult result = program.Wait();
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_TRUE(result.Stderr.ends_with("Changed 3 lines in 2 files of 3 (run 1; qln --undo 1 takes it back).\n"))
      << result.Stderr;
}

TEST_F(OneOffTest, ASignalStopsTheEditAndLeavesWholeFiles) {
  const std::string big = Dir / "big.txt";
  std::string lines;
  // 27 bytes times 2^20 lines make 27 MiB, enough work for the signal to have a chance of arriving
  // in the middle of the edit.
  for (int i = 0; i < 1 << 20; ++i) lines += "a foo line of the big file\n";
  for (int trial = 0; trial < 10; ++trial) {
    // An earlier trial that ran to its end has edited the file, so each trial writes it anew.
    WriteFile(big, lines);
    // The loop below takes the appearance of the log as the sign that qln has begun; an old log
    // would set off the signal too early.
    fs::remove(Dir / "run.log");
    test::TStartedProgram program =
        test::StartProgram(Qln, {"--replace", "foo", "bar", big, big, big, big, "/l:" + Dir / "run.log"}, Dir.Path(),
                           {"ASAN_OPTIONS=detect_leaks=0"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!test::Exists(Dir / "run.log") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(program.Pid, SIGTERM);
    const test::TRunResult result = test::WaitForProgram(program);
    const std::string log = ReadFile(Dir / "run.log");
    if (log.ends_with("Close profile: --replace\r\n")) continue;  // it had ended: tried again
    // 128 + 15 = 143, the usual status for an end by SIGTERM.
    EXPECT_EQ(result.ExitStatus, 128 + SIGTERM) << result.Stderr;
    EXPECT_TRUE(log.ends_with("Run stopped.\r\n")) << log;
    const std::string now = ReadFile(big);
    // Which of the two holds depends on how far the run had come. Only the first 40 bytes are
    // shown on failure, as the file is huge.
    EXPECT_TRUE(now == lines || now.starts_with("a bar line")) << now.substr(0, 40);
    // One run caught midway is enough; the failure below is reached only when all ten trials ended
    // too soon.
    return;
  }
  ADD_FAILURE() << "every run had ended before the signal came";
}

TEST_F(OneOffTest, ASignalEndsAFilterThatWaitsForItsInput) {
  // Standard input a pipe whose writer stays: the filter waits in its read.
  ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
  // Here qln is $0, the first word after the script. Because of exec it keeps the shell's process
  // id, so the /proc paths and the signals below meet the filter itself.
  test::TStartedProgram program =
      test::StartProgram("/bin/sh", {"-c", "exec \"$0\" --replace foo bar < fifo", Qln}, Dir.Path());
  // On Linux, opening a fifo for reading and writing does not block, and it lets the shell's own
  // open for reading go through. While this descriptor is open, the filter gets no end of input.
  const int writer = open((Dir / "fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Until it has waited in a read (system call 0) a while.
  const std::string calls = "/proc/" + std::to_string(program.Pid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Asks for five sightings in a row, 20 ms apart; any other state sets the count back to 0, so a
  // read that merely passes by is not taken for waiting.
  for (int reading = 0; reading < 5 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string call;
    try {
      // If the file cannot be read, `call` stays empty and counts as not reading.
      call = ReadFile(calls);
    } catch (const std::exception&) {
    }
    reading = call.starts_with("0 ") ? reading + 1 : 0;
  }
  kill(program.Pid, SIGTERM);
  // It ends (a zombie until it is waited for), or it is killed as having gone on waiting.
  const std::string status = "/proc/" + std::to_string(program.Pid) + "/stat";
  bool ended = false;
  // Up to 3000 looks 10 ms apart, so about 30 seconds. The stat file remains readable after the
  // end because the process has not been waited for yet; WaitForProgram must therefore come later.
  for (int tries = 0; tries < 3000 && !ended; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string stat = ReadFile(status);
    // The state letter follows the program name, which stands in parentheses.
    ended = stat.find(") Z ") != std::string::npos;
  }
  // Without this, WaitForProgram below could hang on a filter that ignored SIGTERM.
  if (!ended) kill(program.Pid, SIGKILL);
  EXPECT_TRUE(ended) << "the filter went on waiting after SIGTERM";
  EXPECT_EQ(test::WaitForProgram(program).ExitStatus, 128 + SIGTERM);
  // Closed only now: closing it sooner would give the filter an end of input, and it could finish
  // without the signal.
  close(writer);
}

}  // namespace
}  // namespace qln
