#include "engine/rules/Textmatch.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Linerules.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

constexpr auto npos = std::u16string_view::npos;

TEST(Textmatch, FindFirstCases) {
  struct TCase {
    std::u16string_view Text, Pattern;
    std::size_t Expected;
  };
  const TCase cases[] = {
      {u"abcdcd", u"cd", 2},      // the first of two
      {u"abcdef", u"ab", 0},      // at the start
      {u"abcdef", u"ef", 4},      // at the very end
      {u"abcdef", u"abcdef", 0},  // the whole text
      {u"abc", u"abcd", npos},    // longer than the text
      {u"abc", u"", npos},        // an empty pattern never occurs
      {u"", u"a", npos},
      {u"abcabd", u"abd", 3},  // a first-unit hit that fails further on
      {u"ABC", u"abc", npos},  // exact case
      {u"\u6100a", u"a", 1},   // U+6100 holds the byte of "a" the other way round
      {u"\u6161\u0061", u"a", 1},
      {u"a\u0100b\u0100", u"\u0100b", 1},   // a first unit with a zero byte
      {u"x\U0001F600y", u"\U0001F600", 1},  // a surrogate pair
      {u"\u0061\u6100\u0062", u"\u6100b", 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FindFirst(c.Text, c.Pattern), c.Expected) << std::string(c.Text.begin(), c.Text.end());
}

// Texts over an alphabet whose code units share bytes, so every byte-level shortcut is tried.
TEST(Textmatch, FindFirstAgreesWithPlainSearch) {
  const char16_t alphabet[] = {u'a', u'b', 0x6100, 0x6161, 0x0100, 0x0001, 0x0000};
  std::mt19937 random(7);
  auto make = [&](std::size_t maxLength) {
    std::u16string s(random() % (maxLength + 1), u' ');
    for (char16_t& c : s) c = alphabet[random() % std::size(alphabet)];
    return s;
  };
  // Short texts, and texts long enough for the steps of 32 and 64 bytes and what follows
  // them; patterns of up to 40 bytes.
  const struct { std::size_t Text, Pattern; } sizes[] = {{12, 3}, {200, 3}, {200, 20}};
  for (const auto& size : sizes) {
    for (int round = 0; round < 20000; ++round) {
      const std::u16string text = make(size.Text), pattern = make(size.Pattern);
      const std::size_t expected = pattern.empty() ? npos : std::u16string_view(text).find(pattern);
      ASSERT_EQ(FindFirst(text, pattern), expected) << "round " << round << " of texts up to " << size.Text;
    }
  }
}

// Each vector way of the search finds the first occurrence at a multiple of the unit, as a
// plain search does: in haystacks over a few bytes, so that the rare bytes stand in many
// places, long enough for the steps of 32 and 64 places and what is left after them, with
// needles of up to 40 bytes (past the inline compare) and at every offset of a step.
TEST(Textmatch, EveryWayOfTheSearchFindsWhatAPlainSearchFinds) {
  std::mt19937 random(11);
  const auto make = [&](std::size_t maxSize) {
    std::string made(random() % (maxSize + 1), 'a');
    for (char& c : made) c = "ab\n\0"[random() % 4];
    return made;
  };
  const auto plain = [](std::string_view haystack, std::string_view needle, std::size_t unit) {
    for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
      if (at % unit == 0) return at;
    return std::string_view::npos;
  };
  const std::vector<TVectorWay> ways = test::VectorWays();
  for (const auto& [textSize, needleSize] : {std::pair{12, 3}, {300, 3}, {300, 8}, {300, 40}}) {
    for (int round = 0; round < 5000; ++round) {
      const std::string haystack = make(static_cast<std::size_t>(textSize));
      std::string needle = make(static_cast<std::size_t>(needleSize));
      // Now and then a needle that is there, ending anywhere up to the haystack's end.
      if (round % 3 == 0 && needle.size() <= haystack.size()) {
        const std::size_t at = random() % (haystack.size() - needle.size() + 1);
        needle = haystack.substr(at, needle.size());
      }
      const TNeedle coded(needle, CodingUtf8);
      for (const std::size_t unit : {1, 2}) {
        const std::size_t expected = needle.empty() ? npos : plain(haystack, needle, unit);
        for (const TVectorWay way : ways)
          ASSERT_EQ(FindBytes(haystack, coded, unit, way), expected)
              << "way " << static_cast<int>(way) << " unit " << unit << " round " << round << " of haystacks up to "
              << textSize << ": " << testing::PrintToString(needle) << " in " << testing::PrintToString(haystack);
      }
    }
  }
}

// A search keys on the two bytes of the pattern least common in text of its coding: never
// on the lead bytes that most Cyrillic or Chinese characters share in UTF-8, nor on the
// byte that every Cyrillic character has in UTF-16, nor on a common letter beside a rare one.
TEST(Textmatch, NeedleKeysOnTheRarestBytes) {
  struct TCase {
    std::u16string_view Pattern;
    int Coding;
    std::string_view Common;  // bytes that neither key may be
  };
  const TCase cases[] = {
      {u"мир", CodingUtf8, "\xD0\xD1"},
      {u"Привет, мир", CodingUtf8, "\xD0\xD1 "},
      {u"数据库", CodingUtf8, "\xE4\xE5\xE6\xE7\xE8\xE9"},
      {u"ファイル", CodingUtf8, "\xE3"},
      {u"мир", CodingUtf16LE, std::string_view("\x04\x00", 2)},
      {u"für", CodingAnsi, "r"},
      {u"Grüße", CodingUtf8, "re\xC3"},
      {u"the end", CodingUtf8, " te"},
  };
  for (const TCase& c : cases) {
    std::string bytes;
    EncodeText(c.Coding, c.Pattern, bytes);
    const TNeedle needle(bytes, c.Coding);
    EXPECT_NE(needle.Rare, needle.Other);
    EXPECT_EQ(c.Common.find(bytes[needle.Rare]), std::string_view::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(c.Common.find(bytes[needle.Other]), std::string_view::npos) << testing::PrintToString(bytes);
  }
}

TEST(Textmatch, PatternModes) {
  struct TCase {
    std::u16string_view Text, Pattern;
    int Mode;
    bool Expected;
  };
  const TCase cases[] = {
      {u"abc", u"abc", PatternSame, true},
      {u"abc ", u"abc", PatternSame, false},
      {u"Abc", u"abc", PatternSame, false},
      {u"", u"", PatternSame, true},
      {u"a", u"", PatternSame, false},
      {u"abc", u"ab", PatternStart, true},
      {u"xab", u"ab", PatternStart, false},
      {u"abc", u"", PatternStart, false},
      {u"xabx", u"ab", PatternContain, true},
      {u"abc", u"", PatternContain, false},
      {u"xyz", u"yz", PatternEnd, true},
      {u"yz", u"xyz", PatternEnd, false},
      {u"abc", u"", PatternEnd, true},
      {u"", u"", PatternEnd, true},
      {u"abc", u"abc", 4, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PatternHolds(c.Text, c.Pattern, c.Mode), c.Expected)
        << std::string(c.Text.begin(), c.Text.end()) << " mode " << c.Mode;
  EXPECT_TRUE(IsPatternMode(PatternSame));
  EXPECT_TRUE(IsPatternMode(PatternEnd));
  EXPECT_FALSE(IsPatternMode(-1));
  EXPECT_FALSE(IsPatternMode(4));
}

// A test on a line's bytes answers as the same test on its decoded text, in every coding:
// malformed UTF-8, U+FFFD and lone surrogates in patterns, characters the ANSI code page
// lacks and bytes matching across the halves of UTF-16 code units included.
TEST(Textmatch, TestsOnBytesAgreeWithTheDecodedText) {
  test::TRandomText random(5);
  for (int coding : test::EveryCoding) {
    TCodedPattern coded;
    for (int round = 0; round < 4000; ++round) {
      const std::string bytes = random.Line(coding);
      const std::u16string pattern = random.Pattern();
      coded.Forget();  // a new pattern, as at the start of a file
      SCOPED_TRACE(testing::Message() << "coding " << coding << " line " << testing::PrintToString(bytes) << " pattern "
                                      << testing::PrintToString(Utf16ToUtf8(pattern)));
      std::u16string whole, buffer;
      test::DecodeInFull(coding, bytes, whole);
      const std::u16string_view text = std::u16string_view(whole).substr(0, TextLengthOf(whole));
      for (int mode = PatternSame; mode <= PatternEnd + 1; ++mode)
        ASSERT_EQ(PatternHolds(TLine(bytes, coding, buffer), pattern, mode, coded), PatternHolds(text, pattern, mode))
            << "mode " << mode;
      ASSERT_EQ(FindFirst(TLine(bytes, coding, buffer), pattern, coded), FindFirst(text, pattern));
    }
  }
}

// A search prepared for one pattern is made again for another, in the same coding too:
// the tests that share one answer for the pattern they give, never for the one before.
TEST(Textmatch, APreparedSearchFollowsItsPattern) {
  TCodedPattern coded;
  std::u16string buffer;
  const std::string bytes = "a bar\r\n";
  for (const int coding : {CodingUtf8, CodingAnsi}) {
    SCOPED_TRACE(coding);
    EXPECT_FALSE(PatternHolds(TLine(bytes, coding, buffer), u"foo", PatternContain, coded));
    EXPECT_TRUE(PatternHolds(TLine(bytes, coding, buffer), u"bar", PatternContain, coded));
    EXPECT_EQ(FindFirst(TLine(bytes, coding, buffer), u"ar", coded), 3u);
    EXPECT_TRUE(PatternHolds(TLine(bytes, coding, buffer), u"a b", PatternStart, coded));
    EXPECT_FALSE(PatternHolds(TLine(bytes, coding, buffer), u"a bar\r", PatternSame, coded));
  }
}

TEST(Textmatch, LengthModes) {
  EXPECT_TRUE(LengthHolds(0, LengthEqual, 0));
  EXPECT_FALSE(LengthHolds(1, LengthEqual, 0));
  EXPECT_TRUE(LengthHolds(2, LengthShorter, 3));
  EXPECT_FALSE(LengthHolds(3, LengthShorter, 3));
  EXPECT_TRUE(LengthHolds(4, LengthLonger, 3));
  EXPECT_FALSE(LengthHolds(3, LengthLonger, 3));
  EXPECT_TRUE(LengthHolds(0, LengthLonger, -1));  // a negative number compares as signed
  EXPECT_FALSE(LengthHolds(0, LengthShorter, -1));
  EXPECT_FALSE(LengthHolds(0, 3, 0));
  EXPECT_FALSE(IsLengthMode(3));
  EXPECT_TRUE(IsLengthMode(LengthLonger));
}

}  // namespace
}  // namespace qln
