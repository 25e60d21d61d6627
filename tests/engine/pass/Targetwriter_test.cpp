#include "engine/pass/Targetwriter.h"

#include <string>

#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::EveryCoding;
using test::TLineFeed;

// Long texts go out a block at a time, and text given in pieces goes out as the one text
// they make: the bytes are those of encoding the whole at once, also where a surrogate
// pair stands across two pieces or two blocks.
TEST(Targetwriter, TextInPiecesAndBlocksIsEncodedAsAWhole) {
  const std::u16string longText =
      std::u16string(64 * 1024 - 1, u'a') + u"\U0001F600" + std::u16string(70000, u'\u20AC');
  const struct {
    const char* Name;
    std::vector<std::u16string> Pieces;
  } cases[] = {
      {"pair across two pieces",
       {u"a\xD83D", u"\xDE00"
                    u"b\r\n"}},
      {"pair across an empty piece", {u"a\xD83D", u"", u"\xDE00"}},
      {"lone halves at the ends of pieces",
       {u"\xDE00"
        u"a\xD83D",
        u"b\xD83D"}},
      {"pair across two blocks", {longText}},
      {"pair across blocks and pieces", {longText.substr(0, 64 * 1024), longText.substr(64 * 1024)}},
  };
  for (int coding : EveryCoding) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "coding " << coding << ": " << c.Name);
      TLineFeed feed(coding);
      std::u16string whole;
      for (const std::u16string& piece : c.Pieces) whole += piece;
      if (c.Pieces.size() == 2)
        feed.Writer.WriteText({c.Pieces[0], c.Pieces[1]});
      else if (c.Pieces.size() == 3)
        feed.Writer.WriteText({c.Pieces[0], c.Pieces[1], c.Pieces[2]});
      else
        feed.Writer.WriteText(c.Pieces[0]);
      std::string expected;
      feed.Writer.Encode(whole, expected);
      EXPECT_TRUE(feed.Target() == expected);
    }
  }
}

// A line that no rule changed goes out as it was read, byte for byte, whatever it holds.
// Only a line of a coding outside the four (read as ANSI, written as UTF-8) is encoded
// again: when no rule decoded it, it is decoded piece by piece as it goes out, with the
// bytes decoding it whole would give.
TEST(Targetwriter, UnchangedLineGoesOutAsRead) {
  test::TRandomText random(11);
  for (int coding : EveryCoding) {
    SCOPED_TRACE(coding);
    std::string bytes;
    while (bytes.size() < 300 * 1024) bytes += random.Line(coding);
    bytes += "\xFF";  // malformed in UTF-8, an odd byte in UTF-16
    TLineFeed feed(coding);
    const TLine& line = feed.Line(bytes);
    feed.Writer.WriteLine(line);
    EXPECT_FALSE(line.IsDecoded());
    std::string expected = bytes;
    if (coding == 7) {
      std::u16string whole;
      test::DecodeInFull(coding, bytes, whole);
      expected.clear();
      feed.Writer.Encode(whole, expected);
    }
    EXPECT_TRUE(feed.Target() == expected);
  }
  // A line a rule decoded goes out as its bytes too, not as its text encoded again.
  TLineFeed feed;
  feed.Writer.WriteLine(feed.MarkedLine("abc\r\n", "RAW\n"));
  EXPECT_EQ(feed.Target(), "RAW\n");
}

}  // namespace
}  // namespace qln
