/*
 * Checks which lines of a file a TRangeProc takes into its range, and how it reads its settings
 * from the rules database. The decision tests set its fields and triggers, call StartFile, pass
 * lines to InRange one at a time and compare the answers with the lines expected. InRange carries
 * block and waiting state from one line to the next, so lines must go in file order and StartFile
 * must come before the first of them. The load tests change rows by SQL and check the fields, or
 * the error message, that loading gives.
 */
#include "engine/rules/Rangeprocunit.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rules/Textmatch.h"
#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::TLineFeed;
using test::TRulesDatabase;

// Line marks, one word per line: the letters of a trigger that fires on that line, "-" for none.
std::vector<std::string> Marks(const std::string& words) {
  std::vector<std::string> marks;
  std::istringstream in(words);
  // "A - C" gives {"A", "", "C"}. The dash is needed because splitting on white space yields no
  // empty words; it holds the place of a line where nothing fires, so that an entry's index stays
  // its line number less one.
  for (std::string word; in >> word;) marks.push_back(word == "-" ? "" : word);
  return marks;
}

// Triggers A to D fire on lines that contain their letter.
void UseLetterTriggers(TRangeProc& range) {
  for (int index = TriggerA; index <= TriggerD; ++index) {
    range.Triggers[index].TRGusePattern = 1;
    // The letter is derived from the index, so TriggerA to TriggerD must be 0 to 3 in that order:
    // index 2 gives "C".
    range.Triggers[index].TRGpattern = std::u16string(1, static_cast<char16_t>(u'A' + index));
    // A fed line starts with its number and may carry several letters: "3AC" has to fire both A
    // and C, which only a test for containing the letter allows.
    range.Triggers[index].TRGpatternMode = PatternContain;
  }
}

// Feeds lines "1<marks>" CR LF, "2<marks>" CR LF, ... and gives the numbers of the lines in
// range. `linesBefore`: the file is taken up as if that many lines had gone before.
std::vector<int> LinesInRange(TRangeProc& range, const std::vector<std::string>& marks, std::int64_t linesBefore = 0) {
  TLineFeed feed;
  range.StartFile();
  // Set after StartFile, so that the starting count holds whatever StartFile does to it.
  range.LineCount = linesBefore;
  std::vector<int> inRange;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Marks "AC" at index 2 become "3AC" CR LF. The digits fire none of the letter triggers.
    const std::string line = std::to_string(i + 1) + marks[i] + "\r\n";
    // The number kept is the line's place in `marks`, starting at 1, not LineCount, so expected
    // lists stay small even when `linesBefore` is in the billions.
    if (range.InRange(feed.Line(line))) inRange.push_back(static_cast<int>(i + 1));
  }
  // InRange has to count a line whether or not it is in range. InRangeCount must grow only with
  // accepted lines and start from zero for the file, also when the same object has already been
  // through another one.
  EXPECT_EQ(range.LineCount, linesBefore + static_cast<std::int64_t>(marks.size()));
  EXPECT_EQ(range.InRangeCount, static_cast<int>(inRange.size()));
  return inRange;
}

// One row of the decision table: Setup changes a new range whose letter triggers are already in
// place, Lines is in the notation of Marks, and Expected lists line numbers from 1.
struct TRangeCase {
  const char* Name;
  std::function<void(TRangeProc&)> Setup;
  const char* Lines;
  std::vector<int> Expected;
};

void Blocks(TRangeProc& r) {
  r.RNGuseTa = 1;
  r.RNGtaFrom = 1;
  r.RNGuseTc = 1;
}

