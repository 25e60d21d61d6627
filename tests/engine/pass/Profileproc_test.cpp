#include "engine/pass/Profileprocunit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "store/Maindatamoduleunit.h"
#include "store/Patternsettings.h"
#include "support/Linerules.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Listing;
using test::ReadFile;
using test::TSourceTargetRow;
using test::WriteFile;

std::string Counts(int lines, int modified = 0) {
  const std::string n = std::to_string(lines);
  return "Lines in file: " + n + ",  Lines in range: " + n + ",  Selected: " + n +
         ",  Modified: " + std::to_string(modified);
}

// The line that follows the counts of a file holding bytes not valid in its coding.
std::string NotValidWarning(int lines, const std::string& coding) {
  return "Warning: " + std::to_string(lines) + " lines are not valid " + coding +
         "; lines no rule changed are kept as they were.";
}

std::string SourceTarget(const std::string& source, const std::string& target) {
  return "SOURCE: " + source + "\r\nTARGET: " + target;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The rules of a profile that selects by "Line contain" and changes part of a line.
struct TContainRules {
  bool EveryLine = false;  // every line selected, else those containing Pattern
  std::u16string Pattern;
  std::int32_t Action = ActReplacePattern;
  std::u16string ActionPattern;
  std::u16string Replacement;
  TPatternFlags ContainFlags{}, ActionFlags{};
  bool EveryMatch = false;
};

// A profile that copies its files unchanged, loaded into a TProfileProc with a recording
// Log memo; each test adds the rows it needs.
class ProfileprocTest : public ::testing::Test {
 protected:
  ProfileprocTest() { test::MakeDatabaseWithTables(Db); }

  bool Load(const std::vector<TSourceTargetRow>& rows, const TProgressBar* bar = nullptr, int share = 100000,
            const std::string& actionSet = "") {
    return LoadProfile("Copy", rows, bar, share, actionSet);
  }
  // Loaded with `rows` and an action that puts ";" at the end of every line: a file shows
  // each time the run took it.
  bool LoadMarking(const std::vector<TSourceTargetRow>& rows) {
    return LoadProfile("Mark", rows, nullptr, 100000, "ACTindex = 9, ACTreplace = ';'");
  }
  bool LoadProfile(const std::string& name, const std::vector<TSourceTargetRow>& rows, const TProgressBar* bar,
                   int share, const std::string& actionSet) {
    const int id = test::AddCopyProfile(Db, name);
    if (!actionSet.empty())
      test::ExecSql(Db, "UPDATE actions SET " + actionSet + " WHERE ACTprofileID = " + std::to_string(id));
    for (const TSourceTargetRow& row : rows) test::AddSourceTarget(Db, id, row);
    Progress = TRunProgress(bar);
    return Proc.Load(Store.SQLQuery, TProfileId(id), {Log}, &Progress, share);
  }
  // Loaded with one row, for tests that call the file pass directly.
  void LoadForFiles() { ASSERT_TRUE(Load({{.Source = Dir / "unused"}})); }
  // The same with a rule that changes every line: "!" at its end.
  void LoadChangingForFiles() {
    ASSERT_TRUE(Load({{.Source = Dir / "unused"}}, nullptr, 100000, "ACTindex = 9, ACTreplace = '!'"));
  }

  bool Process(const std::string& source, const std::string& target, int coding = CodingUtf8) {
    return Proc.ProcessFile(source, target, false, false, "", false, "", coding);
  }
  bool ProcessSame(const std::string& source) { return Proc.ProcessFile(source, "", true, false, "", false, "", 1); }
  // Runs `rules` over `content` as a profile of their own and checks the target and the
  // counts against the same rules applied line by line to lines decoded in full.
  // With `blockSize`, the pass reads blocks of that size.
  void ExpectAsLineByLine(const TContainRules& rules, const std::string& content, int coding,
                          std::size_t blockSize = 0);

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  TMainDataModule Store{Db};
  test::TRecordingMemo Memo;
  TRunLog Log{&Memo, nullptr};
  TRunProgress Progress;
  TProfileProc Proc;
};

TEST_F(ProfileprocTest, FilePassCopiesBytesByCoding) {
  LoadForFiles();
  const std::string longLine(300000, 'a');
  const std::string blockLine(256 * 1024 - 1, 'b');  // its LF is the last byte of the first block
  // LFs counted many at a time: one at the same place of every step of the count, or in
  // every byte of it, for longer than a byte can count.
  std::string lines32;
  for (int i = 0; i < 10000; ++i) lines32 += std::string(31, 'c') + "\n";
  const std::string onlyLineFeeds(20000, '\n');
  std::string longUtf16 = "\xFF\xFE";
  for (int i = 0; i < 140000; ++i) longUtf16 += std::string("x\0", 2);
  longUtf16 += std::string("\n\0", 2);
  const struct {
    const char* Name;
    int Coding;
    std::string In;
    std::string Out;
    int Lines;
    int NotValid = 0;  // lines that hold bytes not valid in the coding
    const char* CodingName = "UTF-8";
  } cases[] = {
      {"empty", CodingUtf8, "", "", 0},
      {"last line without terminator", CodingUtf8, "a\nb", "a\nb", 2},
      {"CR LF, LF and a lone CR", CodingAnsi, "a\r\nb\nc\rd\n", "a\r\nb\nc\rd\n", 3},
      // The mark is written once and is no part of the first line.
      {"UTF-8 with mark", CodingUtf8,
       "\xEF\xBB\xBF\xFF"
       "a\n",
       "\xEF\xBB\xBF\xFF"
       "a\n",
       1, 1},
      {"UTF-8 without mark", CodingUtf8, "ab\n", "ab\n", 1},
      {"malformed UTF-8", CodingUtf8,
       "a\xFF"
       "b\r\n",
       "a\xFF"
       "b\r\n",
       1, 1},
      {"Latin-1 read as UTF-8", CodingUtf8, "Pokorn\xFD\nok\nx\xE9y\xE8\xE2\x82", "Pokorn\xFD\nok\nx\xE9y\xE8\xE2\x82",
       3, 2},
      {"only a mark", CodingUtf8, "\xEF\xBB\xBF", "\xEF\xBB\xBF", 1},
      {"ANSI looks for no mark", CodingAnsi,
       "\xEF\xBB\xBF"
       "a\n",
       "\xEF\xBB\xBF"
       "a\n",
       1},
      {"other coding reads ANSI, writes UTF-8", 7, "a\xE9\n", "a\xC3\xA9\n", 1},
      {"UTF-16 LE row, file marked BE, odd length", CodingUtf16LE, std::string("\xFE\xFF\0a\0\n\0b\0", 9),
       std::string("\xFE\xFF\0a\0\n\0b\0", 9), 2, 1, "UTF-16 BE"},
      {"UTF-16 BE row, file marked LE", CodingUtf16BE,
       std::string("\xFF\xFE"
                   "a\0\n\0b\0",
                   8),
       std::string("\xFF\xFE"
                   "a\0\n\0b\0",
                   8),
       2},
      {"UTF-16 LE, LF lines and U+040A", CodingUtf16LE,
       std::string("\xFF\xFE"
                   "a\0\n\0\x0A\x04\n\0b\0",
                   12),
       std::string("\xFF\xFE"
                   "a\0\n\0\x0A\x04\n\0b\0",
                   12),
       3},
      {"UTF-16 BE without mark, U+0A00", CodingUtf16BE, std::string("\x0A\0\0\n\0b", 6),
       std::string("\x0A\0\0\n\0b", 6), 2},
      {"UTF-16 odd byte only", CodingUtf16LE, "a", "a", 0, 1, "UTF-16 LE"},
      {"UTF-16 odd byte after the last line end", CodingUtf16LE, std::string("a\0\n\0b", 5), std::string("a\0\n\0b", 5),
       1, 1, "UTF-16 LE"},
      {"line across blocks", CodingUtf8, longLine + "\nb", longLine + "\nb", 2},
      {"line ending on a block's end", CodingAnsi, blockLine + "\nc\n", blockLine + "\nc\n", 2},
      {"UTF-16 line across blocks", CodingUtf16LE, longUtf16, longUtf16, 1},
      {"lines of 32 bytes", CodingUtf8, lines32, lines32, 10000},
      {"nothing but LFs", CodingAnsi, onlyLineFeeds, onlyLineFeeds, 20000},
  };
  int index = 0;
  // Blocks of a few bytes put every mark, character and line end on a block's edge; the
  // bytes and counts stay those of the blocks a run reads in.
  for (const std::size_t blockSize : {Proc.BlockSize, std::size_t{4}, std::size_t{6}}) {
    Proc.BlockSize = blockSize;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", blocks of " + std::to_string(blockSize));
      const std::string source = Dir / ("in" + std::to_string(index));
      const std::string target = Dir / ("out" + std::to_string(index++));
      WriteFile(source, c.In);
      Memo.Lines.clear();
      EXPECT_TRUE(Process(source, target, c.Coding));
      EXPECT_EQ(ReadFile(target), c.Out);
      std::vector<std::string> logged{SourceTarget(source, target), Counts(c.Lines)};
      if (c.NotValid > 0) logged.push_back(NotValidWarning(c.NotValid, c.CodingName));
      EXPECT_EQ(Memo.Lines, logged);
    }
  }
}

