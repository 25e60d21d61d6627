// Unattended runs of the real qln executable, installed beside a prepared qln.dat.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "cli/Paramparseunit.h"
#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// Profiles that copy src/<file> to out/<file>, and batches of them.
class TInstalledQln {
 public:
  // Builds a complete installation in a temporary directory: settings, source files, an empty out
  // folder and the executable. The tests add to it, so each makes its own.
  TInstalledQln() {
    test::MakeDatabaseWithTables(Dir / "qln.dat");
    fs::create_directory(Dir / "src");
    fs::create_directory(Dir / "out");
    const int one = Profile("Daily one", "one.txt");
    const int two = Profile("Two", "two.txt");
    const int bad = Profile("Bad", "missing.txt");
    const int three = Profile("Three", "three.txt");
    // Profile writes a source file for each profile it makes. Taking this one away leaves "Bad"
    // with a row whose source is missing.
    fs::remove(Dir / "src/missing.txt");
    test::AddBatch(Dir / "qln.dat", "Daily", {one});
    test::AddBatch(Dir / "qln.dat", "My batch", {two});
    test::AddBatch(Dir / "qln.dat", "Empty", {});
    // The failing profile stands in the middle, so a run shows both that the work before it is
    // kept and that the profile after it is not reached.
    test::AddBatch(Dir / "qln.dat", "Broken", {one, bad, three});
    // The apostrophe is SQL's own string delimiter, so finding this batch shows that the name is
    // not taken for part of a statement.
    test::AddBatch(Dir / "qln.dat", "O'Neil", {three});
    // A directory row whose folder's name has a typo.
    const int typo = test::AddCopyProfile(Dir / "qln.dat", "Typo");
    test::AddSourceTarget(Dir / "qln.dat", typo,
                          {.IsDir = true, .Source = Dir / "srcc/", .Filter = "*", .Target = Dir / "out/"});
    Qln = test::InstallQln(Dir.Path());
  }

  // The log lines of a profile that copied its file.
  std::vector<std::string> Ran(const std::string& profile, const std::string& file) const {
    // A finished profile's log is that of an opened one plus the counts and the closing line. The
    // counts are fixed because Profile gives each source exactly one line, which is copied
    // unmodified.
    std::vector<std::string> lines = Opened(profile, file);
    lines.push_back("Lines in file: 1,  Lines in range: 1,  Selected: 1,  Modified: 0");
    lines.push_back("Close profile: " + profile);
    return lines;
  }
  // Used by itself for a profile that fails once its files have been named, since such a run logs
  // neither counts nor a closing line.
  std::vector<std::string> Opened(const std::string& profile, const std::string& file) const {
    // The / binds tighter than the +, so the directory's path is made first and the file name is
    // appended to it. The second string holds two log lines with the line break already inside;
    // Joined adds only the last one.
    return {"Open profile: " + profile, "SOURCE: " + Dir / "src/" + file + "\r\nTARGET: " + Dir / "out/" + file};
  }
  // Removes the targets and the log of an earlier run.
  void Clear() const {
    // Removing a file that does not exist is no error, so this also works before the first run.
    // The sources and the database stay.
    fs::remove(Dir / "run.log");
    for (const auto& entry : fs::directory_iterator(Dir / "out")) fs::remove(entry.path());
  }
  // A set, because a directory is read in no particular order.
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir / "out")) names.insert(entry.path().filename());
    return names;
  }

  test::TTempDir Dir;
  std::string Qln;

 private:
  // The content is the file's own name, so a target shows by itself which source it was copied
  // from. The id returned is what a batch lists.
  int Profile(const std::string& name, const std::string& file) {
    WriteFile(Dir / "src/" + file, file + "\r\n");
    const int id = test::AddCopyProfile(Dir / "qln.dat", name);
    test::AddSourceTarget(Dir / "qln.dat", id, {.Source = Dir / "src/" + file, .Target = Dir / "out/" + file});
    return id;
  }
};