const TRangeCase RangeCases[] = {
    {"blocks, several",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGmulti = 1; },
     "- - A - C - A - C -",
     {3, 4, 7, 8}},
    {"blocks, one only", [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1; }, "- - A - C - A - C -", {3, 4}},
    {"blocks, closing line in range, next block right after",
     [](TRangeProc& r) { Blocks(r), r.RNGtcInRange = 1, r.RNGmulti = 1; },
     "A - C A - C -",
     {2, 3, 5, 6}},
    {"a line with C and A closes; A is not tried on it",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGmulti = 1; },
     "A - AC - A C",
     {1, 2, 5}},
    {"window with the opening line",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaFrom = 1, r.RNGtrgLines = 3, r.RNGtaInRange = 1; },
     "- - - A - - - A - -",
     {4, 5, 6}},
    {"window after the opening line",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaFrom = 1, r.RNGtrgLines = 3; },
     "- - - A - - - A - -",
     {5, 6, 7}},
    {"window is not used with To Trigger",
     [](TRangeProc& r) { Blocks(r), r.RNGtrgLines = 2, r.RNGtaInRange = 1; },
     "- A - - - - - C -",
     {2, 3, 4, 5, 6, 7}},
    {"B mode 0, B also on the A line",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 0; },
     "- AB - - B -",
     {5, 6}},
    {"B mode 1, B also on the A line",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 1; },
     "- AB - - B -",
     {2, 3, 4, 5, 6}},
    {"B mode 2, B also on the A line",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 2; },
     "- AB - - B -",
     {2, 3, 4, 5, 6}},
    {"B mode 0, B later only",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 0; },
     "- A - - B -",
     {5, 6}},
    {"B mode 1, B later only",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 1; },
     "- A - - B -",
     {5, 6}},
    {"B mode 2, B later only: A must fire again",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1, r.RNGtbMode = 2; },
     "- A - - B - AB -",
     {7, 8}},
    {"awaiting B at the end of the file",
     [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaInRange = 1, r.RNGuseTb = 1; },
     "- A - A",
     {}},
    {"D mode 0, D also on the C line",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGtcInRange = 1, r.RNGuseTd = 1, r.RNGtdMode = 0; },
     "A - CD - D -",
     {1, 2, 3, 4, 5}},
    {"D mode 1, D also on the C line",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGtcInRange = 1, r.RNGuseTd = 1, r.RNGtdMode = 1; },
     "A - CD - D -",
     {1, 2, 3}},
    {"D mode 2, D later only: C must fire again",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGtcInRange = 1, r.RNGuseTd = 1, r.RNGtdMode = 2; },
     "A - C - D CD -",
     {1, 2, 3, 4, 5, 6}},
    {"awaiting D at the end of the file, opening line in range",
     [](TRangeProc& r) { Blocks(r), r.RNGtaInRange = 1, r.RNGuseTd = 1; },
     "- A - C - -",
     {2, 3, 4, 5, 6}},
    {"awaiting D at the end of the file, opening line out",
     [](TRangeProc& r) { Blocks(r), r.RNGuseTd = 1; },
     "- A - C - -",
     {3, 4, 5, 6}},
    {"A only on the last line, opening line out", [](TRangeProc& r) { Blocks(r); }, "- - - A", {}},
    {"A sought from line 3 on",
     [](TRangeProc& r) { Blocks(r), r.RNGtaFrom = 3, r.RNGtaInRange = 1; },
     "A - - A - C",
     {4, 5}},
    {"A sought from beyond the last line",
     [](TRangeProc& r) { Blocks(r), r.RNGtaFrom = 9, r.RNGtaInRange = 1; },
     "A - A - C",
     {}},
    {"line numbers 5 to 8",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 5, r.RNGuseTo = 1, r.RNGtoLine = 8; },
     "- - - - - - - - - -",
     {5, 6, 7, 8}},
    {"line numbers from 5 to the end",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 5, r.RNGtoLine = 8; },
     "- - - - - - - - - -",
     {5, 6, 7, 8, 9, 10}},
    {"line numbers, one-line range",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 2, r.RNGuseTo = 1, r.RNGtoLine = 2; },
     "- - - -",
     {2}},
    {"line numbers, To below From runs to the end",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 4, r.RNGuseTo = 1, r.RNGtoLine = 2; },
     "- - - - - -",
     {4, 5, 6}},
    {"line numbers from 0", [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 0; }, "- - -", {}},
    {"line numbers from beyond the last line", [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 4; }, "- - -", {}},
    {"line numbers, To Trigger closing on the from-line",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 5, r.RNGuseTc = 1, r.RNGtcInRange = 1; },
     "- - - - C - C -",
     {5}},
    {"line numbers, To Trigger closing later, the from-line does not come back",
     [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 2, r.RNGuseTc = 1, r.RNGmulti = 1; },
     "C - - C - C -",
     {2, 3}},
    {"nothing set: no line in range", [](TRangeProc&) {}, "A - C", {}},
    {"full range over everything else",
     [](TRangeProc& r) { r.RNGfull = 1, r.RNGlines = 1, r.RNGfromLine = 2, Blocks(r); },
     "- A C",
     {1, 2, 3}},
};