// A file of several blocks, made of random lines in `coding` (`lossless`: see TRandomText),
// now and then a long one: longer than a step of the search and than what is looked at
// around a place found.
std::string LargeFile(test::TRandomText& random, int coding, bool lossless = false) {
  std::string content;
  while (content.size() < 300 * 1024) {
    if (random.Random() % 16 == 0) {
      const std::u16string filler(64 + random.Random() % 128, u'a');
      if (coding == CodingUtf16LE || coding == CodingUtf16BE)
        EncodeUtf16(filler, coding == CodingUtf16BE, content);
      else
        content.append(filler.begin(), filler.end());
    }
    content += random.Line(coding, lossless);
  }
  return content;
}

// The target the simplest pass makes of `file` with the rules, and the lines it logs
// after the file's SOURCE/TARGET line: the counts, and the warning of lines that are not
// valid in the coding where there are any.
struct TReference {
  TReference(const std::string& file, int coding, TRangeProc& range, TSelectionProc& selection, TActionProc& action) {
    test::TLineFeed feed(coding);
    const std::int64_t notValid = test::ReferencePass(file, feed.Writer, range, selection, action);
    Target = feed.Target();
    Logged = {test::CountsLogLine(range, selection, action)};
    if (notValid > 0) Logged.push_back(test::NotValidLogLine(notValid, feed.Writer.Coding));
  }
  std::string Target;
  std::vector<std::string> Logged;
};

// What a run of a profile with one file logs for the file after its SOURCE/TARGET line:
// between that line and "Close profile".
std::vector<std::string> FileLines(const std::vector<std::string>& memo) {
  if (memo.size() < 3) return memo;
  return {memo.begin() + 2, memo.end() - 1};
}

// Files of several blocks, made of lines that are well formed or not, each come out as
// their lines decode one by one, whatever falls on a block's edge: a character split
// by it, an LF at any offset, a malformed sequence that makes the whole block fail its
// check at once.
TEST_F(ProfileprocTest, FilePassKeepsEveryLineOfLargeFilesAsItDecodes) {
  LoadForFiles();
  test::TRandomText random(13);
  for (int coding : test::EveryCoding) {
    SCOPED_TRACE(coding);
    const std::string content = LargeFile(random, coding);
    // The rules of the copy profile.
    TRangeProc range;
    range.RNGfull = 1;
    TSelectionProc selection;
    selection.SELallLines = 1;
    TActionProc action;
    const TReference expected(content, coding, range, selection, action);
    const std::string source = Dir / "large", target = Dir / "large.out";
    WriteFile(source, content);
    Memo.Lines.clear();
    EXPECT_TRUE(Process(source, target, coding));
    EXPECT_TRUE(ReadFile(target) == expected.Target);
    std::vector<std::string> logged{SourceTarget(source, target)};
    logged.insert(logged.end(), expected.Logged.begin(), expected.Logged.end());
    EXPECT_EQ(Memo.Lines, logged);
  }
}

void ProfileprocTest::ExpectAsLineByLine(const TContainRules& rules, const std::string& content, int coding,
                                         std::size_t blockSize) {
  static int profile = 0;
  const std::string source = Dir / "large", target = Dir / "large.out";
  WriteFile(source, content);
  const std::string id = std::to_string(test::AddCopyProfile(Db, "Contain" + std::to_string(++profile)));
  test::ExecSql(Db, "UPDATE selections SET SELallLines = " + std::to_string(rules.EveryLine) +
                        ", SELuseContain = 1, SELcontainPtrn = '" + Utf16ToUtf8(rules.Pattern) +
                        "' WHERE SELprofileID = " + id);
  test::ExecSql(Db, "UPDATE actions SET ACTindex = " + std::to_string(rules.Action) + ", ACTpattern = '" +
                        Utf16ToUtf8(rules.ActionPattern) + "', ACTreplace = '" + Utf16ToUtf8(rules.Replacement) +
                        "', ACTpos1 = 3, ACTpos2 = 5 WHERE ACTprofileID = " + id);
  const auto flagsRow = [&](int place, const TPatternFlags& flags, bool every) {
    test::ExecSql(Db, "INSERT INTO patterns (PATprofileID, PATplace, PATignoreCase, PATwholeWord, PATregex, "
                      "PATeveryMatch) VALUES (" +
                          id + ", " + std::to_string(place) + ", " + std::to_string(flags.IgnoreCase) + ", " +
                          std::to_string(flags.WholeWord) + ", " + std::to_string(flags.Regex) + ", " +
                          std::to_string(every) + ")");
  };
  flagsRow(PlaceContain, rules.ContainFlags, false);
  flagsRow(PlaceAction, rules.ActionFlags, rules.EveryMatch);
  test::AddSourceTarget(Db, std::stoi(id), {.Source = source, .Coding = coding, .Target = target});
  TProfileProc proc;
  if (blockSize > 0) proc.BlockSize = blockSize;
  Memo.Lines.clear();
  ASSERT_TRUE(proc.Load(Store.SQLQuery, TProfileId(std::stoi(id)), {Log}, nullptr, 100000));
  ASSERT_TRUE(proc.Run());
  TRangeProc range;
  range.RNGfull = 1;
  TSelectionProc selection;
  selection.SELallLines = rules.EveryLine;
  selection.SELuseContain = 1;
  selection.SELcontainPtrn = rules.Pattern;
  selection.SELcontainFlags = rules.ContainFlags;
  TActionProc action;
  action.ACTflags = rules.ActionFlags;
  action.ACTeveryMatch = rules.EveryMatch;
  action.ACTindex = rules.Action;
  action.ACTpattern = rules.ActionPattern;
  action.ACTreplace = rules.Replacement;
  action.ACTpos1 = 3;
  action.ACTpos2 = 5;
  const TReference expected(content, coding, range, selection, action);
  ASSERT_TRUE(ReadFile(target) == expected.Target);
  EXPECT_EQ(FileLines(Memo.Lines), expected.Logged);
}

// The lines of a block are searched together, runs of lines that hold no occurrence go
// by without a look at each, and the action finds the pattern where the selection found
// it; with every line selected, the lines are changed in the block where the action
// needs no characters. Each line is counted, selected and changed exactly as its decoded
// characters alone would have it.
TEST_F(ProfileprocTest, SearchesOverBlocksFindWhatEachLineHolds) {
  test::TRandomText random(17);
  const std::u16string patterns[] = {u"foo", u"o\r", u"\U0001F600", u"\uFFFD", u"foo\r", u"a\u00E9"};
  int profile = 0;
  for (int coding : test::EveryCoding) {
    for (const std::u16string& pattern : patterns) {
      // Lossless blocks are passed as a whole, the others line by line.
      for (const auto& [everyLine, lossless] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "coding " << coding << " pattern " << Utf16ToUtf8(pattern)
                                        << (everyLine ? " every line" : " containing lines")
                                        << (lossless ? " lossless" : ""));
        // Each of the actions that change part of a line in turn, the pattern actions mostly
        // seeking what the selection sought, now and then a pattern found elsewhere.
        ++profile;
        const TContainRules rules{
            .EveryLine = everyLine,
            .Pattern = pattern,
            .Action = ActRemoveBeforePos1 + profile % (ActReplacePattern - ActRemoveBeforePos1 + 1),
            .ActionPattern = profile % 4 == 0 ? u"o" : pattern,
            .Replacement = u"[\u00E9]"};
        ExpectAsLineByLine(rules, LargeFile(random, coding, lossless), coding);
      }
    }
  }
}

