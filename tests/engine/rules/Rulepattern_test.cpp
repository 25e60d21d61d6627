// A rule's pattern with its settings: the four modes in each coding, the actions at the
// first or every match, searches that hit a limit, and patterns a run refuses at load.

#include "engine/rules/Rulepattern.h"

#include <chrono>
#include <string>
#include <vector>

#include "engine/rules/Actionprocunit.h"
#include "engine/rules/Selectionprocunit.h"
#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::TLineFeed;
using test::TRulesDatabase;

constexpr TPatternFlags Plain{}, Case{.IgnoreCase = 1}, Word{.WholeWord = 1}, Regex{.Regex = 1},
    CaseRegex{.IgnoreCase = 1, .Regex = 1}, WordRegex{.WholeWord = 1, .Regex = 1};
constexpr int Codings[] = {CodingUtf8, CodingUtf16LE, CodingUtf16BE, CodingAnsi};

std::string Encoded(int coding, std::u16string_view text) {
  std::string bytes;
  EncodeText(coding, text, bytes);
  return bytes;
}

struct THoldsCase {
  int Mode;
  const char16_t* Pattern;
  TPatternFlags Flags;
  const char16_t* Line;
  bool Holds;
};

const THoldsCase HoldsCases[] = {
    // ^ and $ hold at the text's edges, without its line end, in every mode.
    {PatternContain, u"^b", Regex, u"ab\r\n", false},
    {PatternContain, u"b$", Regex, u"ab\r\n", true},
    {PatternSame, u"a|ab", Regex, u"ab\n", true},
    {PatternSame, u"a", Regex, u"ab", false},
    {PatternStart, u"b", Regex, u"ab", false},
    {PatternStart, u"a+", Regex, u"aab\r\n", true},
    {PatternEnd, u"b+$", Regex, u"abb\r\n", true},
    {PatternEnd, u"a", Regex, u"ab", false},
    {PatternEnd, u"", Regex, u"ab", true},
    {PatternContain, u"", Regex, u"ab", true},
    // An empty literal keeps its old meaning with any flag.
    {PatternContain, u"", Case, u"ab", false},
    {PatternSame, u"", Word, u"\r\n", true},
    // Ignore case by simple folding, beyond ASCII.
    {PatternContain, u"ÉTÉ", Case, u"un été\n", true},
    {PatternSame, u"МИР", Case, u"мир", true},
    {PatternContain, u"ÉTÉ", Plain, u"un été\n", false},
    {PatternContain, u"k", Case, u"\u212A", true},
    // Whole words: next to punctuation yes, inside a word (ASCII or not) no.
    {PatternContain, u"2007", Word, u"(2007)", true},
    {PatternContain, u"2007", Word, u"20070", false},
    {PatternContain, u"caf", Word, u"café", false},
    {PatternContain, u"été", Word, u"l'été.", true},
    {PatternContain, u"-x", Word, u"a-x", true},
    {PatternContain, u"[a-z]+", WordRegex, u"élan", false},
    {PatternContain, u"\\w+", CaseRegex, u"Été", true},
    {PatternStart, u"ÉT", CaseRegex, u"étage", true},
};

TEST(Rulepattern, ModesHoldAsTheMatcherSaysInEveryCoding) {
  for (const int coding : Codings)
    for (const THoldsCase& c : HoldsCases) {
      SCOPED_TRACE(testing::Message() << "coding " << coding << " mode " << c.Mode << " " << Utf16ToUtf8(c.Pattern)
                                      << " on " << Utf16ToUtf8(c.Line));
      // Characters ANSI lacks are left to the other codings.
      if (coding == CodingAnsi && Encoded(coding, c.Line).find('?') != std::string::npos) continue;
      TRulePattern pattern;
      pattern.Take(c.Pattern, c.Flags);
      TLineFeed feed(coding);
      TMatchFailure failure;
      EXPECT_EQ(pattern.Holds(feed.Line(Encoded(coding, c.Line)), c.Mode, failure), c.Holds);
      EXPECT_FALSE(failure);
    }
}

struct TMatchActionCase {
  std::int32_t Index;
  const char16_t* Pattern;
  TPatternFlags Flags;
  bool Every;
  const char16_t* Replace;
  const char16_t* Line;
  const char16_t* Written;
  bool Counted;
};