// Gives the exact text of a log file, in which each line ends in CR LF. The nesting lets single
// lines such as "Open Batch" stand beside the line lists of whole profiles.
std::string Joined(const std::vector<std::vector<std::string>>& parts) {
  std::string text;
  for (const auto& part : parts)
    for (const std::string& line : part) text += line + "\r\n";
  return text;
}

TEST(Commandline, UnattendedRunsReportByLogAndExitStatus) {
  // Messages on standard error end in a plain LF, unlike the lines of the log.
  const std::string usage = std::string(ParamsSyntaxText) + "\n";
  const std::string onlyOne = std::string(OnlyOneNameText) + "\n";
  // "{log}" stands for an absolute log file path in the run's directory, "{dir}" for
  // that directory.
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    // 0 for a run that went through or had nothing to do, 1 for one that failed, 2 for a command
    // line that was refused before any work.
    int Exit;
    std::string Stderr;
    // The log's lines, given as the profiles that ran; nullopt: no log file.
    std::function<std::optional<std::string>(const TInstalledQln&)> Log;
    // The names expected in the out folder afterwards; each file must also hold its own name as
    // content.
    std::set<std::string> Written;
  } cases[] = {
      {"batch with log",
       {"/b:Daily", "/l:{log}"},
       0,
       "",
       [](auto& q) {
         // "Open Batch" comes once, before the first profile. A profile run by its own name has no
         // such line.
         return Joined({{"Open Batch"}, q.Ran("Daily one", "one.txt")});
       },
       {"one.txt"}},
      {"quoted name, switch after",
       {"/b:My batch", "/l:{log}"},
       0,
       "",
       [](auto& q) {
         return Joined({{"Open Batch"}, q.Ran("Two", "two.txt")});
       },
       {"two.txt"}},
      {"quoted name at the end",
       {"/l:{log}", "/b:\"My batch\""},
       0,
       "",
       [](auto& q) {
         // Here the quote characters are part of the argument itself, and the batch is still
         // found, so they do not count as part of the name.
         return Joined({{"Open Batch"}, q.Ran("Two", "two.txt")});
       },
       {"two.txt"}},
      {"name with a blank, unquoted", {"/b:My", "batch", "/l:{log}"}, 2, usage, [](auto&) { return std::nullopt; }, {}},
      {"upper-case switches",
       {"/B:Daily", "/L:{log}"},
       0,
       "",
       [](auto& q) {
         // Only the switch letters may be in either case. The names are matched exactly:
         // "/b:daily" further down finds no batch.
         return Joined({{"Open Batch"}, q.Ran("Daily one", "one.txt")});
       },
       {"one.txt"}},
      {"second batch wins",
       {"/b:Broken", "/b:O'Neil", "/l:{log}"},
       0,
       "",
       [](auto& q) {
         // The later /b replaces the earlier one instead of adding to it: nothing of "Broken" is
         // logged or written, and its failing profile does not affect the exit status.
         return Joined({{"Open Batch"}, q.Ran("Three", "three.txt")});
       },
       {"three.txt"}},
      {"profile then batch", {"/p:Two", "/b:Daily", "/l:{log}"}, 2, onlyOne, [](auto&) { return std::nullopt; }, {}},
      {"profile by name",
       {"/p:Daily one", "/l:{log}"},
       0,
       "",
       [](auto& q) { return Joined({q.Ran("Daily one", "one.txt")}); },
       {"one.txt"}},
      {"log switch alone", {"/l:{log}"}, 0, "", [](auto&) { return std::nullopt; }, {}},
      {"missing batch",
       {"/b:daily", "/l:{log}"},
       1,
       "qln: no batch named 'daily' (qln --list shows them)\n",
       [](auto&) { return std::string("Batch name no exist.\r\n"); },
       {}},
      {"empty batch",
       {"/b:Empty", "/l:{log}"},
       1,
       "qln: Empty: Batch is empty.\n",
       [](auto&) { return std::string("Batch is empty.\r\n"); },
       {}},
      {"second profile fails",
       {"/b:Broken", "/l:{log}"},
       1,
       "qln: Bad: Error: Source file no exists. {dir}/src/missing.txt\n",
       [](auto& q) {
         // The batch ends at the failing profile: "Three" leaves neither log lines nor a target,
         // while the file copied before stays. The log gives the error without the path, which has
         // been named just above it; standard error adds the path and the profile.
         return Joined({{"Open Batch"},
                        q.Ran("Daily one", "one.txt"),
                        q.Opened("Bad", "missing.txt"),
                        {"Error: Source file no exists."}});
       },
       {"one.txt"}},
      {"directory row whose folder is missing",
       {"/p:Typo", "/l:{log}"},
       1,
       "qln: Typo: Error: Source folder no exists: {dir}/srcc/\n",
       [](auto& q) {
         // The missing folder is found before any file is chosen, so the error follows the opening
         // line directly and there is no SOURCE and TARGET pair.
         return Joined({{"Open profile: Typo", "Error: Source folder no exists: " + q.Dir / "srcc/"}});
       },
       {}},
      {"relative log path, from the working directory",
       {"/b:Daily", "/l:out/../run.log"},
       0,
       "",
       [](auto& q) {
         // "out/../run.log" leads back to run.log in the working directory, which is the same file
         // as logPath, so the checks below work unchanged.
         return Joined({{"Open Batch"}, q.Ran("Daily one", "one.txt")});
       },
       {"one.txt"}},
      {"log path is a directory",
       {"/b:Daily", "/l:{dir}/out"},
       1,
       "Cannot create the log file {dir}/out: Is a directory\n",
       [](auto&) { return std::nullopt; },
       {}},
      {"log path in a missing directory",
       {"/b:Daily", "/l:{dir}/none/run.log"},
       1,
       "Cannot create the log file {dir}/none/run.log: No such file or directory\n",
       [](auto&) { return std::nullopt; },
       {}},
      {"unknown switch", {"/x:Daily"}, 2, usage, [](auto&) { return std::nullopt; }, {}},
  };
  // All cases share one installation, which spares a database and a program per case; Clear keeps
  // them apart.
  TInstalledQln qln;
  // Run from the installed directory, so a relative log path would land on logPath.
  const std::string logPath = qln.Dir / "run.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    qln.Clear();
    // Replaces the first occurrence of each placeholder and returns other text as it is, so it
    // serves arguments and expected messages alike: "{dir}/src/missing.txt" becomes the absolute
    // path that the program prints.
    const auto placed = [&](std::string text) {
      for (const auto& [name, value] :
           {std::pair<std::string, std::string>{"{log}", logPath}, {"{dir}", qln.Dir.Path()}})
        if (const std::size_t at = text.find(name); at != std::string::npos) text.replace(at, name.size(), value);
      return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.Args) args.push_back(placed(arg));
    const test::TRunResult result = test::RunProgram(qln.Qln, args, qln.Dir.Path());
    EXPECT_EQ(result.ExitStatus, c.Exit);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, placed(c.Stderr));
    const std::optional<std::string> log = c.Log(qln);
    EXPECT_EQ(test::Exists(logPath), log.has_value());
    // The line above has already reported a log that is missing or should not be there; the
    // content is compared only when there are two texts to compare.
    if (log && test::Exists(logPath)) {
      EXPECT_EQ(ReadFile(logPath), *log);
    }
    EXPECT_EQ(qln.Written(), c.Written);
    // Profile made each source hold its name and a line end, so this compares the target with its
    // source.
    for (const std::string& file : c.Written) EXPECT_EQ(ReadFile(qln.Dir / "out/" + file), file + "\r\n");
  }
}