// Where a lossless block goes by as a whole, each action that needs nothing but bytes
// (at a line's edge, or at a pattern with or without a line end in it, at its first or
// every occurrence) changes and counts the lines as line by line, an insert of nothing
// included, which changes no line.
TEST_F(ProfileprocTest, ByteChangesOfWholeBlocksCountAsLineByLine) {
  test::TRandomText random(19);
  const std::string content = LargeFile(random, CodingUtf8, true);
  const std::int32_t actions[] = {
      ActInsertAtStart,     ActInsertAtEnd,        ActRemoveBeforePattern, ActRemoveThroughPattern, ActRemovePattern,
      ActRemoveFromPattern, ActRemoveAfterPattern, ActInsertBeforePattern, ActInsertAfterPattern,   ActReplacePattern};
  for (const std::int32_t action : actions)
    for (const std::u16string pattern : {u"foo", u"foo\r"})
      for (const std::u16string replacement : {u"", u"[\u00E9]"})
        for (const bool everyLine : {false, true})
          for (const bool everyMatch : {false, true}) {
            if (everyMatch && !TakesEveryMatch(action)) continue;
            SCOPED_TRACE(testing::Message() << "action " << action << " pattern " << Utf16ToUtf8(pattern) << " insert "
                                            << Utf16ToUtf8(replacement) << (everyLine ? " every line" : "")
                                            << (everyMatch ? " every match" : ""));
            ExpectAsLineByLine({.EveryLine = everyLine,
                                .Pattern = pattern,
                                .Action = action,
                                .ActionPattern = pattern,
                                .Replacement = replacement,
                                .EveryMatch = everyMatch},
                               content, CodingUtf8);
          }
}

// A pattern with a setting on, or an action at every match, is never sought in a whole
// block: each line is matched on its own, and comes out as line by line.
TEST_F(ProfileprocTest, PatternSettingsAndEveryMatchGiveWhatLineByLineGives) {
  test::TRandomText random(23);
  struct TSettings {
    TPatternFlags Contain, Action;
    bool Every;
  };
  const TSettings settings[] = {{{}, {}, true},
                                {{.IgnoreCase = 1}, {.IgnoreCase = 1}, true},
                                {{.WholeWord = 1}, {}, false},
                                {{}, {.Regex = 1}, true},
                                {{.Regex = 1}, {.WholeWord = 1, .Regex = 1}, false}};
  int profile = 0;
  for (int coding : test::EveryCoding)
    for (const TSettings& s : settings)
      for (const bool lossless : {false, true}) {
        ++profile;
        const std::int32_t action = std::array{ActRemovePattern, ActInsertBeforePattern, ActInsertAfterPattern,
                                               ActReplacePattern, ActRemoveAfterPattern}[profile % 5];
        SCOPED_TRACE(testing::Message() << "coding " << coding << " action " << action << " flags "
                                        << s.Contain.IgnoreCase << s.Contain.WholeWord << s.Contain.Regex
                                        << s.Action.IgnoreCase << s.Action.WholeWord << s.Action.Regex << s.Every
                                        << (lossless ? " lossless" : ""));
        ExpectAsLineByLine({.EveryLine = profile % 2 == 0,
                            .Pattern = u"o",
                            .Action = action,
                            .ActionPattern = u"o",
                            .Replacement = u"[\u00E9]",
                            .ContainFlags = s.Contain,
                            .ActionFlags = s.Action,
                            .EveryMatch = s.Every},
                           LargeFile(random, coding, lossless), coding);
      }
}

