// The bash completion of qln, run by a real bash against the real program and its
// settings database.

#include <filesystem>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

namespace fs = std::filesystem;

// Runs the completion function outside an interactive shell and compares what it offers with fixed
// lists. The constructor fills a temporary directory with a database, the installed program and
// one log file. Each call of Complete then starts a fresh bash that sources the completion script,
// sets the variables bash would set on Tab, calls _qln and prints COMPREPLY. The test shares one
// such directory among all its cases, as Complete changes none of its members.
class TCompletion {
 public:
  TCompletion() {
    const std::string database = Dir / "qln.dat";
    test::MakeDatabaseWithTables(database);
    // Added out of alphabetical order and with two names in M, so the cases show sorting and
    // prefix matching; the space in "My batch" must come back escaped.
    for (const char* name : {"My batch", "Daily", "Monthly"}) test::AddBatch(database, name, {});
    for (const char* name : {"Wiki", "Web pages"}) test::AddCopyProfile(database, name);
    Qln = test::InstallQln(Dir.Path());
    fs::create_directory(Dir / "logs");
    test::WriteFile(Dir / "logs/night.log", "");
  }

  // What completing at the end of `line` offers, one candidate a line. `wordBreaks`:
  // bash's COMP_WORDBREAKS (empty: its default).
  std::string Complete(const std::string& line, const std::string& wordBreaks = "") const {
    const std::string script = std::string("source '") + QLN_COMPLETION + "'\n" +
                               (wordBreaks.empty() ? "" : "COMP_WORDBREAKS=$3\n") +
                               "COMP_LINE=$1; COMP_POINT=${#COMP_LINE}\n"
                               "_qln \"$2\" '' ''\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // The argument "bash" after the script only fills $0; without it every parameter would shift
    // by one.
    const test::TRunResult result = test::RunProgram("/bin/bash", {"-c", script, "bash", line, Qln, wordBreaks});
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    // With an empty COMPREPLY printf still prints its format once, so a lone newline means no
    // candidates.
    return result.Stdout == "\n" ? "" : result.Stdout;
  }

  test::TTempDir Dir;
  std::string Qln;
};

TEST(Completion, OffersSwitchesAndTheNamesInTheDatabase) {
  TCompletion completion;
  const std::string logs = completion.Dir / "logs/";
  // By default ":" and "=" end a word, so "/b:M" offers "Monthly", not "/b:Monthly". The switch
  // letter matches in either case but names do not: "/B:D" finds Daily, "/B:d" nothing.
  const struct {
    std::string Line;
    std::string Offered;
  } cases[] = {
      {"qln ", "/b:\n/p:\n/l:\n"},
      {"qln /b", "/b:\n"},
      {"qln --l", "--list\n"},
      {"qln --p", "--preview\n"},
      {"qln --preview --c", "--color=\n"},
      {"qln --preview --color=a", "auto\nalways\n"},
      {"qln --r", "--recover\n--replace\n"},
      {"qln --e", "--export\n"},
      {"qln --h", "--help\n--history\n"},
      {"qln --u", "--undo\n"},
      {"qln --v", "--version\n"},
      {"qln --j", "--json\n"},
      {"qln --export /p:W", "Web\\ pages\nWiki\n"},
      {"qln --import " + completion.Dir / "logs/n", completion.Dir / "logs/night.log\n"},
      {"qln --recover " + completion.Dir / "lo", completion.Dir / "logs\n"},
      {"qln /b:", "Daily\nMonthly\nMy\\ batch\n"},
      {"qln /b:M", "Monthly\nMy\\ batch\n"},
      {"qln /b:My\\ b", "My\\ batch\n"},
      {"qln /B:d", ""},
      {"qln /B:D", "Daily\n"},
      {"qln /p:W", "Web\\ pages\nWiki\n"},
      {"qln /l:" + logs + "ni /p:", "Web\\ pages\nWiki\n"},
      {"qln /p:Wiki /l:" + logs + "ni", logs + "night.log\n"},
      {"qln --replace -", ""},
      {"qln --replace foo -", ""},
      {"qln --replace foo bar --f", "--first\n"},
      {"qln --replace foo bar --n", "--no-ignore\n"},
      {"qln --replace foo bar --w", "--word\n"},
      {"qln --replace foo bar --glob ", ""},
      {"qln --replace foo bar --c", "--coding\n--color=\n"},
      {"qln --replace foo bar --coding U", "UTF-8\nUTF-16LE\nUTF-16BE\n"},
      {"qln --replace foo bar --save-as ", ""},
      {"qln --replace foo bar " + completion.Dir / "logs/n", logs + "night.log\n"},
      {"qln --replace foo bar --preview --color=n", "never\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(completion.Complete(c.Line), c.Offered) << c.Line;
  // Where ":" or "=" does not break words, the whole switch is replaced.
  EXPECT_EQ(completion.Complete("qln /b:Da", " \t\n"), "/b:Daily\n");
  EXPECT_EQ(completion.Complete("qln --preview --color=n", " \t\n"), "--color=never\n");
}

}  // namespace
}  // namespace qln