TEST(Rangeproc, Decisions) {
  for (const TRangeCase& c : RangeCases) {
    SCOPED_TRACE(c.Name);
    // A new object for each case, since settings and block state left by one case would change the
    // next.
    TRangeProc range;
    UseLetterTriggers(range);
    c.Setup(range);
    EXPECT_EQ(LinesInRange(range, Marks(c.Lines)), c.Expected);
  }
}

// A trigger with both tests off never fires, wherever it stands.
TEST(Rangeproc, SilentTriggers) {
  struct TCase {
    const char* Name;
    int Silent;
    std::function<void(TRangeProc&)> Setup;
    std::vector<int> Expected;
  };
  const TCase cases[] = {
      {"A", TriggerA, [](TRangeProc& r) { Blocks(r); }, {}},
      {"B", TriggerB, [](TRangeProc& r) { Blocks(r), r.RNGuseTb = 1, r.RNGtbMode = 1; }, {}},
      {"C", TriggerC, [](TRangeProc& r) { Blocks(r); }, {2, 3, 4}},
      {"D", TriggerD, [](TRangeProc& r) { Blocks(r), r.RNGuseTd = 1, r.RNGtdMode = 1; }, {2, 3, 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRangeProc range;
    UseLetterTriggers(range);
    c.Setup(range);
    // UseLetterTriggers turns on the pattern test only, so clearing this one flag leaves the
    // trigger with no test at all.
    range.Triggers[c.Silent].TRGusePattern = 0;
    EXPECT_EQ(LinesInRange(range, Marks("ABCD ABCD ABCD ABCD")), c.Expected);
  }
}

TEST(Rangeproc, AwaitedTriggerIsStillAwaitedAtTheEnd) {
  TRangeProc range;
  UseLetterTriggers(range);
  range.RNGuseTa = range.RNGuseTb = 1;
  LinesInRange(range, Marks("A - -"));
  EXPECT_TRUE(range.WaitingForB);
  EXPECT_FALSE(range.InBlock);
}

// Trigger A alone, with its line in range: the line is in range exactly when A fires.
TEST(Rangeproc, TriggerTest) {
  struct TCase {
    TTriggerSettings Trigger;
    const char* Line;
    bool Fires;
  };
  // The values are, in order: pattern test on, pattern, pattern mode, length test on, length,
  // length mode.
  const TTriggerSettings same{1, u"abc", PatternSame, 0, 0, 0};
  // No pattern test, and a length equal to 0: fires on a line that holds nothing but its line end,
  // or nothing whatever.
  const TTriggerSettings empty{0, u"", 0, 1, 0, LengthEqual};
  // The line end, CR LF or LF, is taken off before testing, and both tests must hold when both are
  // on. An empty pattern fires on any line in the end mode, only on an empty line in the same
  // mode, and not at all for start or contain. Longer and shorter are strict: with length 3,
  // "abcd" is longer and "abc" is not. A lone CR counts towards the length, so "ab" CR has length
  // 3.
  const TCase cases[] = {
      {same, "abc\r\n", true},
      {same, "abc\n", true},
      {same, "abc", true},
      {same, "abcd\r\n", false},
      {same, "Abc\r\n", false},
      {same, "abc \r\n", false},
      {empty, "\r\n", true},
      {empty, "\n", true},
      {empty, "", true},
      {empty, "a\n", false},
      {{1, u"", PatternSame, 0, 0, 0}, "\r\n", true},
      {{1, u"", PatternSame, 0, 0, 0}, "a\r\n", false},
      {{1, u"", PatternStart, 0, 0, 0}, "a\r\n", false},
      {{1, u"", PatternContain, 0, 0, 0}, "a\r\n", false},
      {{1, u"", PatternEnd, 0, 0, 0}, "a\r\n", true},
      {{1, u"", PatternEnd, 0, 0, 0}, "\n", true},
      {{1, u"xabc", PatternEnd, 0, 0, 0}, "abc\r\n", false},
      {{1, u"bc", PatternEnd, 0, 0, 0}, "abc\r\n", true},
      {{1, u"ab", PatternStart, 1, 3, LengthLonger}, "abcd\n", true},
      {{1, u"ab", PatternStart, 1, 3, LengthLonger}, "abc\n", false},
      {{1, u"ab", PatternStart, 1, 3, LengthLonger}, "xabcd\n", false},
      {{1, u"ab", PatternStart, 1, 3, LengthShorter}, "ab\r\n", true},
      {{1, u"zz", 9, 0, 0, 0}, "abc\n", true},  // an unknown mode sets no condition
      {{0, u"", 0, 1, 99, 5}, "abc\n", true},
      // A CR that does not end the line is an ordinary character of the text.
      {{1, u"cd", PatternEnd, 0, 0, 0}, "ab\rcd\n", true},
      {{0, u"", 0, 1, 5, LengthEqual}, "ab\rcd\n", true},
      {{1, u"ab", PatternSame, 0, 0, 0}, "ab\r", false},
      {{0, u"", 0, 1, 3, LengthEqual}, "ab\r", true},
      {{1, u"ab", PatternSame, 0, 0, 0}, "ab\r\n", true},
  };
  for (const TCase& c : cases) {
    // PrintToString escapes CR and LF, so a failure message shows which line end the case had.
    SCOPED_TRACE(testing::PrintToString(std::string(c.Line)));
    TRangeProc range;
    range.RNGuseTa = range.RNGtaInRange = 1;
    range.Triggers[TriggerA] = c.Trigger;
    TLineFeed feed;
    range.StartFile();
    EXPECT_EQ(range.InRange(feed.Line(c.Line)), c.Fires);
  }
}

// Files of more lines than 32 bits count: the counts go on, a line-number range does not
// open again where a 32-bit count would come round to its from-line, and a window after
// a trigger ends where it should.
TEST(Rangeproc, CountsLinesPastThirtyTwoBits) {
  // The first number fed is LinesBefore + 1. After 2147483646 lines the four are 2^31 - 1 to 2^31
  // + 2, so a signed 32-bit count would overflow on the second. After 4294967294 the third is 2^32
  // + 1, which cut to 32 bits is 1, the from-line of that case; a wrapped count would wrongly open
  // the range there.
  const struct {
    const char* Name;
    std::function<void(TRangeProc&)> Setup;
    std::int64_t LinesBefore;
    const char* Lines;
    std::vector<int> Expected;
  } cases[] = {
      {"full range across 2^31", [](TRangeProc& r) { r.RNGfull = 1; }, 2147483646, "- - - -", {1, 2, 3, 4}},
      {"line numbers from 1, across 2^32",
       [](TRangeProc& r) { r.RNGlines = 1, r.RNGfromLine = 1; },
       4294967294,
       "- - - -",
       {}},
      {"window of two lines across 2^31",
       [](TRangeProc& r) { r.RNGuseTa = 1, r.RNGtaFrom = 1, r.RNGtrgLines = 2, r.RNGtaInRange = 1; },
       2147483646,
       "A - - -",
       {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRangeProc range;
    UseLetterTriggers(range);
    c.Setup(range);
    EXPECT_EQ(LinesInRange(range, Marks(c.Lines), c.LinesBefore), c.Expected);
  }
  TRangeProc range;
  TLineFeed feed;
  range.StartFile();
  range.LineCount = range.InRangeCount = 2147483647;
  // PassInRange adds to both counts without a line being fed. Starting from 2^31 - 1, adding 2
  // must give 2147483649 in each, past what a signed 32-bit field can hold.
  range.PassInRange(2);
  EXPECT_EQ(range.LineCount, 2147483649);
  EXPECT_EQ(range.InRangeCount, 2147483649);
}

TEST(Rangeproc, EveryFileStartsAfresh) {
  TRangeProc range;
  UseLetterTriggers(range);
  Blocks(range);
  range.RNGtaInRange = 1;
  EXPECT_EQ(LinesInRange(range, Marks("A - C A -")), (std::vector<int>{1, 2}));
  EXPECT_TRUE(range.BlockDone);
  EXPECT_EQ(LinesInRange(range, Marks("- A -")), (std::vector<int>{2, 3}));
  EXPECT_TRUE(range.InBlock);
  EXPECT_EQ(LinesInRange(range, Marks("A -")), (std::vector<int>{1, 2}));
}

TEST(Rangeproc, LoadReadsTheRangeAndItsTriggers) {
  TRulesDatabase db;
  // The updates have no WHERE, so they reach every row. The trigger values are worked out from
  // TRGID to make the rows differ: key 3 gets the pattern "z2é", mode 2 and length 30. A trigger
  // read from the wrong row is thus noticed, and the "é" checks that text beyond ASCII arrives
  // intact.
  db.Exec("UPDATE ranges SET RNGfull = 0, RNGlines = 1, RNGuseTo = 1, RNGfromLine = 3, RNGtoLine = 9, RNGuseTa = 1, "
          "RNGtaFrom = 2, RNGtaInRange = 1, RNGuseTb = 1, RNGtbMode = 2, RNGtrgLines = 4, RNGuseTc = 1, "
          "RNGtcInRange = 1, RNGuseTd = 1, RNGtdMode = 1, RNGmulti = 1;"
          "UPDATE triggers SET TRGusePattern = 1, TRGpattern = 'z' || (TRGID - 1) || 'é', TRGpatternMode = TRGID - 1, "
          "TRGuseLength = 1, TRGlength = TRGID * 10, TRGlengthMode = 1");
  TRangeProc range;
  test::ExpectLoaded(db, range);
  // The order here must match the expected list below, value for value. The braces refuse
  // narrowing, so this stops compiling if a setting's type becomes wider than 32 bits.
  const std::int32_t settings[] = {range.RNGfull,      range.RNGlines,  range.RNGuseTo,    range.RNGfromLine,
                                   range.RNGtoLine,    range.RNGuseTa,  range.RNGtaFrom,   range.RNGtaInRange,
                                   range.RNGuseTb,     range.RNGtbMode, range.RNGtrgLines, range.RNGuseTc,
                                   range.RNGtcInRange, range.RNGuseTd,  range.RNGtdMode,   range.RNGmulti};
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(settings), std::end(settings)),
            (std::vector<std::int32_t>{0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 4, 1, 1, 1, 1, 1}));
  // Each trigger is the row the range refers to for it (their keys are 1 to 4).
  for (int index = TriggerA; index <= TriggerD; ++index) {
    const TTriggerSettings& t = range.Triggers[index];
    EXPECT_EQ(t.TRGusePattern, 1);
    std::u16string expected = u"z";
    // The digit is the index itself, because the row for index 0 has key 1 and its pattern was
    // built from TRGID - 1.
    expected += static_cast<char16_t>(u'0' + index);
    expected += u"é";
    EXPECT_EQ(t.TRGpattern, expected);
    EXPECT_EQ(t.TRGpatternMode, index);
    EXPECT_EQ(t.TRGuseLength, 1);
    EXPECT_EQ(t.TRGlength, (index + 1) * 10);
    EXPECT_EQ(t.TRGlengthMode, 1);
  }
}

TEST(Rangeproc, LoadStopsOnAMissingRow) {
  // Each entry is the SQL that damages the database and the message loading must then give.
  // Entries need a whole database each: the second looks up a ranges row that the first deletes. A
  // missing row is reported by range or trigger and profile, the profile being blank when its
  // table is emptied. A value that is no number, or 2147483648, one above the signed 32-bit
  // maximum, is an error and not cut down. Adding 4294967296 to a key leaves its low 32 bits
  // unchanged, so a cut key would quietly find the right row.
  test::ExpectLoadFailures({
      {"DELETE FROM ranges", "Error: Range parameters are empty. Profile: Web pages"},
      {"DELETE FROM triggers WHERE TRGID = (SELECT RNGtaID FROM ranges)",
       "Error: Trigger A parameters are empty. Profile: Web pages"},
      {"DELETE FROM triggers WHERE TRGID = (SELECT RNGtbID FROM ranges)",
       "Error: Trigger B parameters are empty. Profile: Web pages"},
      {"DELETE FROM triggers WHERE TRGID = (SELECT RNGtcID FROM ranges)",
       "Error: Trigger C parameters are empty. Profile: Web pages"},
      {"DELETE FROM triggers WHERE TRGID = (SELECT RNGtdID FROM ranges)",
       "Error: Trigger D parameters are empty. Profile: Web pages"},
      {"DELETE FROM profiletypes; DELETE FROM ranges", "Error: Range parameters are empty. Profile: "},
      {"DROP TABLE triggers", "DBX error occured."},
      {"UPDATE ranges SET RNGtoLine = 'x'", "RTL error occured."},
      {"UPDATE ranges SET RNGfromLine = 2147483648", "RTL error occured."},
      {"UPDATE ranges SET RNGtaID = RNGtaID + 4294967296", "RTL error occured."},
  });
}

}  // namespace
}  // namespace qln
