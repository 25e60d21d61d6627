/*
 * Checks the conversions between byte strings and UTF-16 text, with tables of hand-written cases
 * and one run on random input. Table rows go through a converter and are compared with the
 * expected text or bytes; the UTF-8 and UTF-16 decoding rows that lose nothing are also converted
 * back. Decoders report a loss through their return value, and the functions that judge or measure
 * UTF-8 without decoding are held to what DecodeUtf8 yields. Many output strings already hold one
 * character, so a converter that overwrites instead of appending fails.
 */
#include "platform/Codepage.h"

#include <random>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace qln {
namespace {

// Decoders append: every case starts from this text already in `out`.
const std::u16string Before = u"<";

// One row for a decoder: Lossless is the value it must return, Text what it must append,
// replacement characters included. Bytes made from a plain literal would end at its first zero
// byte.
struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  std::u16string Text;
  bool Lossless;
};

// Coming back unchanged is possible only if no two of the 256 bytes decode to the same character.
TEST(Codepage, EveryAnsiByteRoundTrips) {
  std::string all;
  // The counter is an int because an 8-bit one would never reach 256.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string text;
  EXPECT_TRUE(DecodeAnsi(all, text));
  ASSERT_EQ(text.size(), 256u);
  std::string back;
  EncodeAnsi(text, back);
  EXPECT_EQ(back, all);
}