// A search that hits a limit of the matcher fails its file, naming the line; the target
// is not made.
TEST_F(ProfileprocTest, ASearchThatHitsALimitFailsTheFileNamingTheLine) {
  const std::string source = Dir / "in.txt", target = Dir / "out.txt";
  WriteFile(source, "ab\r\n" + std::string(30, 'a') + "b\r\ncd\r\n");
  const int id = test::AddCopyProfile(Db, "Copy");
  test::ExecSql(Db, "UPDATE actions SET ACTindex = 19, ACTpattern = '(a+)+$', ACTreplace = 'x'; INSERT INTO patterns "
                    "(PATprofileID, PATplace, PATregex) VALUES (" +
                        std::to_string(id) + ", 8, 1)");
  test::AddSourceTarget(Db, id, {.Source = source, .Target = target});
  ASSERT_TRUE(Proc.Load(Store.SQLQuery, TProfileId(id), {Log}, nullptr, 100000));
  EXPECT_FALSE(Proc.Run());
  EXPECT_EQ(Memo.Lines, (std::vector<std::string>{"Open profile: Copy", SourceTarget(source, target),
                                                  "Error: Pattern match failed: match limit exceeded. Line: 2"}));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Lines many blocks long, where the changes are made near the pattern's places, go out as
// they are read instead of being gathered whole; each comes out as line by line, whatever
// lies where: the first occurrence at the line's start or end, across a block's edge, two
// in one line, none, bytes that are no text in the coding, characters of several bytes on
// blocks' edges, and a last line without an LF.
TEST_F(ProfileprocTest, LinesLongerThanABlockGoOutAsLineByLine) {
  const std::string filler(3000, 'a');
  std::string accents;
  for (int k = 0; k < 1500; ++k) accents += "\xC3\xA9";
  const std::string content = "foo" + filler + "\r\n" + filler + "foo\n" + filler + "foo" + filler + "foo" + filler +
                              "\n" + "short foo\n" + filler + accents + "\n" + accents + "\xE9\x80" + filler + "foo\n" +
                              accents + "foo" + accents +
                              "\xC3\xA9"
                              "foo" +
                              filler;
  const std::int32_t actions[] = {ActRemovePattern, ActInsertBeforePattern, ActInsertAfterPattern, ActReplacePattern};
  for (const int coding : {CodingAnsi, CodingUtf8})
    for (const std::int32_t action : actions)
      for (const std::u16string pattern : {u"foo", u"\u00E9foo"})
        for (const bool everyLine : {false, true})
          for (const bool everyMatch : {false, true})
            for (const std::size_t blockSize : {std::size_t{256}, std::size_t{7}}) {
              SCOPED_TRACE(testing::Message() << "coding " << coding << " action " << action << " pattern "
                                              << Utf16ToUtf8(pattern) << (everyLine ? " every line" : "")
                                              << (everyMatch ? " every match" : "") << " blocks of " << blockSize);
              ExpectAsLineByLine({.EveryLine = everyLine,
                                  .Pattern = pattern,
                                  .Action = action,
                                  .ActionPattern = pattern,
                                  .Replacement = u"[\u00E9]",
                                  .EveryMatch = everyMatch},
                                 content, coding, blockSize);
            }
}

// Blocks opened and closed by triggers over files of several blocks: the lines before
// the next place where trigger A's pattern begins go by without a look at each, and
// every line is counted, taken into range and changed as line by line.
TEST_F(ProfileprocTest, TriggerBlocksOverLargeFilesTakeTheLinesTheTriggersGive) {
  // A trigger: pattern (none: not used), pattern mode, length (0: not used), length mode.
  struct TTrigger {
    const char* Pattern = nullptr;
    int Mode = PatternContain;
    int Length = 0;
    int LengthMode = LengthLonger;
  };
  struct TCase {
    TTrigger A{}, B{}, C{}, D{};
    int From = 0, InRangeA = 1, ModeB = 0, Window = 0, InRangeC = 1, ModeD = 0, Multi = 1;
  } cases[] = {
      {.A = {"foo"}, .C = {"fo", PatternStart}},
      {.A = {"foo", PatternStart},
       .B = {"a"},
       .C = {"o", PatternEnd},
       .D = {"f"},
       .InRangeA = 0,
       .ModeB = 0,
       .InRangeC = 0,
       .ModeD = 1},
      {.A = {"foo", PatternSame}, .Window = 3},
      {.A = {"foo"}, .C = {"a"}, .From = 500, .Multi = 0},
      {.A = {"o\r"}, .C = {"foo"}},
      {.A = {"foo", PatternEnd, 3}, .C = {"a", PatternSame}},
      {.A = {nullptr, PatternContain, 4}, .C = {"o"}},
      {.A = {"\xC3\xA9"}, .B = {"f"}, .C = {"foo"}, .ModeB = 2},
  };
  test::TRandomText random(23);
  int profile = 0;
  for (int coding : test::EveryCoding) {
    for (const TCase& c : cases) {
      const bool lossless = ++profile % 2 == 0;
      SCOPED_TRACE(testing::Message() << "coding " << coding << " case " << (&c - cases)
                                      << (lossless ? " lossless" : ""));
      const std::string content = LargeFile(random, coding, lossless);
      const std::string source = Dir / "large", target = Dir / "large.out";
      WriteFile(source, content);
      const int id = test::AddCopyProfile(Db, "Blocks" + std::to_string(profile));
      const std::string where = " WHERE RNGprofileID = " + std::to_string(id);
      const auto number = [](int n) { return std::to_string(n); };
      test::ExecSql(Db, "UPDATE ranges SET RNGfull = 0, RNGuseTa = 1, RNGtaFrom = " + number(c.From) +
                            ", RNGtaInRange = " + number(c.InRangeA) +
                            ", RNGuseTb = " + number(c.B.Pattern != nullptr) + ", RNGtbMode = " + number(c.ModeB) +
                            ", RNGtrgLines = " + number(c.Window) + ", RNGuseTc = " + number(c.C.Pattern != nullptr) +
                            ", RNGtcInRange = " + number(c.InRangeC) +
                            ", RNGuseTd = " + number(c.D.Pattern != nullptr) + ", RNGtdMode = " + number(c.ModeD) +
                            ", RNGmulti = " + number(c.Multi) + where);
      const std::pair<const TTrigger*, const char*> triggers[] = {
          {&c.A, "RNGtaID"}, {&c.B, "RNGtbID"}, {&c.C, "RNGtcID"}, {&c.D, "RNGtdID"}};
      for (const auto& [trigger, column] : triggers)
        test::ExecSql(
            Db, "UPDATE triggers SET TRGusePattern = " + number(trigger->Pattern != nullptr) + ", TRGpattern = '" +
                    (trigger->Pattern ? trigger->Pattern : "") + "', TRGpatternMode = " + number(trigger->Mode) +
                    ", TRGuseLength = " + number(trigger->Length != 0) + ", TRGlength = " + number(trigger->Length) +
                    ", TRGlengthMode = " + number(trigger->LengthMode) + " WHERE TRGID = (SELECT " + column +
                    " FROM ranges" + where + ")");
      test::ExecSql(Db, "UPDATE actions SET ACTindex = 9, ACTreplace = '[\u00E9]' WHERE ACTprofileID = " + number(id));
      test::AddSourceTarget(Db, id, {.Source = source, .Coding = coding, .Target = target});
      TProfileProc proc;
      Memo.Lines.clear();
      ASSERT_TRUE(proc.Load(Store.SQLQuery, TProfileId(id), {Log}, nullptr, 100000));
      ASSERT_TRUE(proc.Run());
      // The same rules, line by line on lines decoded in full.
      TProfileSettings settings;
      ASSERT_TRUE(LoadProfileSettings(Store.SQLQuery, TProfileId(id), Log, settings));
      TRangeProc range;
      range.Take(settings.Range, settings.Triggers);
      TSelectionProc selection;
      selection.Take(settings.Selection);
      TActionProc action;
      action.Take(settings.Action);
      const TReference expected(content, coding, range, selection, action);
      ASSERT_TRUE(ReadFile(target) == expected.Target);
      EXPECT_EQ(FileLines(Memo.Lines), expected.Logged);
    }
  }
}

// A UTF-16 row follows the byte order its file declares, also for the lines a rule changes.
TEST_F(ProfileprocTest, ChangedLinesTakeTheByteOrderTheMarkDeclares) {
  const int id = test::AddCopyProfile(Db, "Mark");
  test::ExecSql(Db, "UPDATE actions SET ACTindex = 9, ACTreplace = '!' WHERE ACTprofileID = " + std::to_string(id));
  WriteFile(Dir / "be", std::string("\xFE\xFF\0a\0\n", 6));
  WriteFile(Dir / "le", std::string("\xFF\xFE"
                                    "a\0\n\0",
                                    6));
  test::AddSourceTarget(Db, id, {.Source = Dir / "be", .Coding = CodingUtf16LE, .Target = Dir / "be.out"});
  test::AddSourceTarget(Db, id, {.Source = Dir / "le", .Coding = CodingUtf16BE, .Target = Dir / "le.out"});
  ASSERT_TRUE(Proc.Load(Store.SQLQuery, TProfileId(id), {Log}, nullptr, 100000));
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(ReadFile(Dir / "be.out"), std::string("\xFE\xFF\0a\0!\0\n", 8));
  EXPECT_EQ(ReadFile(Dir / "le.out"), std::string("\xFF\xFE"
                                                  "a\0!\0\n\0",
                                                  8));
}

TEST_F(ProfileprocTest, TargetNameTakesPrefixAndSuffix) {
  const struct {
    const char* Path;
    bool AddPre;
    const char* Pre;
    bool AddPost;
    const char* Post;
    const char* Target;
  } cases[] = {
      {"/out/page.html", true, "new_", true, "_v2", "/out/new_page_v2.html"},
      {"/out/data.txt.txt", false, "new_", true, "_x", "/out/data.txt_x.txt"},
      {"/out/README", true, "a_", false, "_x", "/out/a_README"},
      {"/out.d/README", false, "", true, "_x", "/out.d/README_x"},
      {"/out/page.html", false, "new_", false, "_v2", "/out/page.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetFileName(c.Path, c.AddPre, c.Pre, c.AddPost, c.Post), c.Target);

  LoadForFiles();
  WriteFile(Dir / "data.txt.txt", "x\n");
  std::filesystem::create_directory(Dir / "out");
  EXPECT_TRUE(Proc.ProcessFile(Dir / "data.txt.txt", Dir / "out/data.txt.txt", false, true, "a_", true, "_x", 1));
  EXPECT_EQ(ReadFile(Dir / "out/a_data.txt_x.txt"), "x\n");
  EXPECT_EQ(Memo.Lines[0], SourceTarget(Dir / "data.txt.txt", Dir / "out/a_data.txt_x.txt"));
}

// Same-file mode writes a working file beside the source and then replaces the source's
// content.
TEST_F(ProfileprocTest, SameFileModeReplacesTheContentAndKeepsTheFile) {
  LoadChangingForFiles();
  const std::string in = "a\n", out = "a!\n";
  const std::string plain = Dir / "plain.txt";
  WriteFile(plain, in);
  chmod(plain.c_str(), 0640);
  const std::string real = Dir / "real.txt", link = Dir / "link.txt";
  WriteFile(real, in);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  const std::string first = Dir / "first.txt", second = Dir / "second.txt";
  WriteFile(first, in);
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);

  for (const std::string& source : {plain, link, first}) {
    SCOPED_TRACE(source);
    Memo.Lines.clear();
    EXPECT_TRUE(ProcessSame(source));
    EXPECT_EQ(ReadFile(source), out);
    EXPECT_EQ(Memo.Lines, (std::vector<std::string>{SourceTarget(source, "<same as source>"), Counts(1, 1)}));
  }
  EXPECT_EQ(ModeOf(plain), 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Listing(Dir.Path()),
            (std::vector<std::string>{"first.txt", "link.txt", "plain.txt", "qln.dat", "real.txt", "second.txt"}));
  EXPECT_EQ(ReadFile(real), out);
  EXPECT_EQ(ReadFile(second), out);
}

// Same-file mode keeps the directory of the last replacement open for the next file
// there; a directory replaced under its name between two files is opened afresh, so the
// file in the new one is still replaced, and nothing goes to the old one.
TEST_F(ProfileprocTest, SameFileModeFollowsADirectoryReplacedBetweenFiles) {
  LoadChangingForFiles();
  const std::string pages = Dir / "pages", old = Dir / "old";
  ASSERT_TRUE(std::filesystem::create_directory(pages));
  WriteFile(pages + "/one.txt", "a\n");
  ASSERT_TRUE(ProcessSame(pages + "/one.txt"));
  ASSERT_EQ(rename(pages.c_str(), old.c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(pages));
  WriteFile(pages + "/two.txt", "b\n");
  EXPECT_TRUE(ProcessSame(pages + "/two.txt"));
  EXPECT_EQ(ReadFile(pages + "/two.txt"), "b!\n");
  EXPECT_EQ(Listing(pages), std::vector<std::string>{"two.txt"});
  EXPECT_EQ(Listing(old), std::vector<std::string>{"one.txt"});
  EXPECT_EQ(ReadFile(old + "/one.txt"), "a!\n");
}

TEST_F(ProfileprocTest, FailedFilesLeaveTheSourceAsItWas) {
  // The files would change.
  LoadChangingForFiles();
  const std::string source = Dir / "source.txt", readOnly = Dir / "readonly.txt", alias = Dir / "alias.txt";
  const std::string content = "one\ntwo\n";
  WriteFile(source, content);
  WriteFile(readOnly, content);
  chmod(readOnly.c_str(), 0444);
  ASSERT_EQ(link(source.c_str(), alias.c_str()), 0);
  const struct {
    const char* Name;
    std::string Source;
    std::string Target;  // empty: same-file mode
    const char* Error;
    bool Listed = false;  // found by a directory search, and gone or changed since
  } cases[] = {
      {"missing source", Dir / "missing.txt", Dir / "out.txt", "Error: Source file no exists."},
      {"directory as source", Dir.Path(), Dir / "out.txt", "Error: Source file no exists."},
      {"target is the source", source, source, "Error: Opening target file error."},
      {"target is a hard link of the source", source, alias, "Error: Opening target file error."},
      {"missing target directory", source, Dir / "none/out.txt", "Error: Opening target file error."},
      {"read-only source in same-file mode", readOnly, "", "Error: Copying to target file error."},
      {"read-only target", source, readOnly, "Error: Opening target file error."},
      {"listed source gone", Dir / "missing.txt", Dir / "out.txt", "Error: Source file no exists.", true},
      {"listed source gone, same-file mode", Dir / "missing.txt", "", "Error: Source file no exists.", true},
      {"listed source a directory by now, same-file mode", Dir.Path(), "", "Error: Source file no exists.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Memo.Lines.clear();
    const bool sameFile = c.Target.empty();
    // A listed source is opened in its folder, held open as a walk holds it.
    const std::size_t slash = c.Source.rfind('/');
    const int folder = open(c.Source.substr(0, slash + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const TFolderEntry entry{folder, c.Source.substr(slash + 1)};
    EXPECT_FALSE(
        Proc.ProcessFile(c.Source, c.Target, sameFile, false, "", false, "", CodingUtf8, c.Listed ? &entry : nullptr));
    close(folder);
    ASSERT_FALSE(Memo.Lines.empty());
    EXPECT_EQ(Memo.Lines.back(), c.Error);
  }
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"alias.txt", "qln.dat", "readonly.txt", "source.txt"}));
  EXPECT_EQ(ReadFile(source), content);
  EXPECT_EQ(ReadFile(readOnly), content);
  EXPECT_FALSE(test::Exists(Dir / "out.txt"));
}

// A Log memo that runs a check when the counts line comes: the working file is written
// then, and has not yet taken the source's place.
struct TCountsWatch : TLogMemo {
  TCountsWatch() {
    AppendLine = [this](const std::string& text) {
      Lines.push_back(text);
      if (text.starts_with("Lines in file:") && OnCounts) std::exchange(OnCounts, nullptr)();
    };
  }
  TCountsWatch(const TCountsWatch&) = delete;
  TCountsWatch& operator=(const TCountsWatch&) = delete;
  std::vector<std::string> Lines;
  std::function<void()> OnCounts;
};

// While it is written, the working file is a hidden file beside the source that only
// its owner may read, whatever the umask and the source's mode; then it is gone.
TEST_F(ProfileprocTest, WorkingFileIsPrivateWhileWritten) {
  // Only a file that changes gets a working file.
  LoadChangingForFiles();
  const std::string source = Dir / "report.txt";
  WriteFile(source, "a\nb\n");
  ASSERT_EQ(chmod(source.c_str(), 0664), 0);
  const mode_t umaskWas = umask(0);
  TCountsWatch watch;
  Log.Memo = &watch;
  std::vector<std::string> working;
  watch.OnCounts = [&] {
    for (const std::string& name : Listing(Dir.Path()))
      if (name.starts_with(".")) working.push_back(name);
    ASSERT_EQ(working.size(), 1u);
    EXPECT_TRUE(working[0].starts_with(".report.txt~")) << working[0];
    EXPECT_EQ(ModeOf(Dir / working[0]), 0600u);
  };
  EXPECT_TRUE(ProcessSame(source));
  umask(umaskWas);
  EXPECT_EQ(working.size(), 1u);
  EXPECT_EQ(watch.Lines, (std::vector<std::string>{SourceTarget(source, "<same as source>"), Counts(2, 2)}));
  EXPECT_EQ(ModeOf(source), 0664u);
  EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"qln.dat", "report.txt"}));
}