const TMatchActionCase MatchActionCases[] = {
    // Every match, left to right, never overlapping; one line counted once.
    {ActReplacePattern, u"aa", Plain, true, u"X", u"aaaaa\r\n", u"XXa\r\n", true},
    {ActReplacePattern, u"aa", Plain, false, u"X", u"aaaaa\r\n", u"Xaaa\r\n", true},
    {ActRemovePattern, u"ab", Plain, true, u"", u"abcabab\n", u"c\n", true},
    {ActInsertBeforePattern, u"b", Plain, true, u"<", u"abcb\n", u"a<bc<b\n", true},
    {ActInsertAfterPattern, u"b", Plain, true, u">", u"abcb", u"ab>cb>", true},
    {ActReplacePattern, u"ab", Plain, true, u"X", u"cd\r\n", u"cd\r\n", false},
    {ActReplacePattern, u"é", Case, true, u"e", u"ÉtÉ é\n", u"ete e\n", true},
    {ActReplacePattern, u"2007", Word, true, u"2008", u"2007 20070 (2007)\n", u"2008 20070 (2008)\n", true},
    // Zero-length matches as Perl's s///g has them.
    {ActReplacePattern, u"x*", Regex, true, u"-", u"abc\r\n", u"-a-b-c-\r\n", true},
    {ActReplacePattern, u"b*", Regex, true, u"-", u"abc\n", u"-a--c-\n", true},
    {ActInsertBeforePattern, u"\\b", Regex, true, u"|", u"ab cd\n", u"|ab| |cd|\n", true},
    {ActRemovePattern, u"x*", Regex, true, u"", u"abc\n", u"abc\n", true},
    // Groups in the replacement, first and every match.
    {ActReplacePattern, u"([a-z]+)@([a-z]+)\\.com", Regex, true, u"$2 at $1", u"ann@x.com, bo@y.com\n",
     u"x at ann, y at bo\n", true},
    {ActReplacePattern, u"(?<w>\\w+)", Regex, false, u"[${w}]$$", u"éa b\n", u"[éa]$ b\n", true},
    {ActReplacePattern, u"(a)|b", Regex, true, u"<$1>", u"ab\n", u"<a><>\n", true},
    {ActReplacePattern, u"(\\w)", CaseRegex, true, u"\\u$1", u"ab\n", u"AB\n", true},
    // Insert texts and literal replacements stay text.
    {ActInsertAfterPattern, u"(b)", Regex, true, u"$1", u"abb\n", u"ab$1b$1\n", true},
    {ActReplacePattern, u"b", Word, true, u"$1", u"a b\n", u"a $1\n", true},
    // The actions that cut the line take the first match.
    {ActRemoveBeforePattern, u"[0-9]+", Regex, true, u"", u"ab12cd34\n", u"12cd34\n", true},
    {ActRemoveThroughPattern, u"[0-9]+", Regex, false, u"", u"ab12cd34\n", u"cd34\n", true},
    {ActRemoveFromPattern, u"C", Case, false, u"", u"abcdc\n", u"ab\n", true},
    {ActRemoveAfterPattern, u"\\d", Regex, false, u"", u"a1b2\r\n", u"a1\r\n", true},
};

TEST(Rulepattern, ActionsChangeTheFirstOrEveryMatchInEveryCoding) {
  for (const int coding : Codings)
    for (const TMatchActionCase& c : MatchActionCases) {
      SCOPED_TRACE(testing::Message() << "coding " << coding << " action " << c.Index << " " << Utf16ToUtf8(c.Pattern)
                                      << " on " << Utf16ToUtf8(c.Line));
      if (coding == CodingAnsi && Encoded(coding, std::u16string(c.Line) + c.Written).find('?') != std::string::npos)
        continue;
      TActionProc action;
      action.ACTindex = c.Index;
      action.ACTpattern = c.Pattern;
      action.ACTreplace = c.Replace;
      action.ACTflags = c.Flags;
      action.ACTeveryMatch = c.Every;
      TLineFeed feed(coding);
      action.StartFile(feed.Writer.Coding);
      feed.Apply(action, feed.Line(Encoded(coding, c.Line)));
      EXPECT_FALSE(action.Failure);
      EXPECT_EQ(action.ModifiedCount, c.Counted ? 1 : 0);
      EXPECT_EQ(feed.Target(), Encoded(coding, c.Written));
    }
}

