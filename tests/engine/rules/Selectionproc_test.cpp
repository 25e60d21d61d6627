/*
 * Checks how a selection decides which lines of a file it takes, how it counts them, and how its
 * settings come out of the rules database. The decisions are table-driven: a case switches on
 * tests in a fresh TSelectionProc, and a TLineFeed then turns raw bytes into the lines handed to
 * IsSelected. StartFile has to come before the lines of a file, since it sets SelectedCount back
 * to zero. The last two tests go through TRulesDatabase instead, altering its rows with SQL and
 * comparing either the loaded fields or the logged error.
 */
#include "engine/rules/Selectionprocunit.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/rules/Textmatch.h"
#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::TLineFeed;
using test::TRulesDatabase;

// One row of the decision table. The lines are raw bytes with their terminators, because whether a
// CR or LF counts as text is part of what is tested.
struct TSelectionCase {
  const char* Name;
  // Receives a default-constructed selection and sets just the fields the case is about, so the
  // rows also rely on the defaults: all tests off, patterns empty, length 0.
  std::function<void(TSelectionProc&)> Setup;
  std::vector<std::string> Selected;
  std::vector<std::string> NotSelected;
};

// Enabled tests must all hold together: with start "ab" and end "yz", "abc" fails the end and
// "x-ab-yz" fails the start. Two settings override that rule, all lines and same as, and each has
// a row where another enabled test would have decided otherwise.
const TSelectionCase SelectionCases[] = {
    {"start and end",
     [](TSelectionProc& s) { s.SELuseStart = s.SELuseEnd = 1, s.SELstartPtrn = u"ab", s.SELendPtrn = u"yz"; },
     {"ab-xyz\r\n", "ab-xyz"},
     {"abc\r\n", "x-ab-yz\r\n"}},
    {"length below 3, whatever the terminator",
     [](TSelectionProc& s) { s.SELuseLength = 1, s.SELlength = 3, s.SELlengthMode = LengthShorter; },
     {"\r\n", "\n", "", "a\r\n", "ab\n", "ab"},
     {"abc\r\n", "abc"}},
    {"length equal to 0: empty lines only",
     [](TSelectionProc& s) { s.SELuseLength = 1, s.SELlength = 0, s.SELlengthMode = LengthEqual; },
     {"\r\n", "\n", ""},
     {" \r\n", "a"}},
    {"length above 2",
     [](TSelectionProc& s) { s.SELuseLength = 1, s.SELlength = 2, s.SELlengthMode = LengthLonger; },
     {"abc\r\n"},
     {"ab\r\n"}},
    {"an unknown length mode selects nothing",
     [](TSelectionProc& s) { s.SELuseLength = 1, s.SELlength = 2, s.SELlengthMode = 3; },
     {},
     {"\r\n", "abc\r\n"}},
    {"start with an empty pattern alone: every line",
     [](TSelectionProc& s) { s.SELuseStart = 1; },
     {"\r\n", "abc\n", "x"},
     {}},
    {"contain with an empty pattern adds no condition",
     [](TSelectionProc& s) { s.SELuseContain = 1, s.SELuseEnd = 1, s.SELendPtrn = u"c"; },
     {"abc\r\n"},
     {"abd\r\n"}},
    {"contain",
     [](TSelectionProc& s) { s.SELuseContain = 1, s.SELcontainPtrn = u"b"; },
     {"abc\n", "b"},
     {"ac\n", "B\n"}},
    {"start found only further in",
     [](TSelectionProc& s) { s.SELuseStart = 1, s.SELstartPtrn = u"ab"; },
     {"abx\n"},
     {"xab\n"}},
    {"end pattern longer than the text",
     [](TSelectionProc& s) { s.SELuseEnd = 1, s.SELendPtrn = u"xabc"; },
     {"xabc\r\n"},
     {"abc\r\n"}},
    {"an end pattern stored while its box is off",
     [](TSelectionProc& s) { s.SELuseStart = 1, s.SELstartPtrn = u"a", s.SELendPtrn = u"zz"; },
     {"abc\r\n"},
     {"bc\r\n"}},
    {"nothing on: no line", [](TSelectionProc& s) { s.SELsamePtrn = u"abc"; }, {}, {"abc\r\n", "\r\n"}},
    {"all lines over everything else",
     [](TSelectionProc& s) { s.SELallLines = s.SELuseSame = s.SELuseStart = 1, s.SELstartPtrn = u"x"; },
     {"abc\r\n", "\n"},
     {}},
    {"same as, whatever the terminator",
     [](TSelectionProc& s) { s.SELuseSame = 1, s.SELsamePtrn = u"abc"; },
     {"abc\r\n", "abc\n", "abc"},
     {"abc \r\n", "ABC\r\n", "xabc\n"}},
    {"same as over the other tests",
     [](TSelectionProc& s) {
       // "abc" is taken although it neither starts with "x" nor has the default length 0, while
       // "xyz" passes the start test and is still refused.
       s.SELuseSame = s.SELuseStart = s.SELuseLength = 1, s.SELsamePtrn = u"abc", s.SELstartPtrn = u"x";
     },
     {"abc\r\n"},
     {"xyz\r\n"}},
    {"same as an empty pattern: empty lines only", [](TSelectionProc& s) { s.SELuseSame = 1; }, {"\r\n", ""}, {" \n"}},
    // A CR that does not end the line is an ordinary character of the text.
    {"a CR inside the line belongs to the text",
     [](TSelectionProc& s) { s.SELuseEnd = s.SELuseLength = 1, s.SELendPtrn = u"cd", s.SELlength = 5; },
     {"ab\rcd\n", "ab\rcd\r\n"},
     {"ab\rc\n"}},
    {"a CR that ends a last line without LF belongs to the text",
     [](TSelectionProc& s) { s.SELuseSame = 1, s.SELsamePtrn = u"ab\r"; },
     {"ab\r"},
     {"ab", "ab\r\n"}},
};

