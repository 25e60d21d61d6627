// Unattended runs of the installed qln with patterns that ignore case, take whole words or
// are regular expressions, at the first or every match, over rows of every coding; a
// pattern that backtracks without end fails its file, and a hand-made one PCRE2 refuses
// fails the profile.

#include <chrono>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;

struct TPatternRun {
  const char* Name;
  const char* Action;  // SET clause of the action row
  const char* Flags;   // PATignoreCase, PATwholeWord, PATregex, PATeveryMatch of the action
  const char* Source;  // UTF-8
  const char* Target;
};

const TPatternRun PatternRuns[] = {
    {"links", "ACTindex = 19, ACTpattern = 'http://', ACTreplace = 'https://'", "0, 0, 0, 1",
     "<a href=\"http://a\">http://b</a>\r\nno link\r\n", "<a href=\"https://a\">https://b</a>\r\nno link\r\n"},
    {"first", "ACTindex = 19, ACTpattern = 'http://', ACTreplace = 'https://'", "0, 0, 0, 0", "http://a http://b\n",
     "https://a http://b\n"},
    {"case", "ACTindex = 19, ACTpattern = 'été', ACTreplace = 'ÉTÉ'", "1, 0, 0, 1", "Été, été, ÉTÉ\r\n",
     "ÉTÉ, ÉTÉ, ÉTÉ\r\n"},
    {"words", "ACTindex = 19, ACTpattern = '2007', ACTreplace = '2008'", "0, 1, 0, 1", "2007 20070 (2007)\n",
     "2008 20070 (2008)\n"},
    {"groups", "ACTindex = 19, ACTpattern = '([a-z]+)@([a-z]+)\\.com', ACTreplace = '$2 at $1'", "0, 0, 1, 1",
     "ann@x.com; bo@y.com\r\n", "x at ann; y at bo\r\n"},
    {"empty", "ACTindex = 17, ACTpattern = 'x*', ACTreplace = '-'", "0, 0, 1, 1", "abc\n", "-a-b-c-\n"},
    {"remove", "ACTindex = 14, ACTpattern = '\\s+$', ACTreplace = ''", "0, 0, 1, 0", "trailing  \r\nnone\r\n",
     "trailing\r\nnone\r\n"},
};

class PatternsRun : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeDatabaseWithTables(Db);
    Qln = test::InstallQln(Dir.Path());
  }
  // A profile `name` whose one row passes `source` (coding `coding`) to `target`, every
  // line selected, the action as `action` sets it, its pattern as `flags` says.
  void Profile(const std::string& name, int coding, const std::string& source, const std::string& target,
               const std::string& action, const std::string& flags) {
    const int id = test::AddCopyProfile(Db, name);
    test::AddSourceTarget(Db, id, {.Source = source, .Coding = coding, .Target = target});
    const std::string key = std::to_string(id);
    test::ExecSql(Db, "UPDATE actions SET " + action + " WHERE ACTprofileID = " + key +
                          "; INSERT INTO patterns (PATprofileID, PATplace, PATignoreCase, PATwholeWord, PATregex, "
                          "PATeveryMatch) VALUES (" +
                          key + ", 8, " + flags + ")");
  }
  test::TRunResult Run(const std::string& name) {
    return test::RunProgram(Qln, {"/p:" + name, "/l:" + Dir / "run.log"});
  }

  test::TTempDir Dir;
  std::string Db = Dir / "qln.dat";
  std::string Qln;
};

std::string Encoded(int coding, const std::string& utf8) {
  std::string bytes;
  EncodeText(coding, Utf8ToUtf16(utf8), bytes);
  return bytes;
}

TEST_F(PatternsRun, RowsOfEveryCodingChangeWhatThePatternsSay) {
  for (const int coding : {CodingUtf8, CodingUtf16LE, CodingUtf16BE, CodingAnsi})
    for (const TPatternRun& c : PatternRuns) {
      const std::string name = std::string(c.Name) + " " + std::to_string(coding);
      SCOPED_TRACE(name);
      const std::string source = Dir / (name + ".txt"), target = Dir / (name + ".out");
      WriteFile(source, Encoded(coding, c.Source));
      Profile(name, coding, source, target, c.Action, c.Flags);
      const test::TRunResult result = Run(name);
      EXPECT_EQ(result.ExitStatus, 0) << result.Stderr << ReadFile(Dir / "run.log");
      EXPECT_EQ(ReadFile(target), Encoded(coding, c.Target));
    }
}

TEST_F(PatternsRun, APatternThatBacktracksWithoutEndFailsItsFileNamingTheLine) {
  const std::string source = Dir / "in.txt", target = Dir / "out.txt";
  WriteFile(source, "ok\r\n" + std::string(40, 'a') + "b\r\n" + std::string(10000, 'a') + "\r\n");
  Profile("Backtrack", CodingUtf8, source, target, "ACTindex = 19, ACTpattern = '(a+)+$', ACTreplace = 'x'",
          "0, 0, 1, 1");
  const auto start = std::chrono::steady_clock::now();
  const test::TRunResult result = Run("Backtrack");
  // Never a hang: the search stops at PCRE2's limit (some 20 ms), the file with it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_NE(result.Stderr.find("Error: Pattern match failed: match limit exceeded. Line: 2"), std::string::npos)
      << result.Stderr;
  EXPECT_NE(ReadFile(Dir / "run.log").find("Error: Pattern match failed: match limit exceeded. Line: 2\r\n"),
            std::string::npos);
  EXPECT_FALSE(test::Exists(target));
}

TEST_F(PatternsRun, AHandMadeExpressionPcre2RefusesFailsTheProfile) {
  const std::string source = Dir / "in.txt";
  WriteFile(source, "abc\r\n");
  Profile("Broken", CodingUtf8, source, Dir / "out.txt", "ACTindex = 14, ACTpattern = 'a(b'", "0, 0, 1, 0");
  const test::TRunResult result = Run("Broken");
  EXPECT_EQ(result.ExitStatus, 1);
  const std::string said =
      "Error: Pattern is not a valid regular expression: missing closing parenthesis at 3. Profile: Broken";
  EXPECT_EQ(result.Stderr, "qln: Broken: " + said + "\n");
  EXPECT_EQ(ReadFile(Dir / "run.log"), said + "\r\n");
  EXPECT_FALSE(test::Exists(Dir / "out.txt"));
}

}  // namespace
}  // namespace qln