// Every failure after the working file was made leaves the source as it was and no
// working file behind: a write past the file size limit, an exception in the pass, a
// source that may not be written.
TEST_F(ProfileprocTest, FailedSameFileModeLeavesNoWorkingFile) {
  // The file would change.
  LoadChangingForFiles();
  const std::string content = std::string(4095, 'x') + "\n";
  const struct {
    const char* Name;
    mode_t Mode;
    rlim_t SizeLimit;
    bool Throws;
    const char* Error;
  } cases[] = {
      {"file size limit", 0644, 100, false,
       "Error: Opening target file error. The file size limit (ulimit -f) is reached."},
      {"exception", 0644, RLIM_INFINITY, true, "Error: Opening target file error."},
      {"read-only source", 0444, RLIM_INFINITY, false, "Error: Copying to target file error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = Dir / "big.txt";
    WriteFile(source, content);
    ASSERT_EQ(chmod(source.c_str(), c.Mode), 0);
    TCountsWatch watch;
    Log.Memo = &watch;
    if (c.Throws) watch.OnCounts = [] { throw std::runtime_error("thrown in the pass"); };
    // The working file may not grow past a few bytes; the write fails instead of the process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = c.SizeLimit;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool done = ProcessSame(source);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(done);
    EXPECT_EQ(watch.Lines.back(), c.Error);
    EXPECT_EQ(ReadFile(source), content);
    EXPECT_EQ(Listing(Dir.Path()), (std::vector<std::string>{"big.txt", "qln.dat"}));
    chmod(source.c_str(), 0644);
  }
}

TEST_F(ProfileprocTest, DirectoryRowTakesPlainMatchingFilesInNameOrder) {
  namespace fs = std::filesystem;
  fs::create_directories(Dir / "in/sub.txt");
  fs::create_directory(Dir / "out");
  for (const char* name : {"b.txt", "a.txt", ".hidden.txt", "c.dat", "single"}) WriteFile(Dir / "in/" + name, name);
  test::TRecordingBar bar;
  ASSERT_TRUE(Load({{.IsDir = true, .Source = Dir / "in/", .Filter = "*.txt", .Target = Dir / "out/"},
                    {.Source = Dir / "in/single", .Target = Dir / "out/single"},
                    {.IsDir = true, .Source = Dir / "in/", .Filter = "", .Target = Dir / "out/"}},
                   &bar, 100000));
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(Memo.Lines, (std::vector<std::string>{
                            "Open profile: Copy", SourceTarget(Dir / "in/a.txt", Dir / "out/a.txt"), Counts(1),
                            SourceTarget(Dir / "in/b.txt", Dir / "out/b.txt"), Counts(1),
                            SourceTarget(Dir / "in/single", Dir / "out/single"), Counts(1), "Close profile: Copy"}));
  // The directory row's two files have half its step each.
  EXPECT_EQ(bar.Positions, (std::vector<int>{16666, 33333, 66666, 99999}));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(Dir / "out")) written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a.txt", "b.txt", "single"}));
}