// The switches' syntax, then the long options.
TEST(Commandline, HelpPrintsTheUsageToStandardOutput) {
  TInstalledQln qln;
  for (const char* help : {"--help", "-h"}) {
    const test::TRunResult result = test::RunProgram(qln.Qln, {help});
    EXPECT_EQ(result.ExitStatus, 0);
    // The syntax text here is the same constant that a malformed command line gets on standard
    // error; a blank line sets off the long options.
    EXPECT_TRUE(result.Stdout.starts_with(std::string(ParamsSyntaxText) + "\n\n")) << result.Stdout;
    // The leading line break ties each option to the start of a line, so a mention inside another
    // option's description does not count.
    for (const char* option : {"\n--preview [--color=WHEN] /p:", "\n--list ", "\n--recover DIR ", "\n--export /b:NAME ",
                               "\n--import FILE ", "\n--json ", "\n--version, -V ", "\n--help, -h "})
      EXPECT_NE(result.Stdout.find(option), std::string::npos) << option;
    EXPECT_EQ(result.Stderr, "");
  }
}

// --version names the version the build knows; an option qln does not know is named,
// wherever it stands, instead of the syntax text.
TEST(Commandline, VersionAndUnknownOptions) {
  TInstalledQln qln;
  // Begins with the closing quote, since each case puts the option's own text before it. That text
  // is the whole argument, with its value: '--undo=3'.
  const std::string unknown = "' (qln --help lists them)\n";
  const struct {
    std::vector<std::string> Args;
    int Exit;
    std::string Stdout, Stderr;
  } cases[] = {
      {{"--version"}, 0, "qln " QLN_PROJECT_VERSION "\n", ""},
      {{"-V"}, 0, "qln " QLN_PROJECT_VERSION "\n", ""},
      {{"--frobnicate"}, 2, "", "qln: unknown option '--frobnicate" + unknown},
      {{"--undo=3"}, 2, "", "qln: unknown option '--undo=3" + unknown},
      {{"-x"}, 2, "", "qln: unknown option '-x" + unknown},
      {{"/b:Daily", "--colour"}, 2, "", "qln: unknown option '--colour" + unknown},
      {{"/b:Daily", "--color=always"}, 2, "", "qln: --color goes with --preview\n"},
      {{"--export", "/b:Daily", "-q"}, 2, "", "qln: unknown option '-q" + unknown},
      // A known option out of its place is a malformed command line.
      {{"/b:Daily", "--list"}, 2, "", std::string(ParamsSyntaxText) + "\n"},
  };
  for (const auto& c : cases) {
    // The last argument is the one that tells the cases apart, as several begin with /b:Daily.
    SCOPED_TRACE(c.Args.back());
    const test::TRunResult result = test::RunProgram(qln.Qln, c.Args, qln.Dir.Path());
    EXPECT_EQ(result.ExitStatus, c.Exit);
    EXPECT_EQ(result.Stdout, c.Stdout);
    EXPECT_EQ(result.Stderr, c.Stderr);
    // Several cases name a batch that could run, so an empty folder shows that the command line is
    // judged as a whole before anything is copied. The folder is not emptied between cases, so a
    // file written by one would fail the later ones too.
    EXPECT_EQ(qln.Written(), std::set<std::string>{});
  }
}