TEST(Codepage, AnsiBytesAndCharacters) {
  // The five unassigned bytes decode to the control character of the same number (0x81 to U+0081)
  // and count as lossless; a replacement character would break the round trip above.
  const std::vector<TDecodeCase> cases = {
      {"euro sign", "\x80", u"\u20AC", true},
      {"unassigned bytes stand for C1 controls", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", true},
      {"last of the 0x80 row", "\x9F", u"\u0178", true},
      {"Latin-1 part", "\xA0\xE9\xFF", u"\u00A0\u00E9\u00FF", true},
      {"ASCII longer than a block, then high bytes", "0123456789abcdef\x93x\x94", u"0123456789abcdef\u201Cx\u201D",
       true},
  };
  for (const TDecodeCase& c : cases) {
    std::u16string text = Before;
    EXPECT_EQ(DecodeAnsi(c.Bytes, text), c.Lossless) << c.Name;
    EXPECT_EQ(text, Before + c.Text) << c.Name;
  }
}

TEST(Codepage, Utf8Decoding) {
  // A cut-off sequence gives one U+FFFD for the bytes that were valid so far: E2 82 before "A"
  // gives one. Bytes that cannot begin or continue a character give one each: 80 may not follow
  // F0, so F0 80 80 AF gives four. The literal before "A" is split because a hex escape would take
  // the A as a further digit.
  const std::vector<TDecodeCase> cases = {
      {"empty", "", u"", true},
      {"ASCII", "plain text\r\n", u"plain text\r\n", true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600", true},
      {"edges of the ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       u"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true},
      {"a real replacement character", "\xEF\xBF\xBD", u"\uFFFD", true},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz", false},
      {"two continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD", false},
      {"truncated by an ASCII byte",
       "\xE2\x82"
       "A",
       u"\uFFFDA", false},
      {"truncated at the end", "ab\xF0\x9F\x98", u"ab\uFFFD", false},
      {"truncated by another lead byte", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9", false},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", false},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"bytes F5 to FF", "\xF5\xF8\xFC\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"mixed maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd", false},
      {"bad byte after a long ASCII run", "0123456789abcdef\xFFxyz", u"0123456789abcdef\uFFFDxyz", false},
  };
  for (const TDecodeCase& c : cases) {
    std::u16string text = Before;
    EXPECT_EQ(DecodeUtf8(c.Bytes, text), c.Lossless) << c.Name;
    EXPECT_EQ(text, Before + c.Text) << c.Name;
    // Without decoding: the same verdict, and the same number of code units.
    EXPECT_EQ(IsWellFormedUtf8(c.Bytes), c.Lossless) << c.Name;
    // A malformed row cannot come back: its U+FFFD would be encoded as EF BF BD, not as the bytes
    // it replaced.
    if (!c.Lossless) continue;
    EXPECT_EQ(Utf16Length(c.Bytes), c.Text.size()) << c.Name;
    std::string back;
    EncodeUtf8(c.Text, back);
    EXPECT_EQ(back, c.Bytes) << c.Name;
  }
}

// Byte strings built from pieces that are well formed or not, ASCII runs long and short
// included, so that every shortcut of the checks and counts without decoding is tried.
TEST(Codepage, Utf8ChecksAgreeWithDecoding) {
  // Pieces can join into something valid: E2 82 followed by 80 is the well-formed U+2080. The
  // expected verdict therefore comes from DecodeUtf8 on the whole string, not from the pieces
  // chosen.
  const std::string pieces[] = {"a",
                                "0123456789abcdefghij",
                                "\r\n",
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",
                                "\xEF\xBF\xBD",
                                "\x80",
                                "\xE2\x82",
                                "\xF0\x9F",
                                "\xC0\xAF",
                                "\xED\xA0\x80",
                                "\xF4\x90\x80\x80",
                                "\xFF"};
  // The fixed seed repeats the same strings on every run, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Zero to seven pieces, so the empty string is tried as well.
    for (int n = static_cast<int>(random() % 8); n > 0; --n) bytes += pieces[random() % std::size(pieces)];
    std::u16string text;
    const bool lossless = DecodeUtf8(bytes, text);
    ASSERT_EQ(IsWellFormedUtf8(bytes), lossless) << testing::PrintToString(bytes);
    // Malformed or not, the bytes split where the first units code units end decode to
    // those units and to the rest, each on its own; nowhere inside a surrogate pair.
    for (std::size_t units = 0; units <= text.size() + 1; ++units) {
      const std::size_t end = Utf8UnitsEnd(bytes, units);
      // For F0 9F 98 80, two code units, a count of 1 falls inside the pair and must give npos,
      // while 0 and 2 give the offsets 0 and 4.
      const bool splitsPair = units > 0 && units < text.size() && IsHighSurrogate(text[units - 1]);
      ASSERT_EQ(end == std::string_view::npos, splitsPair) << testing::PrintToString(bytes) << " units " << units;
      // With npos as the end, the second substr below would throw.
      if (splitsPair) continue;
      // The loop goes one past the length; there the whole text is kept and the rest must decode
      // to nothing.
      const std::size_t kept = std::min(units, text.size());
      ASSERT_EQ(Utf8ToUtf16(std::string_view(bytes).substr(0, end)), text.substr(0, kept))
          << testing::PrintToString(bytes) << " units " << units;
      ASSERT_EQ(Utf8ToUtf16(std::string_view(bytes).substr(end)), text.substr(kept))
          << testing::PrintToString(bytes) << " units " << units;
    }
    // The prefix lengths below are measured by encoding again, which gives the original byte count
    // only for well-formed input.
    if (!lossless) continue;
    ASSERT_EQ(Utf16Length(bytes), text.size());
    // Where the first units code units end: where their encoding ends, or nowhere when
    // that would split a surrogate pair.
    for (std::size_t units = 0; units <= text.size() + 1; ++units) {
      // Stays npos for a count past the end too, where Utf8UnitsEnd above gives an end instead.
      // For C3 A9 E2 82 AC the counts 0 to 3 expect 0, 2, 5 and npos.
      std::size_t expected = std::string_view::npos;
      const bool splitsPair =
          units > 0 && units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF;
      if (units <= text.size() && !splitsPair) {
        std::string prefix;
        EncodeUtf8(std::u16string_view(text).substr(0, units), prefix);
        expected = prefix.size();
      }
      ASSERT_EQ(Utf8Offset(bytes, units), expected) << testing::PrintToString(bytes) << " units " << units;
    }
  }
}

TEST(Codepage, EncodingReplacesWhatTheCodingCannotHold) {
  struct TCase {
    int Coding;
    std::u16string Text;
    std::string Bytes;
  };
  // ANSI puts "?" and UTF-8 puts EF BF BD for each character that cannot be held. Surrogates must
  // be paired before that is decided: D83D DE00 is one character of four UTF-8 bytes, the same
  // kind of units in the wrong order are two replacements.
  const std::vector<TCase> cases = {
      {CodingAnsi, u"\u20AC\u2122\u0152", "\x80\x99\x8C"},
      {CodingAnsi, u"\u0080", "?"},          // a C1 control that the code page puts elsewhere
      {CodingAnsi, u"\u0100\u4E2D", "??"},   // outside the code page
      {CodingAnsi, u"a\U0001F600b", "a?b"},  // a surrogate pair is one character
      {CodingAnsi,
       u"\xD800"
       u"a\xDC00",
       "?a?"},  // lone surrogates
      {CodingAnsi, u"0123456789\u00E9\u0394", "0123456789\xE9?"},
      {CodingUtf8, u"a\xD800z", "a\xEF\xBF\xBDz"},
      {CodingUtf8, u"\xDC00", "\xEF\xBF\xBD"},
      {CodingUtf8, u"end\xDBFF", "end\xEF\xBF\xBD"},
      {CodingUtf8, u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
      {CodingUtf8, u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
  };
  for (const TCase& c : cases) {
    std::string out = "<";
    EncodeText(c.Coding, c.Text, out);
    EXPECT_EQ(out, "<" + c.Bytes) << c.Coding;
  }
}

TEST(Codepage, Utf16BothByteOrders) {
  struct TCase {
    const char* Name;
    std::string Little;
    std::string Big;
    std::u16string Text;
  };
  // The lengths are given explicitly because the strings contain zero bytes. 0A 04 is U+040A in
  // little-endian order, though its first byte alone looks like a line feed.
  const std::vector<TCase> cases = {
      {"ASCII with CR LF", std::string("a\0\r\0\n\0", 6), std::string("\0a\0\r\0\n", 6), u"a\r\n"},
      {"a code unit holding 0x0A", std::string("\x0A\x04", 2), std::string("\x04\x0A", 2), u"\u040A"},
      {"supplementary character", std::string("\x3D\xD8\x00\xDE", 4), std::string("\xD8\x3D\xDE\x00", 4),
       u"\U0001F600"},
      {"lone surrogate kept as it is", std::string("\x00\xD8", 2), std::string("\xD8\x00", 2), u"\xD800"},
  };
  for (const TCase& c : cases) {
    for (bool big : {false, true}) {
      const std::string& bytes = big ? c.Big : c.Little;
      std::u16string text = Before;
      EXPECT_TRUE(DecodeUtf16(bytes, big, text)) << c.Name << big;
      EXPECT_EQ(text, Before + c.Text) << c.Name << big;
      // The one byte already there makes the code units start at an odd offset, so the encoder may
      // not count on alignment.
      std::string back = "<";
      EncodeUtf16(c.Text, big, back);
      EXPECT_EQ(back, "<" + bytes) << c.Name << big;
    }
  }
}

TEST(Codepage, Utf16DropsAnOddTrailingByte) {
  for (bool big : {false, true}) {
    std::u16string text;
    // The bytes are 00 61 00: the first two make U+0061 in big-endian order and U+6100 in
    // little-endian, and the third has no partner, hence the false.
    EXPECT_FALSE(DecodeUtf16(std::string("\0a\0", 3), big, text));
    EXPECT_EQ(text, big ? u"a" : u"\u6100");
  }
}

TEST(Codepage, CodingSelectsTheConversion) {
  const std::u16string text = u"\u00E9\u20AC";
  // The same two characters take different bytes under each coding, so a coding sent to the wrong
  // converter shows up.
  const std::vector<std::pair<int, std::string>> cases = {
      {CodingAnsi, "\xE9\x80"},
      {CodingUtf8, "\xC3\xA9\xE2\x82\xAC"},
      {CodingUtf16LE, std::string("\xE9\x00\xAC\x20", 4)},
      {CodingUtf16BE, std::string("\x00\xE9\x20\xAC", 4)},
  };
  for (const auto& [coding, bytes] : cases) {
    std::string encoded;
    EncodeText(coding, text, encoded);
    EXPECT_EQ(encoded, bytes) << coding;
    std::u16string decoded;
    EXPECT_TRUE(DecodeText(coding, bytes, decoded)) << coding;
    EXPECT_TRUE(IsLosslessText(coding, bytes)) << coding;
    EXPECT_EQ(decoded, text) << coding;
  }
}

// A coding outside 0 to 3 reads as ANSI and writes as UTF-8, so no line of it reads back
// as it was, not even one of ASCII.
TEST(Codepage, AnUnknownCodingReadsAsAnsiWritesAsUtf8) {
  // One value below the valid range, the first above it and one further up.
  for (const int coding : {-1, 4, 7}) {
    std::u16string decoded;
    EXPECT_FALSE(DecodeText(coding, "\xE9t\xE9", decoded)) << coding;
    EXPECT_EQ(decoded, u"\u00E9t\u00E9") << coding;
    EXPECT_FALSE(IsLosslessText(coding, "ascii")) << coding;
    std::string encoded;
    // Completes the trip of one line: the three bytes read as ANSI come out as five, since each E9
    // becomes C3 A9.
    EncodeText(coding, decoded, encoded);
    EXPECT_EQ(encoded, "\xC3\xA9t\xC3\xA9") << coding;
  }
}

}  // namespace
}  // namespace qln