// A directory row leaves out a file that holds no text in its coding, with a line of its
// own and no other effect, though its rule would change every line: in ANSI and UTF-8 a
// NUL byte in its first 64 KiB; in UTF-16 an odd length without a byte order mark, or a
// NUL code unit or half a surrogate pair in its first 64 KiB. A file row names its file
// on purpose: it is taken whatever it holds.
TEST_F(ProfileprocTest, DirectoryRowsLeaveOutFilesThatAreNotText) {
  namespace fs = std::filesystem;
  const std::string head(64 * 1024, 'x');
  std::string utf16Head;  // 64 KiB of UTF-16 LE but its last unit
  for (std::size_t units = 0; units + 1 < 32 * 1024; ++units) utf16Head += std::string("a\0", 2);
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const struct {
    const char* Name;
    std::string In;
    bool Text;
    std::string Out = {};  // with "!" at the end of every line
    int Lines = 0;
    const char* NotValid = nullptr;  // the coding named by the warning
  } utf8[] =
      {
          {"a.png", png, false},
          {"b.txt", "text\n", true, "text!\n", 1},
          {"c.gz", std::string("\x1f\x8b\x08\0\0\0\0\0", 8), false},
          {"edge.bin", head.substr(1) + std::string(1, '\0'), false},
          {"empty.txt", "", true, "", 0},
          {"late.txt", head + std::string("\0\n", 2), true, head + std::string("\0!\n", 3), 1},
          {"latin.txt", "Pokorn\xFD\n", true, "Pokorn\xFD!\n", 1, "UTF-8"},
          {"marked.txt", std::string("\xEF\xBB\xBF\0", 4), false},
          {"sub/d.pyc", std::string("\xA7\r\r\n\0\0\0\0", 8), false},
      },
    utf16[] = {
        {"high-at-end", std::string("a\0\x3D\xD8", 4), false},
        {"lone-high",
         std::string("\x3D\xD8"
                     "a\0",
                     4),
         false},
        {"lone-low",
         std::string("\0\xDE"
                     "a\0",
                     4),
         false},
        // The byte order mark tells how to read the units: here a pair, in LE a lone half.
        {"marked-be-pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), true,
         std::string("\xFE\xFF\xD8\x3D\xDE\x00\0!", 8), 1},
        {"nul-bytes", std::string("\0a\0b", 4), true, std::string("\0a\0b!\0", 6), 1},
        {"nul-unit", std::string("a\0\0\0", 4), false},
        {"odd", std::string("a\0b", 3), false},
        {"odd-marked",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         true,
         std::string("\xFF\xFE"
                     "a\0!\0b",
                     7),
         1, "UTF-16 LE"},
        {"pair", std::string("\x3D\xD8\0\xDE\n\0", 6), true, std::string("\x3D\xD8\0\xDE!\0\n\0", 8), 1},
        // The pair's second half lies past the first 64 KiB.
        {"pair-across", utf16Head + std::string("\x3D\xD8\0\xDE", 4), true,
         utf16Head + std::string("\x3D\xD8\0\xDE!\0", 6), 1},
    };
  fs::create_directories(Dir / "in8/sub");
  fs::create_directories(Dir / "in16");
  fs::create_directories(Dir / "out");
  for (const auto& file : utf8) WriteFile(Dir / "in8/" + file.Name, file.In);
  for (const auto& file : utf16) WriteFile(Dir / "in16/" + file.Name, file.In);
  // Files of two names, whose content a run puts back into them in its turn.
  fs::create_hard_link(Dir / "in8/b.txt", Dir / "b.txt-name");
  fs::create_hard_link(Dir / "in8/c.gz", Dir / "c.gz-name");
  const auto inode = [](const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
  };
  std::map<std::string, ino_t> inodes;
  for (const auto& file : utf8) inodes[file.Name] = inode(Dir / "in8/" + file.Name);
  ASSERT_TRUE(
      Load({{.IsDir = true, .Subfolders = true, .Source = Dir / "in8/", .Filter = "*", .Same = true},
            {.IsDir = true, .Source = Dir / "in16/", .Filter = "*", .Coding = CodingUtf16LE, .Target = Dir / "out/"},
            {.Source = Dir / "in8/a.png", .Target = Dir / "out/a.png"}},
           nullptr, 100000, "ACTindex = 9, ACTreplace = '!'"));
  EXPECT_TRUE(Proc.Run());

  std::vector<std::string> logged{"Open profile: Copy"};
  const auto expect = [&](const auto& files, const std::string& folder, const std::string& target) {
    for (const auto& file : files) {
      const std::string source = Dir / folder + file.Name;
      if (!file.Text) {
        logged.push_back("Skipped (not text): " + source);
        EXPECT_TRUE(ReadFile(source) == file.In) << file.Name;
        EXPECT_FALSE(test::Exists(target.empty() ? source + ".out" : target + file.Name)) << file.Name;
        continue;
      }
      logged.push_back(SourceTarget(source, target.empty() ? "<same as source>" : target + file.Name));
      logged.push_back(Counts(file.Lines, file.Lines));
      if (file.NotValid) logged.push_back(NotValidWarning(1, file.NotValid));
      EXPECT_TRUE(ReadFile(target.empty() ? source : target + file.Name) == file.Out) << file.Name;
    }
  };
  expect(utf8, "in8/", "");
  expect(utf16, "in16/", Dir / "out/");
  logged.push_back(SourceTarget(Dir / "in8/a.png", Dir / "out/a.png"));
  logged.push_back(Counts(3, 3));
  logged.push_back(NotValidWarning(1, "UTF-8"));
  logged.push_back("Close profile: Copy");
  EXPECT_EQ(Memo.Lines, logged);
  EXPECT_EQ(ReadFile(Dir / "out/a.png"), std::string("\x89PNG!\r\n\x1a!\n\0\0\0\rIHDR!", 19));
  EXPECT_EQ(ReadFile(Dir / "b.txt-name"), "text!\n");
  // Nothing was made for a file left out, not even for a moment: its inode is the same.
  for (const auto& file : utf8) {
    if (file.Text) continue;
    EXPECT_EQ(inode(Dir / "in8/" + file.Name), inodes[file.Name]) << file.Name;
  }
  EXPECT_EQ(Listing(Dir / "in8"), (std::vector<std::string>{"a.png", "b.txt", "c.gz", "edge.bin", "empty.txt",
                                                            "late.txt", "latin.txt", "marked.txt", "sub"}));
}

// A row that takes subfolders walks the tree (files, then subfolders, each whole) and
// writes each target into the same folder below the target location, made where missing;
// the prefix and suffix go on the file name. The target tree inside the source tree is no
// source, not even on the second run, when it holds files the filter takes.
TEST_F(ProfileprocTest, TreeRowMirrorsItsFoldersBelowTheTargetLocation) {
  namespace fs = std::filesystem;
  for (const char* folder : {"src/sub/deep", "src/.hidden", "src/output"}) fs::create_directories(Dir / folder);
  for (const char* name : {"a.html", "sub/b.html", "sub/deep/c.html", ".hidden/d.html", "output/old.html", "x.txt"})
    WriteFile(Dir / "src/" + name, name);
  ASSERT_TRUE(Load({{.IsDir = true,
                     .Subfolders = true,
                     .Source = Dir / "src/",
                     .Filter = "*.html",
                     .Target = Dir / "src/output/",
                     .AddPre = true,
                     .PreName = "new_",
                     .AddPost = true,
                     .PostName = "_v2"}}));
  const mode_t mask = umask(027);
  EXPECT_TRUE(Proc.Run());
  umask(mask);
  const std::vector<std::string> logged{
      "Open profile: Copy",
      SourceTarget(Dir / "src/a.html", Dir / "src/output/new_a_v2.html"),
      Counts(1),
      SourceTarget(Dir / "src/sub/b.html", Dir / "src/output/sub/new_b_v2.html"),
      Counts(1),
      SourceTarget(Dir / "src/sub/deep/c.html", Dir / "src/output/sub/deep/new_c_v2.html"),
      Counts(1),
      "Close profile: Copy"};
  EXPECT_EQ(Memo.Lines, logged);
  EXPECT_EQ(ReadFile(Dir / "src/output/sub/deep/new_c_v2.html"), "sub/deep/c.html");
  EXPECT_EQ(Listing(Dir / "src/output"), (std::vector<std::string>{"new_a_v2.html", "old.html", "sub"}));
  EXPECT_EQ(ModeOf(Dir / "src/output/sub"), 0750u);
  EXPECT_EQ(ModeOf(Dir / "src/output/sub/deep"), 0750u);
  Memo.Lines.clear();
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(Memo.Lines, logged);
}

// A tree row's source without its final "/" is the folder it names, never a prefix of the
// names beside it.
TEST_F(ProfileprocTest, TreeRowSourceWithoutFinalSlashIsTheFolderItNames) {
  namespace fs = std::filesystem;
  for (const char* folder : {"site/sub", "site-backup", "out"}) fs::create_directories(Dir / folder);
  for (const char* name : {"site/a.txt", "site/sub/b.txt", "site-backup/c.txt", "site.txt"})
    WriteFile(Dir / name, name);
  ASSERT_TRUE(
      Load({{.IsDir = true, .Subfolders = true, .Source = Dir / "site", .Filter = "*", .Target = Dir / "out/"}}));
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(Memo.Lines,
            (std::vector<std::string>{"Open profile: Copy", SourceTarget(Dir / "site/a.txt", Dir / "out/a.txt"),
                                      Counts(1), SourceTarget(Dir / "site/sub/b.txt", Dir / "out/sub/b.txt"), Counts(1),
                                      "Close profile: Copy"}));
}