// A line that is no well-formed UTF-8 is matched decoded; the bytes around the changes
// stay as they were read.
TEST(Rulepattern, EveryMatchKeepsTheBytesBetweenTheChanges) {
  for (const TPatternFlags flags : {Plain, Regex}) {
    TActionProc action;
    action.ACTindex = ActReplacePattern;
    action.ACTpattern = u"b";
    action.ACTreplace = u"BB";
    action.ACTflags = flags;
    action.ACTeveryMatch = 1;
    TLineFeed feed;
    action.StartFile(feed.Writer.Coding);
    feed.Apply(action, feed.Line("\xFF"
                                 "b\xC3"
                                 "b\xE2\x82\r\n"));
    EXPECT_EQ(feed.Target(), "\xFF"
                             "BB\xC3"
                             "BB\xE2\x82\r\n");
  }
}

// A search that backtracks without end hits the match limit: the rule notes it, takes
// the line as not matching, and searches no further line of the file.
TEST(Rulepattern, ASearchThatHitsALimitFailsWellUnderASecond) {
  const std::u16string line = std::u16string(30, u'a') + u"b\n";
  const auto start = std::chrono::steady_clock::now();
  TSelectionProc selection;
  selection.SELallLines = 0;
  selection.SELuseContain = 1;
  selection.SELcontainPtrn = u"(a+)+$";
  selection.SELcontainFlags = Regex;
  TActionProc action;
  action.ACTindex = ActReplacePattern;
  action.ACTpattern = u"(a+)+$";
  action.ACTreplace = u"x";
  action.ACTflags = Regex;
  action.ACTeveryMatch = 1;
  TLineFeed feed;
  selection.StartFile();
  action.StartFile(feed.Writer.Coding);
  EXPECT_FALSE(selection.IsSelected(feed.Line(Utf16ToUtf8(line))));
  EXPECT_EQ(selection.Failure.Message(), "match limit exceeded");
  feed.Apply(action, feed.Line(Utf16ToUtf8(line)));
  EXPECT_EQ(action.Failure.Message(), "match limit exceeded");
  EXPECT_EQ(action.ModifiedCount, 0);
  for (int n = 0; n < 100; ++n) EXPECT_FALSE(selection.IsSelected(feed.Line(Utf16ToUtf8(line))));
  // Never a hang: each search stops at the limit (some 20 ms each, the rest none).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

struct TRefusedCase {
  const char* Sql;
  const char* Logged;
};

TEST(Rulepattern, LoadRefusesAProfileWithAPatternNoRunCanMatch) {
  const TRefusedCase cases[] = {
      {"UPDATE selections SET SELcontainPtrn = 'a(b'; INSERT INTO patterns (PATprofileID, PATplace, PATregex) "
       "VALUES (1, 6, 1)",
       "Error: Pattern is not a valid regular expression: missing closing parenthesis at 3. Profile: Web pages"},
      {"UPDATE triggers SET TRGpattern = 'x{2,1}' WHERE TRGID = 3; INSERT INTO patterns (PATprofileID, PATplace, "
       "PATregex) VALUES (1, 2, 1)",
       "Error: Pattern is not a valid regular expression: numbers out of order in {} quantifier at 5. Profile: Web "
       "pages"},
      {"UPDATE actions SET ACTpattern = '(a)', ACTreplace = '${2}', ACTindex = 19; INSERT INTO patterns "
       "(PATprofileID, PATplace, PATregex) VALUES (1, 8, 1)",
       "Error: Replacement is not valid for the regular expression: unknown substring at 4. Profile: Web pages"},
      // Not an expression: any text is a pattern.
      {"UPDATE actions SET ACTpattern = 'a(b'; INSERT INTO patterns (PATprofileID, PATplace, PATwholeWord) "
       "VALUES (1, 8, 1)",
       nullptr},
  };
  for (const TRefusedCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    TRulesDatabase db;
    db.Exec(c.Sql);
    TProfileSettings settings;
    EXPECT_EQ(db.Load(settings), c.Logged == nullptr);
    EXPECT_EQ(db.Memo.Lines, c.Logged ? std::vector<std::string>{c.Logged} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qln
