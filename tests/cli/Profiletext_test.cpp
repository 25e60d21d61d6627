// qln --export and qln --import, run as a user runs them: a batch moved to another
// settings database through its text runs there with the same results, and a document
// that cannot be imported whole changes nothing.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Randomprofile.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// A qln with a settings database of its own, with its tables and nothing in them.
struct TQln {
  TQln() {
    // The tables must exist before any run, and the copy of qln goes into the same folder as its
    // qln.dat.
    test::MakeDatabaseWithTables(Dir / "qln.dat");
    Path = test::InstallQln(Dir.Path());
  }
  // Runs in `Dir`, so a bare name such as "web.toml" in the arguments means the file written
  // there.
  test::TRunResult Run(const std::vector<std::string>& args) const { return test::RunProgram(Path, args, Dir.Path()); }
  // qln with `args`, its standard input read from `file`.
  test::TRunResult RunWithInput(const std::string& args, const std::string& file) const {
    // `exec` puts qln in the shell's place, so the exit status is qln's own. `args` stands
    // unquoted and the shell splits it: "--import - --replace" arrives as three arguments. The two
    // paths are in single quotes and so must not contain one.
    return test::RunProgram("/bin/sh", {"-c", "exec '" + Path + "' " + args + " < '" + file + "'"}, Dir.Path());
  }
  test::TTempDir Dir;
  std::string Path;
};

// What a run wrote into `dir`, file by file; the files are removed.
std::map<std::string, std::string> TakeTargets(const std::string& dir) {
  std::map<std::string, std::string> targets;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Keyed by the bare file name. Removing each file empties the folder, so output of one run
    // cannot pass for output of the next.
    targets[entry.path().filename()] = ReadFile(entry.path());
    fs::remove(entry.path());
  }
  return targets;
}

TEST(Profiletext, ABatchMovedThroughItsTextRunsWithTheSameResults) {
  test::TTempDir files;
  fs::create_directory(files / "out");
  // Mixes CR LF and LF ends, an empty line, two, three and four byte UTF-8 characters, a quote and
  // backslashes. The last line has no end and takes the round's number, as in "last0".
  const std::string lines = "foo bar\r\n<a>\n\xC3\xA9t\xC3\xA9 foo\r\nfoo\n\n  x = \"q\\\\\" \xF0\x9F\x98\x80\nlast";
  // The fixed seed makes a failing round repeatable.
  test::TRandomProfiles random(2727);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    TQln original, copy;
    TProfileDocument document = random.ExportableDocument();
    document.HasBatch = true;
    document.BatchName = "Random batch";
    // The member list is built anew below from the profiles that the document holds, in their
    // order.
    document.Members.clear();
    for (std::size_t p = 0; p < document.Profiles.size(); ++p) {
      TProfileEntry& entry = document.Profiles[p];
      // Complete, so that it runs (one without a part is refused as it starts, alike in both).
      entry.HasRange = entry.HasSelection = entry.HasAction = true;
      // A profile without rows would have no file to work on.
      if (entry.Settings.Rows.empty()) entry.Settings.Rows.resize(1);
      const std::string file = std::to_string(p) + ".txt";
      WriteFile(files / file, lines + std::to_string(n));
      // Only the coding of a random row is kept; fields not named here return to their defaults.
      // Profile 0 reads 0.txt and writes out/0.txt, whichever database it runs from.
      for (TSourceTarget& row : entry.Settings.Rows)
        row = {.SATsource = files / file, .SATcoding = row.SATcoding, .SATtarget = files / ("out/" + file)};
      document.Members.push_back(entry.Settings.Name);
    }
    std::string text, error;
    // `text` is both the input of the first import and what both exports must give back byte for
    // byte.
    ASSERT_TRUE(WriteProfileDocument(document, text, error));
    WriteFile(original.Dir / "batch.toml", text);
    ASSERT_EQ(original.Run({"--import", "batch.toml"}).ExitStatus, 0);
    // No shell is involved here, so the space in the batch name needs no quoting.
    const test::TRunResult exported = original.Run({"--export", "/b:Random batch"});
    ASSERT_EQ(exported.ExitStatus, 0) << exported.Stderr;
    EXPECT_EQ(exported.Stdout, text);
    WriteFile(files / "exported.toml", exported.Stdout);
    ASSERT_EQ(copy.RunWithInput("--import -", files / "exported.toml").ExitStatus, 0);
    EXPECT_EQ(copy.Run({"--export", "/b:Random batch"}).Stdout, text);

    const test::TRunResult ranOriginal = original.Run({"/b:Random batch", "/l:" + files / "run.log"});
    // Targets and log are collected before the copy runs, because it writes to the same paths.
    // Sharing the paths lets the logs be compared whole.
    const std::map<std::string, std::string> originalTargets = TakeTargets(files / "out");
    const std::string originalLog = ReadFile(files / "run.log");
    const test::TRunResult ranCopy = copy.Run({"/b:Random batch", "/l:" + files / "run.log"});
    EXPECT_EQ(ranOriginal.ExitStatus, 0) << originalLog;
    EXPECT_EQ(ranCopy.ExitStatus, ranOriginal.ExitStatus);
    EXPECT_EQ(TakeTargets(files / "out"), originalTargets);
    EXPECT_EQ(ReadFile(files / "run.log"), originalLog);
  }
}