// A directory row whose folder is missing, or is no folder, fails as a missing source file
// does, naming the folder; nothing after it runs.
TEST_F(ProfileprocTest, DirectoryRowWhoseFolderIsMissingFails) {
  WriteFile(Dir / "file.txt", "a\n");
  const struct {
    bool Tree;
    std::string Source;
    std::string Named;
  } cases[] = {
      {false, Dir / "missing/", Dir / "missing/"},
      {true, Dir / "missing/", Dir / "missing/"},
      {false, Dir / "file.txt/", Dir / "file.txt/"},
      {true, Dir / "file.txt", Dir / "file.txt/"},
      {true, "relative/", "relative/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    Memo.Lines.clear();
    ASSERT_TRUE(Load({{.IsDir = true, .Subfolders = c.Tree, .Source = c.Source, .Filter = "*", .Same = true},
                      {.Source = Dir / "file.txt", .Same = true}}));
    EXPECT_FALSE(Proc.Run());
    EXPECT_EQ(Memo.Lines,
              (std::vector<std::string>{"Open profile: Copy", "Error: Source folder no exists: " + c.Named}));
  }
}

// A target location that is not there is made, once, before the row's files go into it,
// where its parent folder is there (as a new row's "output/" beside its source), and a tree
// row does not take it for a folder of its sources; one whose parent is missing too is not
// made, and the first file fails as its target cannot be opened.
TEST_F(ProfileprocTest, AMissingTargetLocationIsMadeWhereItsParentIsThere) {
  namespace fs = std::filesystem;
  fs::create_directories(Dir / "src/sub");
  WriteFile(Dir / "src/a.txt", "a\n");
  WriteFile(Dir / "src/sub/b.txt", "b\n");
  const mode_t mask = umask(022);
  ASSERT_TRUE(
      Load({{.IsDir = true, .Subfolders = true, .Source = Dir / "src/", .Filter = "*.txt", .Target = Dir / "src/out/"},
            {.Source = Dir / "src/a.txt", .Target = Dir / "file/a.txt"}}));
  EXPECT_TRUE(Proc.Run());
  umask(mask);
  EXPECT_EQ(Memo.Lines, (std::vector<std::string>{"Open profile: Copy", "Made target folder: " + Dir / "src/out/",
                                                  SourceTarget(Dir / "src/a.txt", Dir / "src/out/a.txt"), Counts(1),
                                                  SourceTarget(Dir / "src/sub/b.txt", Dir / "src/out/sub/b.txt"),
                                                  Counts(1), "Made target folder: " + Dir / "file/",
                                                  SourceTarget(Dir / "src/a.txt", Dir / "file/a.txt"), Counts(1),
                                                  "Close profile: Copy"}));
  EXPECT_EQ(ReadFile(Dir / "src/out/sub/b.txt"), "b\n");
  EXPECT_EQ(ReadFile(Dir / "file/a.txt"), "a\n");
  struct stat st;
  ASSERT_EQ(stat((Dir / "src/out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  Memo.Lines.clear();
  ASSERT_TRUE(Load({{.IsDir = true,
                     .Subfolders = true,
                     .Source = Dir / "src/",
                     .Filter = "*.txt",
                     .Target = Dir / "none/deeper/"}}));
  EXPECT_FALSE(Proc.Run());
  EXPECT_EQ(Memo.Lines,
            (std::vector<std::string>{"Open profile: Copy", SourceTarget(Dir / "src/a.txt", Dir / "none/deeper/a.txt"),
                                      "Error: Opening target file error."}));
  EXPECT_FALSE(test::Exists(Dir / "none"));
}

// A folder of the tree that cannot be read fails the row as a file that cannot be read
// does: named in an "Error: " line, and nothing after it runs.
TEST_F(ProfileprocTest, TreeRowStopsAtAFolderThatCannotBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  namespace fs = std::filesystem;
  fs::create_directories(Dir / "src/b");
  fs::create_directories(Dir / "src/c");
  WriteFile(Dir / "src/a.txt", "a\n");
  WriteFile(Dir / "src/c/c.txt", "c\n");
  ASSERT_EQ(chmod((Dir / "src/b").c_str(), 0), 0);
  ASSERT_TRUE(Load({{.IsDir = true, .Subfolders = true, .Source = Dir / "src/", .Filter = "*.txt", .Same = true}}));
  EXPECT_FALSE(Proc.Run());
  chmod((Dir / "src/b").c_str(), 0755);
  EXPECT_EQ(Memo.Lines,
            (std::vector<std::string>{"Open profile: Copy", SourceTarget(Dir / "src/a.txt", "<same as source>"),
                                      Counts(1), "Error: Reading source folder error: " + Dir / "src/b/"}));
}

// Within one profile a file is rewritten once, whatever names lead to it (a link, a hard
// link, a second row, a folder reached through a link, a second row over its folder); a
// later name is logged as skipped,
// naming the first, whichever kind of name came first, and the file that replaced the source
// is the same file to the profile. Read in target mode, a file gives each name its target.
TEST_F(ProfileprocTest, AFileReachedByTwoNamesIsRewrittenOnce) {
  namespace fs = std::filesystem;
  const std::string in = Dir / "in/";
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same-file mode" : "target mode");
    fs::create_directories(in);
    fs::create_directories(Dir / "out");
    for (const char* name : {"c.txt", "d.txt", "e.txt"}) WriteFile(in + name, std::string(1, name[0]) + "\n");
    ASSERT_EQ(symlink("c.txt", (in + "a.txt").c_str()), 0);
    ASSERT_EQ(link((in + "d.txt").c_str(), (in + "b.txt").c_str()), 0);
    ASSERT_EQ(symlink("e.txt", (in + "z.txt").c_str()), 0);
    fs::create_directory_symlink(in, Dir / "linked");
    Memo.Lines.clear();
    ASSERT_TRUE(LoadMarking(
        {{.IsDir = true, .Source = in, .Filter = "*.txt", .Same = same, .Target = Dir / "out/"},
         {.Source = in + "c.txt", .Same = same, .Target = Dir / "out/c2.txt"},
         {.IsDir = true, .Source = Dir / "linked/", .Filter = "e.txt", .Same = same, .Target = Dir / "out/linked-"},
         {.IsDir = true, .Source = in, .Filter = "e.txt", .Same = same, .Target = Dir / "out/again-"}}));
    EXPECT_TRUE(Proc.Run());
    const auto taken = [&](const std::string& path, const std::string& target) {
      return std::vector<std::string>{SourceTarget(path, same ? std::string("<same as source>") : Dir / target),
                                      Counts(1, 1)};
    };
    const auto skipped = [&](const std::string& first, const std::string& path) {
      return std::vector<std::string>{"Skipped (already done as " + first + "): " + path};
    };
    std::vector<std::vector<std::string>> lines = {
        {"Open profile: Mark"}, taken(in + "a.txt", "out/a.txt"), taken(in + "b.txt", "out/b.txt")};
    if (same) {
      for (const auto& part :
           {skipped(in + "a.txt", in + "c.txt"), skipped(in + "b.txt", in + "d.txt"), taken(in + "e.txt", ""),
            skipped(in + "e.txt", in + "z.txt"), skipped(in + "a.txt", in + "c.txt"),
            skipped(in + "e.txt", Dir / "linked/e.txt"), skipped(in + "e.txt", in + "e.txt")})
        lines.push_back(part);
    } else {
      for (const auto& part :
           {taken(in + "c.txt", "out/c.txt"), taken(in + "d.txt", "out/d.txt"), taken(in + "e.txt", "out/e.txt"),
            taken(in + "z.txt", "out/z.txt"), taken(in + "c.txt", "out/c2.txt"),
            taken(Dir / "linked/e.txt", "out/linked-e.txt"), taken(in + "e.txt", "out/again-e.txt")})
        lines.push_back(part);
    }
    lines.push_back({"Close profile: Mark"});
    std::vector<std::string> expected;
    for (const auto& part : lines) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(Memo.Lines, expected);
    for (const char* name : {"c.txt", "d.txt", "e.txt"})
      EXPECT_EQ(ReadFile(in + name), std::string(1, name[0]) + (same ? ";\n" : "\n"));
    if (!same) {
      EXPECT_EQ(ReadFile(Dir / "out/z.txt"), "e;\n");
    }
    fs::remove_all(in);
    fs::remove_all(Dir / "out");
    fs::remove(Dir / "linked");
  }
}

// A Log memo that calls `Watch` with every line, once it holds it.
struct TLineWatch : TLogMemo {
  TLineWatch() {
    AppendLine = [this](const std::string& text) {
      Lines.push_back(text);
      if (Watch) Watch(text);
    };
  }
  TLineWatch(const TLineWatch&) = delete;
  TLineWatch& operator=(const TLineWatch&) = delete;
  std::vector<std::string> Lines;
  std::function<void(const std::string&)> Watch;
};

constexpr uid_t Nobody = 65534;

// Gives `path` (a link itself, not what it leads to) to the user nobody, where the test may.
void GiveToNobody(const std::string& path) {
  if (geteuid() == 0) {
    ASSERT_EQ(lchown(path.c_str(), Nobody, Nobody), 0) << path;
  }
}

// The walk holds every folder open from its listing on. Renamed away and replaced by a link
// to a folder outside the tree while the run works in it, or between two of its files, a
// folder is still the one whose files the run edits, under the names it listed; nothing
// outside the tree changes.
TEST_F(ProfileprocTest, TreeRowEditsTheFoldersItListedWhateverTheirNamesLeadToMeanwhile) {
  namespace fs = std::filesystem;
  const std::string tree = Dir / "t", zsub = Dir / "t/shared/zsub", outside = Dir / "outside";
  const struct {
    const char* Name;
    std::string Moment;  // the log line (its start) after which the folder is swapped
  } cases[] = {
      {"while its first file is written", "Lines in file: "},
      {"between two of its files", "SOURCE: " + zsub + "/f2.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::create_directories(zsub);
    fs::create_directories(outside);
    // As the user nobody would have it, in a sticky folder open to all.
    ASSERT_EQ(chmod((Dir / "t/shared").c_str(), 01777), 0);
    GiveToNobody(zsub);
    WriteFile(tree + "/a.txt", "a\n");
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"}) {
      WriteFile(zsub + "/" + name, "x\n");
      GiveToNobody(zsub + "/" + name);
      WriteFile(outside + "/" + name, "kept\n");
    }
    TLineWatch watch;
    Log.Memo = &watch;
    bool inZsub = false, swapped = false;
    watch.Watch = [&](const std::string& line) {
      inZsub = inZsub || line.starts_with("SOURCE: " + zsub + "/f1.txt");
      if (swapped || !inZsub || !line.starts_with(c.Moment)) return;
      swapped = true;
      ASSERT_EQ(rename(zsub.c_str(), (zsub + ".away").c_str()), 0);
      ASSERT_EQ(symlink(outside.c_str(), zsub.c_str()), 0);
      GiveToNobody(zsub);
    };
    ASSERT_TRUE(
        LoadMarking({{.IsDir = true, .Subfolders = true, .Source = tree + "/", .Filter = "*.txt", .Same = true}}));
    EXPECT_TRUE(Proc.Run()) << watch.Lines.back();
    EXPECT_TRUE(swapped);
    for (const char* name : {"f1.txt", "f2.txt", "f3.txt"}) {
      EXPECT_EQ(ReadFile(outside + "/" + name), "kept\n") << name;
      EXPECT_EQ(ReadFile(zsub + ".away/" + name), "x;\n") << name;
    }
    EXPECT_EQ(Listing(outside), (std::vector<std::string>{"f1.txt", "f2.txt", "f3.txt"}));
    ASSERT_EQ(watch.Lines.size(), 10u);
    EXPECT_EQ(watch.Lines[7], SourceTarget(zsub + "/f3.txt", "<same as source>"));
    fs::remove_all(tree);
    fs::remove_all(outside);
  }
}

// A link is followed only as the rule for links says when the walk opens it: an entry that
// was a file or a folder when its folder was listed, and is a link of another user by the
// time it is opened, is skipped, and the log says so.
TEST_F(ProfileprocTest, TreeRowDecidesOnALinkWhenItOpensIt) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user can be made by root alone";
  namespace fs = std::filesystem;
  const std::string tree = Dir / "t", outside = Dir / "outside";
  fs::create_directories(tree + "/sub");
  fs::create_directories(outside);
  for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) WriteFile(tree + "/" + name, "x\n");
  WriteFile(outside + "/secret.txt", "kept\n");
  WriteFile(outside + "/c.txt", "kept\n");
  TLineWatch watch;
  Log.Memo = &watch;
  bool swapped = false;
  watch.Watch = [&](const std::string& line) {
    if (swapped || !line.starts_with("Lines in file: ")) return;
    swapped = true;
    ASSERT_EQ(unlink((tree + "/b.txt").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (tree + "/b.txt").c_str()), 0);
    GiveToNobody(tree + "/b.txt");
    fs::remove_all(tree + "/sub");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub").c_str()), 0);
    GiveToNobody(tree + "/sub");
  };
  ASSERT_TRUE(
      LoadMarking({{.IsDir = true, .Subfolders = true, .Source = tree + "/", .Filter = "*.txt", .Same = true}}));
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(watch.Lines,
            (std::vector<std::string>{"Open profile: Mark", SourceTarget(tree + "/a.txt", "<same as source>"),
                                      Counts(1, 1), "Skipped (link of another user): " + tree + "/b.txt",
                                      "Skipped (link of another user): " + tree + "/sub", "Close profile: Mark"}));
  EXPECT_EQ(ReadFile(outside + "/secret.txt"), "kept\n");
  EXPECT_EQ(ReadFile(outside + "/c.txt"), "kept\n");
}

// A link in a directory row is followed when it belongs to the user running qln or to root,
// also in a folder of another user; a link of that user is skipped and the log says so.
TEST_F(ProfileprocTest, DirectoryRowFollowsOnlyLinksOfTheUserOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user can be made by root alone";
  namespace fs = std::filesystem;
  const std::string theirs = Dir / "t/theirs", outside = Dir / "outside";
  fs::create_directories(theirs);
  fs::create_directories(outside + "/deep");
  for (const char* name : {"mine.txt", "secret.txt", "deep/e.txt"}) WriteFile(outside + "/" + name, "kept\n");
  WriteFile(theirs + "/plain.txt", "x\n");
  ASSERT_EQ(symlink((outside + "/mine.txt").c_str(), (theirs + "/mine.txt").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (theirs + "/planted.txt").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/deep").c_str(), (theirs + "/planted").c_str()), 0);
  for (const char* name : {"", "/plain.txt", "/planted.txt", "/planted"}) GiveToNobody(theirs + name);
  ASSERT_TRUE(
      LoadMarking({{.IsDir = true, .Subfolders = true, .Source = Dir / "t/", .Filter = "*.txt", .Same = true}}));
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(Memo.Lines, (std::vector<std::string>{
                            "Open profile: Mark", SourceTarget(theirs + "/mine.txt", "<same as source>"), Counts(1, 1),
                            SourceTarget(theirs + "/plain.txt", "<same as source>"), Counts(1, 1),
                            "Skipped (link of another user): " + theirs + "/planted.txt",
                            "Skipped (link of another user): " + theirs + "/planted", "Close profile: Mark"}));
  EXPECT_EQ(ReadFile(outside + "/mine.txt"), "kept;\n");
  EXPECT_EQ(ReadFile(outside + "/secret.txt"), "kept\n");
  EXPECT_EQ(ReadFile(outside + "/deep/e.txt"), "kept\n");
  EXPECT_TRUE(fs::is_symlink(theirs + "/mine.txt"));
}

TEST_F(ProfileprocTest, RowsRunInTheirOrderAndStopAtTheFirstFailure) {
  WriteFile(Dir / "one", "1\n");
  test::TRecordingBar bar;
  const int id = test::AddCopyProfile(Db, "Two rows");
  test::AddSourceTarget(Db, id, {.Source = Dir / "missing", .Target = Dir / "never"});
  test::AddSourceTarget(Db, id, {.Source = Dir / "one", .Target = Dir / "one.out"});
  test::ExecSql(Db, "UPDATE sourcetargets SET SATorder = 3 - SATorder");
  TRunProgress progress(&bar);
  ASSERT_TRUE(Proc.Load(Store.SQLQuery, TProfileId(id), {Log}, &progress, 100000));
  EXPECT_FALSE(Proc.Run());
  EXPECT_EQ(Memo.Lines,
            (std::vector<std::string>{"Open profile: Two rows", SourceTarget(Dir / "one", Dir / "one.out"), Counts(1),
                                      SourceTarget(Dir / "missing", Dir / "never"), "Error: Source file no exists."}));
  EXPECT_EQ(bar.Positions, (std::vector<int>{50000}));
}

// The bar follows the bytes read inside a file, block by block (256 KiB), and hears of a
// position only when it changed.
TEST_F(ProfileprocTest, BarMovesWithinAFileByTheBytesRead) {
  namespace fs = std::filesystem;
  constexpr std::size_t Block = 256 * 1024;
  fs::create_directory(Dir / "in");
  fs::create_directory(Dir / "out");
  WriteFile(Dir / "in/big", std::string(4 * Block - 1, 'x') + "\n");
  WriteFile(Dir / "in/half", std::string(2 * Block, 'y'));
  WriteFile(Dir / "in/zero", "");
  test::TRecordingBar bar;
  // A file row, then a directory row whose step its two files share (the empty one
  // moves nothing until the row ends), on a profile share of 60000 that starts at 1000.
  ASSERT_TRUE(Load({{.Source = Dir / "in/big", .Target = Dir / "out/big"},
                    {.IsDir = true, .Source = Dir / "in/", .Filter = "[hz]*", .Target = Dir / "out/"}},
                   &bar, 60000));
  Progress.MoveTo(1000);
  EXPECT_TRUE(Proc.Run());
  EXPECT_EQ(bar.Positions, (std::vector<int>{1000, 8500, 16000, 23500, 31000, 38500, 46000, 61000}));
  EXPECT_EQ(ReadFile(Dir / "out/big").size(), 4 * Block);
}

TEST_F(ProfileprocTest, ProfileWithoutRowsDoesNotLoad) {
  EXPECT_FALSE(Load({}));
  EXPECT_EQ(Memo.Lines, (std::vector<std::string>{"Error: Source/Target parameters are empty. Profile: Copy"}));
}

}  // namespace
}  // namespace qln