// qln --recover DIR finishes the copies killed runs left there, says so on standard
// error, and goes on with what follows; what it cannot finish fails it.
TEST(Commandline, RecoverFinishesTheCopiesLeftInADirectory) {
  TInstalledQln qln;
  test::TTempDir dir;
  // An unfinished copy consists of three files: the target with its old content, a hidden file
  // with the new content, and a record that names both.
  test::WriteFile(dir / "into.txt", "old content");
  test::WriteFile(dir / ".into.txt~Ab3dEf", "new");
  test::WriteCopyRecord(dir / ".qln~Zz9yX8.copy", test::CopyRecordFields(dir.Path(), ".into.txt~Ab3dEf", "into.txt"));
  // One whose file is gone cannot be finished.
  test::WriteFile(dir / "gone.txt", "old content");
  test::WriteFile(dir / ".gone.txt~Gh6jKl", "new");
  test::WriteCopyRecord(dir / ".qln~Yy8xW7.copy", test::CopyRecordFields(dir.Path(), ".gone.txt~Gh6jKl", "gone.txt"));
  // Removed only now, so that the file was still there when its record was made.
  fs::remove(dir / "gone.txt");
  const std::string gone = "qln: Cannot finish the copy into " + dir / "gone.txt" +
                           " that an earlier run left unfinished: No such file or directory.\n";
  // A batch follows the recovery on the same command line, which shows whether the run goes on
  // after it.
  test::TRunResult result =
      test::RunProgram(qln.Qln, {"--recover", dir.Path(), "/b:Daily", "/l:" + qln.Dir / "run.log"});
  EXPECT_EQ(result.ExitStatus, 1);
  // One copy that cannot be finished does not keep the other from being finished; both are
  // reported.
  EXPECT_EQ(result.Stderr,
            gone + "qln: Finished the copy into " + dir / "into.txt" + " that an earlier run left unfinished.\n");
  EXPECT_EQ(ReadFile(dir / "into.txt"), "new");
  // No log means that the batch was not started: a recovery that fails ends the run.
  EXPECT_FALSE(test::Exists(qln.Dir / "run.log"));

  // With the record and its hidden file taken away by hand, nothing is left to recover, and the
  // next run has to be silent about it.
  fs::remove(dir / ".qln~Yy8xW7.copy");
  fs::remove(dir / ".gone.txt~Gh6jKl");
  // A relative directory is the working directory's.
  result = test::RunProgram(qln.Qln, {"--recover", ".", "/b:Daily", "/l:" + qln.Dir / "run.log"}, dir.Path());
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(ReadFile(qln.Dir / "run.log"), Joined({{"Open Batch"}, qln.Ran("Daily one", "one.txt")}));
  // The first run has also removed the record and the hidden file of the copy it finished, and the
  // batch has put nothing into its working directory.
  EXPECT_EQ(test::Listing(dir.Path()), std::vector<std::string>{"into.txt"});

  // A missing operand is a malformed command line and gives 2; a directory that cannot be read is
  // a failure of the work and gives 1.
  const struct {
    std::vector<std::string> Args;
    int Exit;
    std::string Stderr;
  } failures[] = {
      {{"--recover"}, 2, "qln: --recover needs a directory\n"},
      {{"--recover", dir / "missing"},
       1,
       "qln: cannot read the directory " + dir / "missing" + ": No such file or directory\n"},
  };
  for (const auto& failure : failures) {
    result = test::RunProgram(qln.Qln, failure.Args);
    EXPECT_EQ(result.ExitStatus, failure.Exit);
    EXPECT_EQ(result.Stderr, failure.Stderr);
  }
}

