/*
 * Tables of settings, texts and expected spans drive a pattern matcher, and the parameterised
 * tests repeat them for its just-in-time compiled and its interpreted regex way. Small builders
 * make a setting, a fresh matcher compiles it, and searches, mode tests and replacements are then
 * asked of that matcher in UTF-16 and in most tests in UTF-8 as well. Spans are written in UTF-16
 * code units, so what a UTF-8 search finds is converted before it is compared. The order of calls
 * matters: a setting is compiled first, a replacement is set after that, and compiling again
 * discards both.
 */
#include "engine/rules/Patternmatch.h"

#include <string>
#include <vector>

#include "engine/rules/Textmatch.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"

namespace qln {

// GoogleTest finds this through argument-dependent lookup when a comparison of two errors fails.
// It therefore stands in the named namespace: inside the unnamed one below, that lookup would pass
// it by.
void PrintTo(const TPatternError& error, std::ostream* out) {
  *out << '"' << error.Message << "\" at " << error.Offset;
}

namespace {

// pcre2.h is the matcher's own: its codes as the tests expect them.
constexpr int MatchLimitExceeded = -47;

// Flags that are not named keep their defaults, so this is the setting with nothing switched on.
// The text is copied into it, so the view need not outlive the call.
TPatternSetting Literal(std::u16string_view text) { return {.Text = std::u16string(text)}; }
TPatternSetting Regex(std::u16string_view text) { return {.Text = std::u16string(text), .Regex = true}; }
// Takes the setting by value and hands back the changed copy, which lets the builders nest:
// WholeWord(IgnoreCase(Literal(u"ÉTÉ"))) has both flags set and no regex.
TPatternSetting IgnoreCase(TPatternSetting s) {
  s.IgnoreCase = true;
  return s;
}
TPatternSetting WholeWord(TPatternSetting s) {
  s.WholeWord = true;
  return s;
}

// Names every flag that is set, because many cases share a pattern text and differ in their flags
// alone.
std::string Shown(const TPatternSetting& s) {
  return Utf16ToUtf8(s.Text) + (s.Regex ? " regex" : "") + (s.IgnoreCase ? " ignore-case" : "") +
         (s.WholeWord ? " whole-word" : "");
}

// A span of a UTF-8 text in the code units of its UTF-16 text.
TSpan InUnits(std::string_view utf8, TSpan bytes) {
  // The text before the match and the match itself are measured separately. In "a\U0001F600b" the
  // emoji is the byte span {1, 4} and becomes {1, 2}; the "b" after it goes from {5, 1} to {3, 1}.
  // Both ends of the span have to lie between characters, or substr would cut one in two.
  return {.At = Utf16Length(utf8.substr(0, bytes.At)), .Length = Utf16Length(utf8.substr(bytes.At, bytes.Length))};
}

// Every case runs on both regex ways and on both widths; the UTF-8 width must give the
// same matches as the UTF-16 one.
class PatternmatchWays : public testing::TestWithParam<TRegexWay> {
 protected:
  // A refused setting is reported but the matcher is returned all the same, as GoogleTest's ASSERT
  // macros cannot be used in a function that returns a value. Such a matcher matches nothing, so
  // the checks that expect a match fail after it.
  TPatternMatcher Compiled(const TPatternSetting& setting) {
    TPatternMatcher m(GetParam());
    const auto error = m.Compile(setting);
    EXPECT_FALSE(error) << Shown(setting) << ": " << (error ? error->Message : "");
    return m;
  }
  // Starts from an empty vector, so the spans returned come from this search alone. A search that
  // fails is reported here, which keeps it from passing for a text without matches.
  static std::vector<TSpan> Every16(TPatternMatcher& m, std::u16string_view text) {
    std::vector<TSpan> spans;
    EXPECT_FALSE(m.FindEvery(text, spans));
    return spans;
  }
  // Takes the UTF-16 text of the table and encodes it here, so that one list of expected spans
  // serves both widths. A lone surrogate has no UTF-8 form; the test of those calls Every16 alone.
  static std::vector<TSpan> Every8(TPatternMatcher& m, std::u16string_view text) {
    const std::string utf8 = Utf16ToUtf8(text);
    std::vector<TSpan> spans;
    EXPECT_FALSE(m.FindEvery(utf8, spans));
    for (TSpan& span : spans) span = InUnits(utf8, span);
    return spans;
  }
};

// The lambda makes the test names end in Jit or Interpreter instead of 0 or 1. A further way added
// to the values needs a name of its own here: it would otherwise be called Interpreter too, and
// GoogleTest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Ways, PatternmatchWays, testing::Values(TRegexWay::Jit, TRegexWay::Interpreter),
                         [](const auto& way) { return way.param == TRegexWay::Jit ? "Jit" : "Interpreter"; });

// Checks the full list of matches in both widths, then that Find agrees with the head of that
// list. The order of the expected spans counts, since the vectors are compared element by element.
TEST_P(PatternmatchWays, EveryMatch) {
  struct TCase {
    TPatternSetting Setting;
    std::u16string_view Text;
    std::vector<TSpan> Expected;  // in UTF-16 code units
  };
  // After an empty match the same place is tried again for a longer one before the search moves
  // on. So a*? in "aab" gives {0, 0} and then {0, 1}, the same pair at 1, and lastly the empty
  // matches at 2 and 3. Whole word looks at both sides of each end: "-x" is found in "a-x" because
  // the hyphen is no word character, while "caf" is not found in "café", where its end lies
  // between two letters.
  const TCase cases[] = {
      // Literal, as the rules always searched: exact, never overlapping.
      {Literal(u"cd"), u"abcdcd", {{2, 2}, {4, 2}}},
      {Literal(u"aa"), u"aaaaa", {{0, 2}, {2, 2}}},
      {Literal(u"ab"), u"AB", {}},
      {Literal(u""), u"abc", {}},
      {Literal(u"a.c"), u"abc a.c", {{4, 3}}},
      {Literal(u"\U0001F600"), u"x\U0001F600y\U0001F600", {{1, 2}, {4, 2}}},
      // Zero-length matches as Perl's s///g finds them.
      {Regex(u"x*"), u"abc", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {Regex(u"b*"), u"abc", {{0, 0}, {1, 1}, {2, 0}, {3, 0}}},
      {Regex(u"a*?"), u"aab", {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
      {Regex(u""), u"", {{0, 0}}},
      {Regex(u"x*"), u"\U0001F600\U0001F600", {{0, 0}, {2, 0}, {4, 0}}},  // never inside a pair
      {Regex(u"^"), u"abc", {{0, 0}}},
      {Regex(u"$"), u"abc", {{3, 0}}},
      {Regex(u"\\b"), u"ab cd", {{0, 0}, {2, 0}, {3, 0}, {5, 0}}},
      // Characters, not code units.
      {Regex(u"."), u"a\U0001F600b", {{0, 1}, {1, 2}, {3, 1}}},
      {Regex(u"[^a]"), u"a\U0001F600", {{1, 2}}},
      {Regex(u"\\w+"), u"Grüße, мир_1 ２", {{0, 5}, {7, 5}, {13, 1}}},
      {Regex(u"\\d"), u"4٤", {{0, 1}, {1, 1}}},
      {Regex(u"a|ab"), u"ab", {{0, 1}}},
      {Regex(u"(?<=a)b"), u"abcb", {{1, 1}}},
      // Ignore case: Unicode simple case folding, no more.
      {IgnoreCase(Literal(u"é")), u"Été été", {{0, 1}, {2, 1}, {4, 1}, {6, 1}}},
      {IgnoreCase(Literal(u"МИР")), u"мир, Мир", {{0, 3}, {5, 3}}},
      {IgnoreCase(Literal(u"k")), u"K\u212Ak", {{0, 1}, {1, 1}, {2, 1}}},
      {IgnoreCase(Literal(u"\U00010400")), u"\U00010428", {{0, 2}}},
      {IgnoreCase(Literal(u"ß")), u"SS ẞ", {{3, 1}}},
      {IgnoreCase(Literal(u"a.c")), u"A.C ABC", {{0, 3}}},  // still literal
      {IgnoreCase(Regex(u"[a-c]+")), u"xAbCx", {{1, 3}}},
      // Whole word: no match begins or ends between two word characters.
      {WholeWord(Literal(u"2007")), u"2007 20070 x2007 (2007) 2007-08", {{0, 4}, {18, 4}, {24, 4}}},
      {WholeWord(Literal(u"-x")), u"a-x a-xy", {{1, 2}}},
      {WholeWord(Literal(u"x.")), u"x.y ax.", {{0, 2}}},
      {WholeWord(Literal(u"caf")), u"café caf_ caf", {{10, 3}}},
      {WholeWord(Literal(u"мир")), u"мир миру мир.", {{0, 3}, {9, 3}}},
      {WholeWord(Literal(u"a")), u"a_a a", {{4, 1}}},
      {WholeWord(IgnoreCase(Literal(u"ÉTÉ"))), u"été étés Été", {{0, 3}, {9, 3}}},
      {WholeWord(Regex(u"ab|abc")), u"abc", {{0, 3}}},  // backtracks to a longer match
      {WholeWord(Regex(u"x*")), u"ab c", {{0, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {WholeWord(Regex(u"\\d+")), u"12 3a 45", {{0, 2}, {6, 2}}},
      {WholeWord(Literal(u"\U00010428")), u"\U00010428\U00010428 \U00010428", {{5, 2}}},  // Deseret letters
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Setting) + " in " + Utf16ToUtf8(c.Text));
    TPatternMatcher m = Compiled(c.Setting);
    EXPECT_EQ(Every16(m, c.Text), c.Expected);
    EXPECT_EQ(Every8(m, c.Text), c.Expected);
    // The first match, and a search from further on, are the first of those.
    const TMatchResult first = m.Find(c.Text);
    EXPECT_EQ(first.Found, !c.Expected.empty());
    if (first.Found) {
      EXPECT_EQ(first.Span, c.Expected.front());
    }
    // The second match can be reached by a search from its own start only if it begins further on
    // than the first. For a*? both begin at 0, and a search from there would give {0, 0} again.
    if (c.Expected.size() > 1 && c.Expected[1].At > c.Expected[0].At) {
      const TMatchResult next = m.Find(c.Text, c.Expected[1].At);
      EXPECT_TRUE(next.Found && next.Span == c.Expected[1]);
    }
  }
}

// Asks all four modes of each setting, in both widths. A mode is a question about any possible
// match, not about the one Find would return first.
TEST_P(PatternmatchWays, PatternModes) {
  struct TCase {
    TPatternSetting Setting;
    std::u16string_view Text;
    bool Same, Start, Contain, End;
  };
  // An empty literal and an empty expression differ: on "abc" the literal holds for the end alone,
  // while the expression matches with zero length and so holds for start, contain and end.
  // Likewise a|ab on "ab" holds for the end although its first match stops at 1, as the other
  // alternative reaches 2.
  const TCase cases[] = {
      // The literal tests as they always were, an empty pattern included.
      {Literal(u"abc"), u"abc", true, true, true, true},
      {Literal(u"ab"), u"xabx", false, false, true, false},
      {Literal(u""), u"", true, false, false, true},
      {Literal(u""), u"abc", false, false, false, true},
      {IgnoreCase(Literal(u"")), u"abc", false, false, false, true},
      {WholeWord(Literal(u"")), u"", true, false, false, true},
      {IgnoreCase(Literal(u"ABC")), u"abc", true, true, true, true},
      {WholeWord(Literal(u"ab")), u"ab abc", false, true, true, false},
      {WholeWord(Literal(u"bc")), u"abc bc", false, false, true, true},
      // ^ and $ where each mode puts the match.
      {Regex(u"^a"), u"abc", false, true, true, false},
      {Regex(u"^b"), u"abc", false, false, false, false},
      {Regex(u"c$"), u"abc", false, false, true, true},
      {Regex(u"b$"), u"abc", false, false, false, false},
      {Regex(u"^abc$"), u"abc", true, true, true, true},
      {Regex(u"^$"), u"", true, true, true, true},
      {Regex(u"^$"), u"a", false, false, false, false},
      {Regex(u"$"), u"a", false, false, true, true},
      {Regex(u"^"), u"a", false, true, true, false},
      {Regex(u""), u"abc", false, true, true, true},
      {Regex(u"x*"), u"abc", false, true, true, true},
      // "same" is the whole text, not the first match that begins there.
      {Regex(u"a|ab"), u"ab", true, true, true, true},
      {Regex(u"b|ab"), u"ab", true, true, true, true},
      {Regex(u"a+"), u"aab", false, true, true, false},
      {Regex(u"\\w+"), u"été", true, true, true, true},
      {IgnoreCase(Regex(u"ÉTÉ")), u"été", true, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Setting) + " on " + Utf16ToUtf8(c.Text));
    TPatternMatcher m = Compiled(c.Setting);
    const std::string utf8 = Utf16ToUtf8(c.Text);
    // Indexed by the mode constants below, so the four answers must stand in the order of their
    // values, 0 to 3.
    const bool expected[] = {c.Same, c.Start, c.Contain, c.End};
    for (const int mode : {PatternSame, PatternStart, PatternContain, PatternEnd}) {
      EXPECT_EQ(m.Holds(c.Text, mode).Found, expected[mode]) << "mode " << mode;
      EXPECT_EQ(m.Holds(utf8, mode).Found, expected[mode]) << "mode " << mode << " on UTF-8";
    }
    // A number past the last mode is answered with no match, even for texts on which all four
    // modes hold.
    EXPECT_FALSE(m.Holds(c.Text, PatternEnd + 1).Found);
  }
}

// A search from a place further on still sees the text before it.
TEST_P(PatternmatchWays, SearchFromAPlace) {
  struct TCase {
    TPatternSetting Setting;
    std::u16string_view Text;
    std::size_t From;
    std::optional<TSpan> Expected;
  };
  // The place limits where a match may begin, not what the pattern can look at: (?<=a)b from 1
  // sees the "a" at 0, and ^ stays tied to the start of the text, so ^b finds nothing. A place
  // equal to the text's length is still valid and gives x* its empty match at 2; one past that
  // gives none.
  const TCase cases[] = {
      {WholeWord(Literal(u"bc")), u"abc bc", 1, TSpan{4, 2}},  // "bc" at 1 begins inside "abc"
      {Regex(u"(?<=a)b"), u"ab", 1, TSpan{1, 1}},
      {Regex(u"^b"), u"ab", 1, std::nullopt},
      {Regex(u"\\bb"), u"ab b", 1, TSpan{3, 1}},
      {Literal(u"cd"), u"cdcd", 1, TSpan{2, 2}},
      {Regex(u"x*"), u"ab", 2, TSpan{2, 0}},
      {Regex(u"x*"), u"ab", 3, std::nullopt},  // past the end
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Setting) + " in " + Utf16ToUtf8(c.Text) + " from " + std::to_string(c.From));
    TPatternMatcher m = Compiled(c.Setting);
    // One From serves both widths because these texts are ASCII, where a byte offset equals a code
    // unit offset. A case with other characters would need its place converted for the UTF-8
    // search.
    for (const TMatchResult& found : {m.Find(c.Text, c.From), m.Find(Utf16ToUtf8(c.Text), c.From)}) {
      EXPECT_EQ(found.Found, c.Expected.has_value());
      if (found.Found) {
        EXPECT_EQ(found.Span, *c.Expected);
      }
    }
  }
}

// Without any setting the matcher answers exactly as the rules' own tests do.
TEST_P(PatternmatchWays, APlainPatternIsTheOldSearch) {
  const std::u16string_view texts[] = {u"",
                                       u"abcdcd",
                                       u"x\U0001F600y",
                                       u"a\xD800"
                                       u"b",
                                       u"\u6100a",
                                       u"cd"};
  // A lone surrogate is among the patterns: as a plain pattern it has to compile and be found unit
  // by unit, just as FindFirst finds it. Expressions treat such a unit differently, as the next
  // test shows.
  const std::u16string_view patterns[] = {u"", u"cd", u"\U0001F600", u"\xD800", u"a", u"abcdcd", u"\xD800"};
  for (const std::u16string_view pattern : patterns) {
    // One matcher goes through all the texts, so an answer that depended on the text before would
    // show up here.
    TPatternMatcher m = Compiled(Literal(pattern));
    for (const std::u16string_view text : texts) {
      const std::size_t at = FindFirst(text, pattern);
      const TMatchResult found = m.Find(text);
      EXPECT_EQ(found.Found, at != std::u16string_view::npos);
      if (found.Found) {
        EXPECT_EQ(found.Span, (TSpan{at, pattern.size()}));
      }
      for (const int mode : {PatternSame, PatternStart, PatternContain, PatternEnd})
        EXPECT_EQ(m.Holds(text, mode).Found, PatternHolds(text, pattern, mode));
    }
  }
}

// A lone surrogate in UTF-16 text is part of no match of an expression, and stops none.
TEST_P(PatternmatchWays, ALoneSurrogateIsPartOfNoMatch) {
  TPatternMatcher m = Compiled(Regex(u"."));
  // The literal is broken after the surrogate because a hex escape takes every hex digit that
  // follows, and "b" is one. The units are a, D800, b, DC00, which puts the two matches at 0 and
  // 2.
  EXPECT_EQ(Every16(m, u"a\xD800"
                       u"b\xDC00"),
            (std::vector<TSpan>{{0, 1}, {2, 1}}));
  TPatternMatcher word = Compiled(IgnoreCase(Literal(u"AB")));
  // Ignoring case brings a literal under the same rule: the stray unit at 2 is stepped over and
  // the second "ab" is found at 3.
  EXPECT_EQ(Every16(word, u"ab\xDFFF"
                          u"ab"),
            (std::vector<TSpan>{{0, 2}, {3, 2}}));
}

TEST_P(PatternmatchWays, Replacements) {
  struct TCase {
    TPatternSetting Setting;
    std::u16string_view Replacement, Text;
    bool Every;
    std::u16string_view Expected;  // empty: nothing matched
    std::size_t Count;
  };
  // Two cases traced: with (x)?y and ${1:+X:-} on "xy y" the first match has group 1 and gives
  // "X", the second lacks it and gives "-", hence "X -". With b* on "abc" the matches are {0, 0},
  // {1, 1}, {2, 0} and {3, 0}; each becomes "-" and the unmatched "a" and "c" are kept, hence
  // "-a--c-".
  const TCase cases[] = {
      {Regex(u"([a-z]+)@([a-z]+)\\.com"), u"$2 at $1", u"ann@example.com, bob@test.com", true,
       u"example at ann, test at bob", 2},
      {Regex(u"([a-z]+)@([a-z]+)\\.com"), u"$2 at $1", u"ann@example.com, bob@test.com", false,
       u"example at ann, bob@test.com", 1},
      {Regex(u"(?<user>\\w+)@"), u"${user} at ", u"ann@x", true, u"ann at x", 1},
      {Regex(u"\\d+"), u"<$0>", u"a1b22", true, u"a<1>b<22>", 2},
      {Regex(u"\\d+"), u"$$", u"a1", true, u"a$", 1},
      {Regex(u"\\d+"), u"${0}0", u"7", true, u"70", 1},
      {Regex(u"(a)|b"), u"[$1]", u"ab", true, u"[a][]", 2},  // a group that took no part
      {Regex(u"(\\w)(\\w*)"), u"\\u$1\\L$2", u"hELLO wORLD", true, u"Hello World", 2},
      {Regex(u"(x)?y"), u"${1:+X:-}", u"xy y", true, u"X -", 2},
      {Regex(u"x*"), u"-", u"abc", true, u"-a-b-c-", 4},
      {Regex(u"b*"), u"-", u"abc", true, u"-a--c-", 4},
      {Regex(u"(\\w)"), u"$1\U0001F600", u"\U0001F600a", true, u"\U0001F600a\U0001F600", 1},
      {Regex(u"a"), u"plain & {text}", u"a", true, u"plain & {text}", 1},
      {Regex(u"z"), u"$0", u"abc", true, u"", 0},
      // Without a regular expression the replacement is text.
      {Literal(u"b"), u"$0\\1", u"abcb", true, u"a$0\\1c$0\\1", 2},
      {IgnoreCase(Literal(u"B")), u"$1", u"abcb", false, u"a$1cb", 1},
      {WholeWord(Literal(u"foo")), u"bar", u"foo food foo", true, u"bar food bar", 2},
      {Literal(u"a"), u"", u"banana", true, u"bnn", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Setting) + " by " + Utf16ToUtf8(c.Replacement) + " in " + Utf16ToUtf8(c.Text));
    TPatternMatcher m = Compiled(c.Setting);
    // Has to follow the compile, since group references are checked against the compiled
    // expression: $2 is refused when there is one group.
    ASSERT_FALSE(m.SetReplacement(c.Replacement));
    // The prefix shows that Replace appends to what the string already holds.
    std::u16string out = u"kept:";
    const TReplaceResult result = m.Replace(c.Text, c.Every, out);
    EXPECT_FALSE(result.Failure);
    EXPECT_EQ(result.Count, c.Count);
    // With no match nothing is appended, not even the unchanged text, so a caller has to look at
    // Count and use the original line when it is 0.
    EXPECT_EQ(out, c.Count ? u"kept:" + std::u16string(c.Expected) : u"kept:");
    std::string out8 = "kept:";
    const TReplaceResult result8 = m.Replace(Utf16ToUtf8(c.Text), c.Every, out8);
    EXPECT_EQ(result8.Count, c.Count);
    EXPECT_EQ(out8, Utf16ToUtf8(out));
  }
}

TEST_P(PatternmatchWays, RefusedExpressionsAndReplacements) {
  struct TCase {
    TPatternSetting Setting;
    std::u16string_view Replacement;  // tried when the setting compiles
    TPatternError Expected;
  };
  // Offsets count UTF-16 code units of the text as it was given. In é[z-a] the é counts as one,
  // hence 4 where UTF-8 bytes would give 5, and the group added for whole word does not shift the
  // 4 of "(abc". With (?x) the comment after # swallows that group's closing parenthesis, so the
  // error is placed at 12, the pattern's length. For a refused replacement the offset lies in the
  // replacement.
  const TCase cases[] = {
      {Regex(u"(abc"), u"", {"missing closing parenthesis", 4}},
      {WholeWord(Regex(u"(abc")), u"", {"missing closing parenthesis", 4}},
      {Regex(u"a{2,1}"), u"", {"numbers out of order in {} quantifier", 5}},
      {Regex(u"é[z-a]"), u"", {"range out of order in character class", 4}},
      {Regex(u"ab\\C"), u"", {"using \\C is disabled by the application", 4}},
      {Regex(u"*"), u"", {"quantifier does not follow a repeatable item", 0}},
      // Whole word puts the expression in a group, where these cannot stand.
      {WholeWord(Regex(u"(*UCP)a")), u"", {"(*VERB) not recognized or malformed", 5}},
      {WholeWord(Regex(u"(?x)a # note")), u"", {"missing closing parenthesis", 12}},
      {Regex(u"(a)"), u"$2", {"unknown substring", 2}},
      {Regex(u"(?<n>a)"), u"${m}", {"unknown substring", 4}},
      {Regex(u"(a)"), u"x${1", {"expected closing curly bracket in replacement string", 4}},
      {Regex(u"(a)"), u"x\\", {"bad escape sequence in replacement string", 2}},
      {Regex(u"(a)"), u"$ 5", {"invalid replacement string", 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Setting) + " by " + Utf16ToUtf8(c.Replacement));
    TPatternMatcher m(GetParam());
    // Compiles directly instead of through Compiled(), which would report the expected refusal as
    // a failure.
    std::optional<TPatternError> error = m.Compile(c.Setting);
    if (!error) {
      error = m.SetReplacement(c.Replacement);
      // A refused replacement is none: matches are removed.
      std::u16string out;
      // Relies on the expression of every replacement case matching the single "a" of "bab"; a new
      // case has to keep to that.
      EXPECT_EQ(m.Replace(u"bab", true, out).Count, 1u);
      EXPECT_EQ(out, u"bb");
    } else {
      // A refused expression matches nothing.
      EXPECT_FALSE(m.Find(u"abc").Found);
      // An empty plain pattern would hold here, so this tells a refused matcher from one left with
      // an empty literal.
      EXPECT_FALSE(m.Holds(u"", PatternEnd).Found);
    }
    // Stops the test before the error is dereferenced, should a case be accepted in full.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, c.Expected) << error->Message << " at " << error->Offset;
  }
}

// A pattern that backtracks catastrophically runs out of its limit instead of running for
// ages, whatever is asked of it, and the next line is matched as usual.
TEST_P(PatternmatchWays, CatastrophicBacktrackingFails) {
  // The nested repeats can divide 30 letters "a" in 2^29 ways, and the "b" at the end makes $ fail
  // for each of them. Without that "b" the first attempt would match at once and the limit would
  // not be reached.
  TPatternMatcher m = Compiled(Regex(u"(a+)+$"));
  const std::u16string text = std::u16string(30, u'a') + u"b";
  const std::string utf8 = Utf16ToUtf8(text);
  const TMatchResult found = m.Find(text);
  EXPECT_FALSE(found.Found);
  EXPECT_EQ(found.Failure.Code, MatchLimitExceeded);
  EXPECT_EQ(found.Failure.Message(), "match limit exceeded");
  // Find, Holds, FindEvery and Replace each have to pass the failure on, or a line that was given
  // up would look like one without a match.
  EXPECT_EQ(m.Find(utf8).Failure.Code, MatchLimitExceeded);
  EXPECT_EQ(m.Holds(text, PatternContain).Failure.Code, MatchLimitExceeded);
  std::vector<TSpan> spans;
  EXPECT_EQ(m.FindEvery(utf8, spans).Code, MatchLimitExceeded);
  ASSERT_FALSE(m.SetReplacement(u"x"));
  std::u16string out = u"kept";
  const TReplaceResult replaced = m.Replace(text, true, out);
  EXPECT_EQ(replaced.Failure.Code, MatchLimitExceeded);
  EXPECT_EQ(replaced.Count, 0u);
  // A replacement that fails leaves the output as it was, with no partial text to undo.
  EXPECT_EQ(out, u"kept");
  // The same matcher is used again: the limit applies to one search and leaves nothing behind for
  // the next.
  EXPECT_EQ(m.Find(u"aaa").Span, (TSpan{0, 3}));
}

TEST(Patternmatch, CompilesToMachineCodeWhereAsked) {
  // The third matcher is given no way. Its setting is plain text, for which no machine code is
  // expected.
  TPatternMatcher jit(TRegexWay::Jit), interpreted(TRegexWay::Interpreter), literal;
  ASSERT_FALSE(jit.Compile(Regex(u"a+")));
  ASSERT_FALSE(interpreted.Compile(Regex(u"a+")));
  ASSERT_FALSE(literal.Compile(Literal(u"a+")));
  EXPECT_FALSE(interpreted.UsesJit());
  EXPECT_FALSE(literal.UsesJit());
#if defined(__x86_64__) || defined(__aarch64__)
  // Asked on these two processors alone; elsewhere a matcher told to use Jit may report either
  // answer.
  EXPECT_TRUE(jit.UsesJit());
#endif
}

// A matcher takes one setting after another, each compiled afresh, its replacement
// forgotten.
TEST(Patternmatch, TakesAnotherSetting) {
  // One matcher passes through an accepted expression, a refused one and a literal, so whatever an
  // earlier setting left behind would show in a later answer.
  TPatternMatcher m;
  ASSERT_FALSE(m.Compile(Regex(u"(b)")));
  ASSERT_FALSE(m.SetReplacement(u"[$1]"));
  std::string out;
  EXPECT_EQ(m.Replace(std::string_view("abc"), true, out).Count, 1u);
  EXPECT_EQ(out, "a[b]c");
  ASSERT_TRUE(m.Compile(Regex(u"(")));
  // Neither the earlier (b) nor a literal reading of the refused "(" may answer; the latter would
  // be found in this text.
  EXPECT_FALSE(m.Find(std::string_view("(")).Found);
  ASSERT_FALSE(m.Compile(IgnoreCase(Literal(u"C"))));
  EXPECT_EQ(m.Setting(), IgnoreCase(Literal(u"C")));
  out.clear();
  EXPECT_EQ(m.Replace(std::string_view("abc"), true, out).Count, 1u);
  // The "c" is removed rather than put in brackets, because the replacement "[$1]" went with the
  // setting it was made for.
  EXPECT_EQ(out, "ab");
  // A move takes the compiled setting along, so the new matcher finds "c" for the pattern "C"
  // without another compile.
  TPatternMatcher moved = std::move(m);
  EXPECT_EQ(moved.Find(u"xc").Span, (TSpan{1, 1}));
}

}  // namespace
}  // namespace qln