// Each command, what it says on standard error and its status; none changes the settings.
TEST(Profiletext, RefusedCommandsSayWhyAndChangeNothing) {
  TQln qln;
  WriteFile(qln.Dir / "web.toml", "format = 1\n[[profile]]\nname = 'Web'\n");
  ASSERT_EQ(qln.Run({"--import", "web.toml"}).ExitStatus, 0);
  WriteFile(qln.Dir / "bad.toml", "format = 1\n[[profile]]\nname = 'Web'\n[profile.range]\nfrom-line = -3\n");
  // A hundred megabytes, read no further than the limit.
  WriteFile(qln.Dir / "big.toml", "");
  ASSERT_EQ(truncate((qln.Dir / "big.toml").c_str(), 100 << 20), 0);
  const std::vector<std::string> before = test::DatabaseContent(qln.Dir / "qln.dat");
  const struct {
    std::vector<std::string> Args;
    int Status;
    std::string Stderr;
  } cases[] = {
      {{"--export"}, 2, "qln: --export needs one /b:NAME or /p:NAME and nothing else\n"},
      {{"--export", "/p:Web", "/l:/tmp/x.log"}, 2, "qln: --export needs one /b:NAME or /p:NAME and nothing else\n"},
      {{"--export", "/b:Daily", "/p:Web"}, 2, "Only one name (Batch or Profile) is accepted.\n"},
      {{"--export", "/b:Daily"}, 1, "qln: cannot export: no batch named 'Daily'\n"},
      {{"--import"}, 2, "qln: --import needs a file (- for standard input), and may be followed by --replace\n"},
      {{"--import", "web.toml", "--force"}, 2, "qln: unknown option '--force' (qln --help lists them)\n"},
      {{"--import", "web.toml", "x"},
       2,
       "qln: --import needs a file (- for standard input), and may be followed by --replace\n"},
      {{"--import", "none.toml"}, 1, "qln: cannot read none.toml: No such file or directory\n"},
      {{"--import", "web.toml"}, 1, "qln: nothing imported from web.toml: profile 'Web' exists already\n"},
      {{"--import", "bad.toml", "--replace"},
       1,
       "qln: bad.toml:5:13: from-line = -3: not a whole number from 0 to 2147483647\n"},
      {{"--import", "big.toml"}, 1, "qln: big.toml: the document is larger than 16 MiB\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : ""));
    const test::TRunResult result = qln.Run(c.Args);
    EXPECT_EQ(result.ExitStatus, c.Status);
    EXPECT_EQ(result.Stderr, c.Stderr);
    EXPECT_EQ(result.Stdout, "");
  }
  EXPECT_EQ(test::DatabaseContent(qln.Dir / "qln.dat"), before);
  const test::TRunResult piped = qln.RunWithInput("--import -", qln.Dir / "bad.toml");
  EXPECT_EQ(piped.ExitStatus, 1);
  EXPECT_EQ(piped.Stderr, "qln: standard input:5:13: from-line = -3: not a whole number from 0 to 2147483647\n");
}

// Standard input redirected from a file, standard input that is a pipe, and the pipe a
// shell's process substitution names are all read as streams.
TEST(Profiletext, ReplaceFromStandardInputOrAPipeReplacesTheProfile) {
  TQln qln;
  WriteFile(qln.Dir / "web.toml", "format = 1\n[[profile]]\nname = 'Web'\n[profile.action]\naction = 'remove line'\n");
  WriteFile(qln.Dir / "new.toml", "format = 1\n[[profile]]\nname = 'Web'\n[profile.action]\naction = 'replace line'\n");
  const std::string qlnPath = "'" + qln.Path + "'";
  for (const std::string& command :
       {"exec " + qlnPath + " --import - --replace < new.toml", "cat new.toml | " + qlnPath + " --import - --replace",
        "exec " + qlnPath + " --import <(cat new.toml) --replace"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(qln.Run({"--import", "web.toml", "--replace"}).ExitStatus, 0);
    const test::TRunResult result = test::RunProgram("/bin/bash", {"-c", command}, qln.Dir.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");
    EXPECT_NE(qln.Run({"--export", "/p:Web"}).Stdout.find("action = \"replace line\"\n"), std::string::npos);
  }
  // A device is not opened.
  const test::TRunResult device = qln.Run({"--import", "/dev/zero"});
  EXPECT_EQ(device.ExitStatus, 1);
  EXPECT_EQ(device.Stderr, "qln: cannot read /dev/zero: not a file or a pipe\n");
}

}  // namespace
}  // namespace qln