TEST(Commandline, ListPrintsTheBatchesAndProfilesOfTheDatabase) {
  TInstalledQln qln;
  test::TRunResult result = test::RunProgram(qln.Qln, {"--list"});
  EXPECT_EQ(result.ExitStatus, 0);
  // Batches come before profiles, and each group is in the order of names, not of creation:
  // "Broken" was the fourth batch made and "Bad" the third profile.
  EXPECT_EQ(result.Stdout, "batch\tBroken\nbatch\tDaily\nbatch\tEmpty\nbatch\tMy batch\nbatch\tO'Neil\n"
                           "profile\tBad\nprofile\tDaily one\nprofile\tThree\nprofile\tTwo\nprofile\tTypo\n");
  EXPECT_EQ(result.Stderr, "");

  // The rows are the same as before; only the version differs, so the refusal below cannot come
  // from the content.
  test::ExecSql(qln.Dir / "qln.dat", "PRAGMA user_version = 2");
  result = test::RunProgram(qln.Qln, {"--list"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(result.Stdout, "");
  // The program prints its path with symbolic links resolved, and the temporary directory may be
  // reached through one, so the expected path is resolved as well.
  EXPECT_EQ(result.Stderr, "qln: settings database " + fs::canonical(qln.Dir.Path()).string() +
                               "/qln.dat: Incorrect database version.\n");
}

TEST(Commandline, UsesTheDatabaseBesideTheExecutable) {
  TInstalledQln qln;
  test::TTempDir elsewhere;
  // It has the tables but no batches, so a run that took it from the working directory would not
  // find O'Neil and would fail.
  test::MakeDatabaseWithTables(elsewhere / "qln.dat");  // must not be the one used
  const std::string logPath = qln.Dir / "run.log";
  const test::TRunResult result = test::RunProgram(qln.Qln, {"/b:O'Neil", "/l:" + logPath}, elsewhere.Path());
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(ReadFile(logPath), Joined({{"Open Batch"}, qln.Ran("Three", "three.txt")}));
  EXPECT_EQ(ReadFile(qln.Dir / "out/three.txt"), "three.txt\r\n");
}

// A settings database made before there were indexes gets them at the first run that may
// write it, with the store's own table of row rules, every row kept; one that may only be
// read runs as it is and stays as it was.
TEST(Commandline, AnOldDatabaseGetsItsIndexesAndAReadOnlyOneRunsAsItIs) {
  // Each round builds its own directory, because the writable round changes the database for good.
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    test::TTempDir dir;
    const std::string settings = dir / "qln.dat";
    test::MakeDatabaseWithoutIndexes(settings);
    WriteFile(dir / "in.txt", "old\r\n");
    test::TFixtureDatabase fixture(settings);
    const int profile = fixture.AddCopyProfile("Copy");
    fixture.AddSourceTarget(profile, {.Source = dir / "in.txt", .Target = dir / "out.txt"});
    fixture.AddBatch("Old", {profile});
    // The rows have to be committed before the two snapshots below are taken and the program opens
    // the file.
    fixture.Commit();
    // The rows are compared after the writable run, where new indexes change the file itself; the
    // bytes are compared after the read-only run, where nothing at all may change.
    const std::vector<std::string> content = test::DatabaseContent(settings);
    const std::string bytes = ReadFile(settings);
    const std::string qln = test::InstallQln(dir.Path());
    std::vector<std::string> args = {"/b:Old", "/l:" + dir / "run.log"};
    std::string program = qln;
    if (readOnly) {
      // Only the database loses its write permission. The directory keeps its own, so the log and
      // the target can still be made.
      fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      // Root writes whatever the permissions say, unless it gives up that right.
      if (geteuid() == 0) {
        // Setpriv takes its option first, then the program to run and that program's arguments:
        // setpriv --bounding-set=-dac_override qln /b:Old /l:... Without that capability in the
        // bounding set the started program cannot regain it, so the file's permissions hold for
        // root too.
        args.insert(args.begin(), {"--bounding-set=-dac_override", qln});
        program = "/usr/bin/setpriv";
      }
    }
    const test::TRunResult result = test::RunProgram(program, args);
    // The log is added to the message because it may tell more about a failed run than standard
    // error does.
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr << ReadFile(dir / "run.log");
    EXPECT_EQ(ReadFile(dir / "out.txt"), "old\r\n");
    if (readOnly) {
      EXPECT_EQ(ReadFile(settings), bytes);
    } else {
      // The number is that of the whole schema, so it changes whenever an index is added or
      // dropped.
      EXPECT_EQ(test::QueryRows(settings, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"),
                std::vector<std::string>{"12"});
      // Every row kept; only the store's own tables of row rules and pattern settings come, empty.
      std::vector<std::string> after = test::DatabaseContent(settings);
      // Does two things at once: it takes the new tables' lines out of `after`, and by its return
      // value checks that there were exactly two. It must therefore come before the comparison
      // with the old content.
      EXPECT_EQ(std::erase_if(after,
                              [](const std::string& line) {
                                // The bar after the name keeps a table whose name merely begins
                                // the same from being removed as well.
                                return line.starts_with("sourcerules|") || line.starts_with("patterns|");
                              }),
                2);
      EXPECT_EQ(after, content);
    }
  }
}

// A log file never takes the place of a file every run needs: qln.dat and the program are
// refused before anything is created.
TEST(Commandline, LogFileNeverMixesWithTheFilesARunNeeds) {
  TInstalledQln qln;
  // The same file under a second name, so comparing the paths as text would not recognise it.
  fs::create_symlink(qln.Dir / "qln.dat", qln.Dir / "settings-link");
  // Taken before the first case, so damage done by any of them shows.
  const std::string settings = ReadFile(qln.Dir / "qln.dat");
  const std::string program = ReadFile(qln.Qln);
  const std::string source = qln.Dir / "src/one.txt", target = qln.Dir / "out/one.txt";
  const struct {
    const char* Name;
    std::string Log;
    int Exit;
    std::string Stderr;
    std::string Logged;  // the log file's content afterwards (when it is not refused)
  } cases[] = {
      {"qln.dat", qln.Dir / "qln.dat", 2, "Refused log file " + qln.Dir / "qln.dat" + ": it is the settings database\n",
       ""},
      {"a link to qln.dat", qln.Dir / "settings-link", 2,
       "Refused log file " + qln.Dir / "settings-link" + ": it is the settings database\n", ""},
      {"the program", qln.Qln, 2, "Refused log file " + qln.Qln + ": it is the qln program\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    qln.Clear();
    // With its source in place the batch would copy one.txt if it ran, so the empty out folder
    // below shows that it was stopped.
    WriteFile(source, "one.txt\r\n");
    const test::TRunResult result = test::RunProgram(qln.Qln, {"/b:Daily", "/l:" + c.Log}, qln.Dir.Path());
    EXPECT_EQ(result.ExitStatus, c.Exit);
    EXPECT_EQ(result.Stderr, c.Stderr);
    // Compared inside EXPECT_TRUE, a difference is reported without its operands; EXPECT_EQ would
    // print the whole database, and below the whole program.
    EXPECT_TRUE(ReadFile(qln.Dir / "qln.dat") == settings);
    EXPECT_TRUE(ReadFile(qln.Qln) == program);
    if (!c.Logged.empty()) {
      EXPECT_EQ(ReadFile(c.Log), c.Logged);
    }
    EXPECT_EQ(qln.Written(), std::set<std::string>{});
  }
}

// Nor the place of a file the batch or profile named takes: the log would be made (and so
// emptied) before the run reads its first file. It is refused before it is made, by its
// name, through a link, and as a file a directory row takes or would take once made.
TEST(Commandline, LogFileThatIsAFileOfTheRunIsRefused) {
  TInstalledQln qln;
  const std::string settings = qln.Dir / "qln.dat";
  WriteFile(qln.Dir / "src/a.log", "a.log\r\n");
  WriteFile(qln.Dir / "src/same.txt", "same.txt\r\n");
  const int logs = test::AddCopyProfile(settings, "Logs");
  // Takes the .log files of src itself but not those of its subfolders, as Subfolders is not set.
  test::AddSourceTarget(settings, logs,
                        {.IsDir = true, .Source = qln.Dir / "src/", .Filter = "*.log", .Target = qln.Dir / "out/"});
  fs::create_directory(qln.Dir / "src/sub");
  WriteFile(qln.Dir / "src/sub/b.log", "b.log\r\n");
  // The same row with subfolders, so files in src/sub and their targets in out/sub belong to the
  // run as well.
  const int tree = test::AddCopyProfile(settings, "Tree");
  test::AddSourceTarget(
      settings, tree,
      {.IsDir = true, .Subfolders = true, .Source = qln.Dir / "src/", .Filter = "*.log", .Target = qln.Dir / "out/"});
  const int same = test::AddCopyProfile(settings, "Same");
  // There is no target path: the row writes back to its source, and a clash with it is reported as
  // one with a source.
  test::AddSourceTarget(settings, same, {.Source = qln.Dir / "src/same.txt", .Same = true});
  fs::create_symlink(qln.Dir / "src/one.txt", qln.Dir / "one-link");
  // The message names the profile, even for a batch, and a batch is checked to its end: three.txt
  // clashes although "Broken" would fail before it. Neither file named new.log exists, but the row
  // would take the log once it was made. A name with a leading dot is not taken by "*.log", and
  // run.txt does not match it, so these two runs go on.
  const struct {
    std::string Run;
    std::string Log;
    std::string Clash;  // empty: the run goes on
  } cases[] = {
      {"/b:Daily", qln.Dir / "src/one.txt", "a source of Daily one"},
      {"/b:Daily", qln.Dir / "one-link", "a source of Daily one"},
      {"/b:Broken", qln.Dir / "src/three.txt", "a source of Three"},
      {"/p:Daily one", qln.Dir / "out/one.txt", "a target of Daily one"},
      {"/p:Daily one", qln.Dir.Path() + "//out/./one.txt", "a target of Daily one"},
      {"/p:Same", qln.Dir / "src/same.txt", "a source of Same"},
      {"/p:Logs", qln.Dir / "src/a.log", "a source of Logs"},
      {"/p:Logs", qln.Dir / "out/a.log", "a target of Logs"},
      {"/p:Logs", qln.Dir / "src/new.log", "a source of Logs"},
      {"/p:Logs", qln.Dir / "src/.hidden.log", ""},
      {"/p:Logs", qln.Dir / "src/run.txt", ""},
      {"/p:Tree", qln.Dir / "src/sub/b.log", "a source of Tree"},
      {"/p:Tree", qln.Dir / "src/sub/new.log", "a source of Tree"},
      {"/p:Tree", qln.Dir / "out/sub/b.log", "a target of Tree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Run + " " + c.Log);
    qln.Clear();
    // Read after Clear, which empties the out folder: a log named as a target there does not exist
    // yet and must not exist afterwards either.
    const bool existed = test::Exists(c.Log);
    const std::string before = existed ? ReadFile(c.Log) : "";
    const test::TRunResult result = test::RunProgram(qln.Qln, {c.Run, "/l:" + c.Log});
    if (c.Clash.empty()) {
      EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
      EXPECT_EQ(result.Stderr, "");
      // Clear removes only run.log and the targets, so a log made among the sources has to be
      // taken away here.
      fs::remove(c.Log);
      continue;
    }
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_EQ(result.Stderr, "Refused log file " + c.Log + ": it is " + c.Clash + "\n");
    // Being refused means that the file is neither made nor, if it was there, emptied; a check
    // made after opening the log would fail one of these two.
    EXPECT_EQ(test::Exists(c.Log), existed);
    if (existed) {
      EXPECT_EQ(ReadFile(c.Log), before);
    }
    EXPECT_EQ(qln.Written(), std::set<std::string>{});
  }
}

// A batch or profile whose key is 0 marks no row (a database made by hand): the run says
// so in its log and on standard error, and takes no file.
TEST(Commandline, ABatchOrProfileWithTheKeyZeroIsRefusedWithItsReason) {
  TInstalledQln qln;
  const std::string settings = qln.Dir / "qln.dat";
  // Both have something to copy: the batch lists profile 1, and the profile gets a copy of that
  // profile's rows. If key 0 were accepted, a file would appear in the out folder. Foreign keys
  // and names are written directly, past the helpers that hand out ids.
  test::ExecSql(settings, "INSERT INTO batchtypes (BTID, BTname) VALUES (0, 'Zero');"
                          "INSERT INTO batches (BATbatchID, BATprofileID, BATorder) VALUES (0, 1, 1);"
                          "INSERT INTO profiletypes (PTID, PTname) VALUES (0, 'Nought');"
                          "INSERT INTO sourcetargets (SATprofileID, SATsource, SATtarget) SELECT 0, SATsource, "
                          "SATtarget FROM sourcetargets WHERE SATprofileID = 1");
  const std::string path = fs::canonical(settings).string();
  for (const auto& [run, reason] : {std::pair<std::string, std::string>{"/b:Zero", "Batch ID 0 is not valid."},
                                    {"/p:Nought", "Profile ID 0 is not valid."}}) {
    SCOPED_TRACE(run);
    qln.Clear();
    const test::TRunResult result = test::RunProgram(qln.Qln, {run, "/l:" + qln.Dir / "run.log"});
    // The command line itself is well formed and the name is found, so this counts as a failed
    // run, not as a refused command line.
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stderr, "qln: settings database " + path + ": " + reason + "\n");
    // The log is made and holds the reason alone; the path of the database is given only on
    // standard error.
    EXPECT_EQ(ReadFile(qln.Dir / "run.log"), reason + "\r\n");
    EXPECT_EQ(qln.Written(), std::set<std::string>{});
  }
}

}  // namespace
}  // namespace qln
