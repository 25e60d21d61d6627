#include "engine/rules/Line.h"

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::DecodeInFull;
using test::EveryCoding;
using test::TRandomText;

// What a line tells without decoding is what its decoded characters tell.
TEST(Line, BytesAgreeWithTheDecodedLine) {
  TRandomText random(3);
  for (int coding : EveryCoding) {
    for (int round = 0; round < 3000; ++round) {
      const std::string bytes = random.Line(coding);
      SCOPED_TRACE(testing::Message() << "coding " << coding << " line " << testing::PrintToString(bytes));
      std::u16string whole, buffer;
      const bool lossless = DecodeInFull(coding, bytes, whole);
      const std::size_t textLength = TextLengthOf(whole);

      const TLine line(bytes, coding, buffer);
      EXPECT_EQ(line.Lossless(), lossless);
      EXPECT_EQ(line.TextLength(), textLength);
      // Only the length of malformed UTF-8 needs the decoder: it counts each U+FFFD it makes.
      EXPECT_EQ(line.IsDecoded(), coding == CodingUtf8 && !lossless);
      EXPECT_EQ(line.Unterminated(), !whole.empty() && textLength == whole.size());
      if (!lossless) continue;
      // The text's bytes are the encoding of the text; a position maps to the bytes that
      // encode what comes before it (clamped to the text), unless it falls inside a
      // surrogate pair of UTF-8. Asked of a line that has counted nothing yet, in rising
      // and in falling order, so that counting goes on from where it stood or starts over.
      std::string textBytes;
      EncodeText(coding, std::u16string_view(whole).substr(0, textLength), textBytes);
      EXPECT_EQ(line.TextBytes(), textBytes);
      const auto inPair = [&](std::size_t units) {
        return coding == CodingUtf8 && units > 0 && units < textLength && IsHighSurrogate(whole[units - 1]);
      };
      const auto offset = [&](std::size_t units) {
        std::string before;
        EncodeText(coding, std::u16string_view(whole).substr(0, std::min(units, textLength)), before);
        return inPair(units) ? std::string_view::npos : before.size();
      };
      for (const bool rising : {true, false}) {
        std::u16string fresh;
        const TLine counting(bytes, coding, fresh);
        for (std::size_t k = 0; k <= textLength + 2; ++k) {
          const std::size_t units = rising ? k : textLength + 2 - k;
          EXPECT_EQ(counting.TextOffset(units), offset(units)) << units;
          EXPECT_EQ(counting.TextHolds(units), units <= textLength) << units;
          if (!inPair(units) && units <= textLength) {
            EXPECT_EQ(counting.UnitsBefore(offset(units)), units);
          }
        }
        EXPECT_FALSE(counting.IsDecoded());
      }
      EXPECT_EQ(line.Whole(), whole);
      EXPECT_EQ(line.Text(), std::u16string_view(whole).substr(0, textLength));
    }
  }
}

TEST(Line, TerminatorsByCoding) {
  struct TCase {
    int Coding;
    std::string Bytes;
    std::size_t TextBytes;
  };
  const TCase cases[] = {
      {CodingUtf8, "ab\r\n", 2},
      {CodingUtf8, "ab\n", 2},
      {CodingUtf8, "ab\r", 3},  // a CR without LF is text
      {CodingUtf8, "a\rb\n", 3},
      {CodingAnsi, "\r\n", 0},
      {CodingUtf16LE, std::string("a\0\r\0\n\0", 6), 2},
      {CodingUtf16BE, std::string("\0a\0\r\0\n", 6), 2},
      {CodingUtf16LE, std::string("\0\n", 2), 2},  // U+0A00 holds the byte of LF: text
      {CodingUtf16BE, std::string("\n\0", 2), 2},
      {CodingUtf16LE, std::string("\x0D\x0A\n\0", 4), 2},  // U+0A0D, then LF
  };
  for (const TCase& c : cases) {
    std::u16string buffer;
    const TLine line(c.Bytes, c.Coding, buffer);
    EXPECT_EQ(line.TextBytes().size(), c.TextBytes) << testing::PrintToString(c.Bytes);
  }
}

// A line decoded a piece at a time gives exactly what decoding it whole gives, wherever
// the pieces would end: inside a character, in a malformed sequence, in a run of bytes
// that continue none, on an odd byte of UTF-16.
TEST(Line, PiecesDecodeAsTheWhole) {
  TRandomText random(5);
  for (int coding : EveryCoding) {
    for (int round = 0; round < 30; ++round) {
      std::string bytes = std::string(13, '\x80') + "\xF0\x9F\x98\x80\xF0\x80\x80\x80\x80";
      while (bytes.size() < 600) bytes += random.Line(coding);
      if (round % 2 == 1) bytes += "x";
      SCOPED_TRACE(testing::Message() << "coding " << coding << " round " << round);
      std::u16string whole;
      DecodeInFull(coding, bytes, whole);
      for (std::size_t limit : {8, 10, 12, 14, 16, 64}) {
        std::u16string buffer, pieces;
        const TLine line(bytes, coding, buffer);
        for (std::size_t at = 0; at < bytes.size();) {
          const std::size_t next = line.DecodePiece(at, limit, pieces);
          ASSERT_GT(next, at);
          ASSERT_LE(next, at + limit);
          at = next;
        }
        EXPECT_TRUE(pieces == whole) << "limit " << limit;
      }
    }
  }
}

}  // namespace
}  // namespace qln
