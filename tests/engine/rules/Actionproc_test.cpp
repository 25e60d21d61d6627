#include "engine/rules/Actionprocunit.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Linerules.h"

namespace qln {
namespace {

using test::TLineFeed;
using test::TRulesDatabase;

struct TActionCase {
  std::int32_t Index;
  std::int32_t Pos1, Pos2;
  const char16_t* Pattern;
  const char16_t* Replace;
  const char* Line;
  const char* Written;
  bool Counted;
};

// R = "XY" and P = "cd" unless a case says otherwise.
const TActionCase ActionCases[] = {
    // Whole lines; new lines end in CR LF whatever the file's line ends.
    {ActRemoveLine, 0, 0, u"cd", u"XY", "abc\n", "", true},
    {ActInsertLineBefore, 0, 0, u"cd", u"XY", "abc\n", "XY\r\nabc\n", true},
    {ActInsertLineBefore, 0, 0, u"cd", u"", "abc\n", "\r\nabc\n", true},
    {ActInsertLineAfter, 0, 0, u"cd", u"XY", "abc\n", "abc\nXY\r\n", true},
    {ActInsertLineAfter, 0, 0, u"cd", u"XY", "abc", "abc\r\nXY\r\n", true},  // the last line is ended first
    {ActInsertLineAfter, 0, 0, u"cd", u"XY", "", "XY\r\n", true},            // (only a mark in the file)
    {ActReplaceLine, 0, 0, u"cd", u"XY", "abc\n", "XY\r\n", true},
    {ActReplaceLine, 0, 0, u"cd", u"XY", "abc", "XY\r\n", true},
    // By positions.
    {ActRemoveBeforePos1, 3, 0, u"cd", u"XY", "abcdef\r\n", "def\r\n", true},
    {ActRemoveBeforePos1, 10, 0, u"cd", u"XY", "abcdef\r\n", "\r\n", true},
    {ActRemoveBeforePos1, 0, 0, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", true},
    {ActRemoveBeforePos1, 3, 0, u"cd", u"XY", "\r\n", "\r\n", false},
    {ActRemoveBetweenPos, 2, 4, u"cd", u"XY", "abcdef\r\n", "aef\r\n", true},
    {ActRemoveBetweenPos, 2, 99, u"cd", u"XY", "abcdef\r\n", "a\r\n", true},
    {ActRemoveBetweenPos, 3, 3, u"cd", u"XY", "abcdef\r\n", "abdef\r\n", true},
    {ActRemoveBetweenPos, 4, 2, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", true},
    {ActRemoveBetweenPos, 0, 3, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", true},
    {ActRemoveBetweenPos, 7, 9, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", false},
    {ActRemoveAfterPos2, 0, 3, u"cd", u"XY", "abcdef\n", "ab\n", true},
    {ActRemoveAfterPos2, 0, 1, u"cd", u"XY", "abcdef\r\n", "\r\n", true},
    {ActRemoveAfterPos2, 0, 7, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", false},
    {ActInsertAtStart, 0, 0, u"cd", u"XY", "abc\n", "XYabc\n", true},
    {ActInsertAtStart, 0, 0, u"cd", u"", "abc\n", "abc\n", false},
    {ActInsertAtEnd, 0, 0, u"cd", u"XY", "abcdef\r\n", "abcdefXY\r\n", true},
    {ActInsertAtEnd, 0, 0, u"cd", u"XY", "abc", "abcXY", true},
    {ActInsertAtEnd, 0, 0, u"cd", u"", "abc\n", "abc\n", false},
    {ActInsertAtPos1, 2, 0, u"cd", u"XY", "abcdef\r\n", "aXYbcdef\r\n", true},
    {ActInsertAtPos1, 7, 0, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", false},
    {ActInsertAtPos1, 0, 0, u"cd", u"XY", "abcdef\r\n", "XYabcdef\r\n", true},
    {ActInsertAtPos1, 2, 0, u"cd", u"", "abcdef\r\n", "abcdef\r\n", false},
    {ActReplaceBetweenPos, 2, 3, u"cd", u"XY", "abcdef\r\n", "aXYdef\r\n", true},
    {ActReplaceBetweenPos, 5, 99, u"cd", u"XY", "abcdef\r\n", "abcdXY\r\n", true},
    {ActReplaceBetweenPos, 0, 3, u"cd", u"XY", "abcdef\r\n", "XYabcdef\r\n", true},
    {ActReplaceBetweenPos, 2, 3, u"cd", u"", "abcdef\r\n", "adef\r\n", true},
    {ActReplaceBetweenPos, 7, 9, u"cd", u"XY", "abcdef\r\n", "abcdef\r\n", false},
    // At the first occurrence of the pattern.
    {ActRemoveBeforePattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "cdcd\r\n", true},
    {ActRemoveBeforePattern, 0, 0, u"bc", u"XY", "abcd\n", "bcd\n", true},
    {ActRemoveBeforePattern, 0, 0, u"ab", u"XY", "abcdcd\r\n", "abcdcd\r\n", true},
    {ActRemoveThroughPattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "cd\r\n", true},
    {ActRemovePattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "abcd\r\n", true},
    {ActRemoveFromPattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "ab\r\n", true},
    {ActRemoveFromPattern, 0, 0, u"ab", u"XY", "abcdcd\r\n", "\r\n", true},
    {ActRemoveAfterPattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "abcd\r\n", true},
    {ActRemoveAfterPattern, 0, 0, u"cd", u"XY", "abcd\r\n", "abcd\r\n", true},
    {ActInsertBeforePattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "abXYcdcd\r\n", true},
    {ActInsertAfterPattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "abcdXYcd\r\n", true},
    {ActReplacePattern, 0, 0, u"cd", u"XY", "abcdcd\r\n", "abXYcd\r\n", true},
    {ActReplacePattern, 0, 0, u"cd", u"XY", "abcdcd", "abXYcd", true},
    {ActReplacePattern, 0, 0, u"cd", u"", "abcdcd\r\n", "abcdcd\r\n", false},
    {ActInsertBeforePattern, 0, 0, u"cd", u"", "abcdcd\r\n", "abcdcd\r\n", false},
    {ActRemovePattern, 0, 0, u"xy", u"XY", "abcdcd\r\n", "abcdcd\r\n", false},
    {ActRemovePattern, 0, 0, u"CD", u"XY", "abcdcd\r\n", "abcdcd\r\n", false},
    // The pattern is sought in the text only: a CR before the final LF is not part of it.
    {ActRemovePattern, 0, 0, u"d\r", u"XY", "abcd\r\n", "abcd\r\n", false},
    // No known action: unchanged and not counted.
    {0, 2, 3, u"cd", u"XY", "abcdcd\r\n", "abcdcd\r\n", false},
    {20, 2, 3, u"cd", u"XY", "abcdcd\r\n", "abcdcd\r\n", false},
    // A CR that does not end the line is an ordinary character of the text.
    {ActInsertAtEnd, 0, 0, u"cd", u"XY", "ab\rcd\n", "ab\rcdXY\n", true},
    {ActRemoveAfterPos2, 0, 3, u"cd", u"XY", "ab\rcd\r\n", "ab\r\n", true},
    {ActInsertAtEnd, 0, 0, u"cd", u"XY", "ab\r", "ab\rXY", true},
    // Bytes that are not UTF-8 (Latin-1 text, a byte of a binary file) stay as they were
    // read wherever the change does not reach them: only the text the action writes is
    // encoded. Positions and patterns see each maximal invalid sequence as one U+FFFD.
    {ActInsertLineBefore, 0, 0, u"cd", u"XY", "a\xFF\n", "XY\r\na\xFF\n", true},
    {ActInsertLineAfter, 0, 0, u"cd", u"XY", "a\xFF", "a\xFF\r\nXY\r\n", true},
    {ActRemoveBeforePos1, 2, 0, u"cd", u"XY",
     "ab\xFF"
     "cd\n",
     "\xFF"
     "cd\n",
     true},
    {ActRemoveBetweenPos, 3, 3, u"cd", u"XY",
     "ab\xFF"
     "cd\n",
     "abcd\n", true},
    {ActRemoveBetweenPos, 2, 2, u"cd", u"XY",
     "a\xE2\x82"
     "b\xFF\n",
     "ab\xFF\n", true},
    {ActRemoveAfterPos2, 0, 3, u"cd", u"XY",
     "a\xC3\xA9\xFF"
     "cd\n",
     "a\xC3\xA9\n", true},
    {ActInsertAtStart, 0, 0, u"cd", u"XY", "\xFF\n", "XY\xFF\n", true},
    {ActInsertAtEnd, 0, 0, u"cd", u"XY", "\xFF\r\n", "\xFFXY\r\n", true},
    // An insert between the halves of a surrogate pair splits the character: each half
    // is written as U+FFFD, as before.
    {ActInsertAtPos1, 2, 0, u"cd", u"XY", "\xF0\x9F\x98\x80\xFF\n", "\xEF\xBF\xBDXY\xEF\xBF\xBD\xFF\n", true},
    {ActReplaceBetweenPos, 7, 7, u"cd", u"\u00FD", "Pokorn\xFD\n", "Pokorn\xC3\xBD\n", true},
    {ActRemovePattern, 0, 0, u"\uFFFD", u"XY",
     "a\xFF"
     "b\xEF\xBF\xBD\n",
     "ab\xEF\xBF\xBD\n", true},
    {ActReplacePattern, 0, 0, u"cd", u"XY",
     "\xFF"
     "cd\xFE"
     "cd\n",
     "\xFFXY\xFE"
     "cd\n",
     true},
    {ActRemoveFromPattern, 0, 0, u"cd", u"XY",
     "\xFF"
     "abcd\xFE\n",
     "\xFF"
     "ab\n",
     true},
    {ActRemoveThroughPattern, 0, 0, u"cd", u"XY",
     "\xFF"
     "cd\xFE\n",
     "\xFE\n", true},
    // The bytes kept on either side of a removal lie together afterwards, as they were.
    {ActRemoveBetweenPos, 2, 4, u"cd", u"XY",
     "\xE2"
     "abc\x82\xAC\n",
     "\xE2\x82\xAC\n", true},
};

TEST(Actionproc, Actions) {
  for (const TActionCase& c : ActionCases) {
    SCOPED_TRACE(testing::Message() << "action " << c.Index << " on " << testing::PrintToString(std::string(c.Line))
                                    << " p1 " << c.Pos1 << " p2 " << c.Pos2);
    TActionProc action;
    action.ACTindex = c.Index;
    action.ACTpos1 = c.Pos1;
    action.ACTpos2 = c.Pos2;
    action.ACTpattern = c.Pattern;
    action.ACTreplace = c.Replace;
    TLineFeed feed;
    action.StartFile(feed.Writer.Coding);
    feed.Apply(action, feed.Line(c.Line));
    EXPECT_EQ(action.ModifiedCount, c.Counted ? 1 : 0);
    EXPECT_EQ(feed.Target(), c.Written);
  }
}

// Each pattern action with an empty pattern leaves the line as it is and does not count it.
TEST(Actionproc, EmptyPatternChangesNothing) {
  for (std::int32_t index = ActRemoveBeforePattern; index <= ActReplacePattern; ++index) {
    SCOPED_TRACE(index);
    TActionProc action;
    action.ACTindex = index;
    action.ACTreplace = u"XY";
    TLineFeed feed;
    action.StartFile(feed.Writer.Coding);
    feed.Apply(action, feed.Line("abc\r\n"));
    EXPECT_EQ(action.ModifiedCount, 0);
    EXPECT_EQ(feed.Target(), "abc\r\n");
  }
}

// A line the action leaves as it is goes out as it stood in the file, not encoded again.
TEST(Actionproc, UnchangedLinesKeepTheirBytes) {
  struct TCase {
    std::int32_t Index;
    const char* Written;
  };
  const TCase cases[] = {
      {0, "RAW\n"},
      {ActRemoveBeforePattern, "RAW\n"},  // counted, yet unchanged: the pattern starts the line
      {ActInsertLineBefore, "XY\r\nRAW\n"},
      {ActInsertLineAfter, "RAW\nXY\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    TActionProc action;
    action.ACTindex = c.Index;
    action.ACTpattern = u"ab";
    action.ACTreplace = u"XY";
    TLineFeed feed;
    action.StartFile(feed.Writer.Coding);
    feed.Apply(action, feed.MarkedLine("abc\r\n", "RAW\n"));
    EXPECT_EQ(feed.Target(), c.Written);
  }
}

// New and changed text is written in the file's coding.
TEST(Actionproc, WritesInTheFileCoding) {
  TActionProc action;
  action.ACTindex = ActInsertLineBefore;
  action.ACTreplace = u"é";
  TLineFeed feed(CodingUtf16BE);
  action.StartFile(feed.Writer.Coding);
  feed.Apply(action, feed.Line(std::string("\0a\0\n", 4)));
  EXPECT_EQ(feed.Target(), std::string("\0\xE9\0\r\0\n\0a\0\n", 10));
}

// An action on a line that was never decoded writes exactly what it writes on the decoded
// line: every action, in every coding, changes a lossless line in its bytes and any other
// line in its decoded text. Positions inside surrogate pairs and beyond the text, patterns
// at the text's start and end, empty patterns and replacements, lone surrogates in the
// inserted text and malformed UTF-8 included.
TEST(Actionproc, ChangesOnBytesAgreeWithTheDecodedLine) {
  test::TRandomText random(9);
  for (int coding : test::EveryCoding) {
    for (int batch = 0; batch < 40; ++batch) {
      TActionProc onBytes, decoded;
      TLineFeed bytesFeed(coding), decodedFeed(coding);
      std::string lines;  // what went in, for the message
      for (int round = 0; round < 50; ++round) {
        // Settings are taken at the start of a file: each line starts one (in the same target).
        const auto index = static_cast<std::int32_t>(random.Random() % 20);
        // Positions before the text, in it, just past it and far beyond it.
        const auto position = [&] {
          const auto pick = static_cast<std::int32_t>(random.Random() % 14);
          return pick < 12 ? pick - 2 : pick == 12 ? INT32_MIN : INT32_MAX;
        };
        const std::int32_t pos1 = position(), pos2 = position();
        const std::u16string pattern = random.Pattern(), replace = random.Pattern();
        for (auto [action, feed] : {std::pair{&onBytes, &bytesFeed}, std::pair{&decoded, &decodedFeed}}) {
          action->ACTindex = index;
          action->ACTpos1 = pos1;
          action->ACTpos2 = pos2;
          action->ACTpattern = pattern;
          action->ACTreplace = replace;
          action->StartFile(feed->Writer.Coding);
        }
        const std::string bytes = random.Line(coding);
        lines += testing::PrintToString(bytes) + " action " + std::to_string(index) + "\n";
        bytesFeed.Apply(onBytes, bytesFeed.Line(bytes));
        std::u16string whole;
        const bool lossless = test::DecodeInFull(coding, bytes, whole);
        decodedFeed.Apply(decoded, TLine(whole, bytes, coding, lossless));
        EXPECT_EQ(onBytes.ModifiedCount, decoded.ModifiedCount) << lines;
      }
      ASSERT_EQ(bytesFeed.Target(), decodedFeed.Target()) << "coding " << coding << "\n" << lines;
    }
  }
}

TEST(Actionproc, EveryFileCountsAfresh) {
  TActionProc action;
  action.ACTindex = ActRemoveLine;
  TLineFeed first, second;
  action.StartFile(first.Writer.Coding);
  first.Apply(action, first.Line("a\n"));
  first.Apply(action, first.Line("b\n"));
  EXPECT_EQ(action.ModifiedCount, 2);
  EXPECT_EQ(first.Target(), "");
  action.StartFile(second.Writer.Coding);
  EXPECT_EQ(action.ModifiedCount, 0);
  // A file of more lines than 32 bits count.
  action.ModifiedCount = 2147483647;
  second.Apply(action, second.Line("c\n"));
  EXPECT_EQ(action.ModifiedCount, 2147483648);
}

TEST(Actionproc, LoadReadsTheAction) {
  TRulesDatabase db;
  db.Exec("UPDATE actions SET ACTpattern = 'pä', ACTreplace = 're', ACTpos1zero = 1, ACTpos1 = 12, ACTpos2zero = 1, "
          "ACTpos2 = 34, ACTindex = 19");
  TActionProc action;
  test::ExpectLoaded(db, action);
  EXPECT_EQ(action.ACTpattern, u"pä");
  EXPECT_EQ(action.ACTreplace, u"re");
  EXPECT_EQ((std::vector<std::int32_t>{action.ACTpos1zero, action.ACTpos1, action.ACTpos2zero, action.ACTpos2,
                                       action.ACTindex}),
            (std::vector<std::int32_t>{1, 12, 1, 34, 19}));
}

TEST(Actionproc, LoadStopsWithoutItsRow) {
  test::ExpectLoadFailures({
      {"DELETE FROM actions", "Error: Action parameters are empty. Profile: Web pages"},
      {"DROP TABLE actions", "DBX error occured."},
      {"UPDATE actions SET ACTpos1 = 'x'", "RTL error occured."},
      // Never wrapped round into action 1, which would empty the file.
      {"UPDATE actions SET ACTindex = 4294967297", "RTL error occured."},
      {"UPDATE actions SET ACTpos2 = -2147483649", "RTL error occured."},
  });
}

}  // namespace
}  // namespace qln