TEST(Selectionproc, Decisions) {
  for (const TSelectionCase& c : SelectionCases) {
    SCOPED_TRACE(c.Name);
    // A new selection for each case keeps flags, patterns and counts from leaking into the next
    // one.
    TSelectionProc selection;
    c.Setup(selection);
    TLineFeed feed;
    // Called after Setup, so the patterns are in place before the file begins.
    selection.StartFile();
    for (const std::string& line : c.Selected)
      EXPECT_TRUE(selection.IsSelected(feed.Line(line))) << testing::PrintToString(line);
    for (const std::string& line : c.NotSelected)
      EXPECT_FALSE(selection.IsSelected(feed.Line(line))) << testing::PrintToString(line);
    // Both lists went through the same selection, so this also shows that refused lines add
    // nothing to the count.
    EXPECT_EQ(selection.SelectedCount, static_cast<int>(c.Selected.size()));
  }
}

TEST(Selectionproc, EveryFileCountsAfresh) {
  TSelectionProc selection;
  selection.SELallLines = 1;
  // Two feeds stand for two files read in turn by one selection.
  TLineFeed first, second;
  selection.StartFile();
  // The result is ignored here; the call matters for its effect on SelectedCount.
  selection.IsSelected(first.Line("a\n"));
  selection.IsSelected(first.Line("b\n"));
  EXPECT_EQ(selection.SelectedCount, 2);
  selection.StartFile();
  EXPECT_EQ(selection.SelectedCount, 0);
  selection.IsSelected(second.Line("c\n"));
  EXPECT_EQ(selection.SelectedCount, 1);
  // A file of more lines than 32 bits count.
  selection.SelectedCount = 2147483647;
  selection.IsSelected(second.Line("d\n"));
  // The counter was set to the largest signed 32-bit value, so one more line overflows any
  // narrower type; setting it directly spares feeding two billion lines.
  EXPECT_EQ(selection.SelectedCount, 2147483648);
}

TEST(Selectionproc, LoadReadsTheSelection) {
  TRulesDatabase db;
  // Each switch gets a different number from 2 to 6, so a field filled from the wrong column shows
  // up, as does a value reduced to 0 or 1. The "ä" checks that text beyond ASCII arrives intact as
  // UTF-16.
  db.Exec("UPDATE selections SET SELallLines = 0, SELuseSame = 2, SELsamePtrn = 'sä', SELuseStart = 3, "
          "SELstartPtrn = 'st', SELuseContain = 4, SELcontainPtrn = 'co', SELuseEnd = 5, SELendPtrn = 'en', "
          "SELuseLength = 6, SELlength = 70, SELlengthMode = 1");
  TSelectionProc selection;
  test::ExpectLoaded(db, selection);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::int32_t>{selection.SELallLines, selection.SELuseSame, selection.SELuseStart,
                                       selection.SELuseContain, selection.SELuseEnd, selection.SELuseLength,
                                       selection.SELlength, selection.SELlengthMode}),
            (std::vector<std::int32_t>{0, 2, 3, 4, 5, 6, 70, 1}));
  EXPECT_EQ((std::vector<std::u16string>{selection.SELsamePtrn, selection.SELstartPtrn, selection.SELcontainPtrn,
                                         selection.SELendPtrn}),
            (std::vector<std::u16string>{u"sä", u"st", u"co", u"en"}));
}

TEST(Selectionproc, LoadStopsWithoutItsRow) {
  // A missing row and a missing table are logged differently. The lengths "1x", which is no
  // number, and 4294967296, which is 2^32 and would wrap to 0 in 32 bits, must both fail the load.
  test::ExpectLoadFailures({
      {"DELETE FROM selections", "Error: Selection parameters are empty. Profile: Web pages"},
      {"DROP TABLE selections", "DBX error occured."},
      {"UPDATE selections SET SELlength = '1x'", "RTL error occured."},
      {"UPDATE selections SET SELlength = '4294967296'", "RTL error occured."},
  });
}

}  // namespace
}  // namespace qln
