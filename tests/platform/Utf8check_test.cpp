#include "platform/Utf8check.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Codepage.h"

namespace qln {
namespace {

// The ways this processor can run; the vector ones are left out where it lacks them.
std::vector<TUtf8Check> Ways() {
  std::vector<TUtf8Check> ways;
  for (TUtf8Check way : {TUtf8Check::Scalar, TUtf8Check::Sse41, TUtf8Check::Avx2})
    if (CanCheckUtf8(way)) ways.push_back(way);
  return ways;
}

struct TCase {
  const char* Name;
  std::string Bytes;
  bool WellFormed;
};

const std::vector<TCase> HardCases = {
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
    {"the edges of every range", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
    {"the last before the surrogates and the first after", "\xED\x9F\xBF\xEE\x80\x80", true},
    {"overlong two bytes C0", "\xC0\x80", false},
    {"overlong two bytes C1", "\xC1\xBF", false},
    {"overlong three bytes", "\xE0\x80\x80", false},
    {"overlong three bytes, the highest", "\xE0\x9F\xBF", false},
    {"overlong four bytes", "\xF0\x80\x80\x80", false},
    {"overlong four bytes, the highest", "\xF0\x8F\xBF\xBF", false},
    {"the first surrogate", "\xED\xA0\x80", false},
    {"the last surrogate", "\xED\xBF\xBF", false},
    {"U+110000", "\xF4\x90\x80\x80", false},
    {"F4 with BF", "\xF4\xBF\xBF\xBF", false},
    {"F5 with 80", "\xF5\x80\x80\x80", false},
    {"F7 with BF", "\xF7\xBF\xBF\xBF", false},
    {"F8 to FF with continuation bytes", "\xF8\x88\x80\x80\x80", false},
    {"FF alone", "\xFF", false},
    {"FE with ASCII",
     "\xFE"
     "a",
     false},
    {"a lone continuation byte", "\x80", false},
    {"BF after ASCII", "a\xBF", false},
    {"one continuation byte too many after two bytes", "\xC3\xA9\xA9", false},
    {"one too many after three bytes", "\xE2\x82\xAC\x80", false},
    {"one too many after four bytes", "\xF0\x9F\x98\x80\x80", false},
    {"two bytes cut short by ASCII",
     "\xC3"
     "a",
     false},
    {"three bytes cut short after one",
     "\xE2"
     "a",
     false},
    {"three bytes cut short after two",
     "\xE2\x82"
     "a",
     false},
    {"four bytes cut short after three",
     "\xF0\x9F\x98"
     "a",
     false},
    {"a lead byte after a lead byte", "\xE2\xC3\xA9", false},
    {"a four-byte lead after three bytes' first two", "\xE2\x82\xF0\x9F\x98\x80", false},
};

// Sequences left unfinished: at the very end they are faults.
const std::string Unfinished[] = {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xF4\x8F\xBF"};

// Every way gives the verdict, and the check byte by byte too.
void ExpectVerdict(const std::string& bytes, bool wellFormed, const std::string& what) {
  ASSERT_EQ(IsWellFormedUtf8Bytewise(bytes), wellFormed) << what;
  for (TUtf8Check way : Ways())
    ASSERT_EQ(IsWellFormedUtf8(bytes, way), wellFormed) << what << " way " << static_cast<int>(way);
}

// Each case at every place of two steps of 64 bytes, after ASCII or after characters of
// two bytes, and followed by nothing, by ASCII, by a step of ASCII or by more characters:
// so it stands across the edges of every step and of every register.
TEST(Utf8check, HardCasesAtEveryPlace) {
  const std::string befores[] = {"a", "\xC3\xA9"};
  const std::string afters[] = {"", "z", std::string(70, 'z'), "\xD0\xBC\xD0\xB8\xD1\x80"};
  for (const TCase& c : HardCases)
    for (const std::string& unit : befores)
      for (std::size_t place = 0; place < 130; ++place) {
        std::string before;
        while (before.size() + unit.size() <= place) before += unit;
        before.resize(place, 'a');  // a two-byte character cut by the resize becomes ASCII
        if (!before.empty() && static_cast<unsigned char>(before.back()) == 0xC3) before.back() = 'a';
        for (const std::string& after : afters)
          ExpectVerdict(before + c.Bytes + after, c.WellFormed, std::string(c.Name) + " at " + std::to_string(place));
      }
}

// An unfinished sequence at the end of the bytes, ending at every place of two steps,
// and the same followed by ASCII that fills the rest of the step or steps after it.
TEST(Utf8check, UnfinishedAtEveryEnd) {
  for (const std::string& cut : Unfinished)
    for (std::size_t size = cut.size(); size < 200; ++size) {
      const std::string bytes = std::string(size - cut.size(), 'a') + cut;
      ExpectVerdict(bytes, false, "cut at " + std::to_string(size));
      ExpectVerdict(bytes + std::string(130, 'a'), false, "cut, then ASCII, at " + std::to_string(size));
      const bool finished = cut != "\xE2" && cut != "\xF0" && cut != "\xF0\x9F";  // by one more byte
      ExpectVerdict(bytes + "\xA9", finished, "finished at " + std::to_string(size));
    }
}

// No bytes at all, also where the view has no address (an empty buffer's), are well formed.
TEST(Utf8check, NothingIsWellFormed) {
  for (TUtf8Check way : Ways()) EXPECT_TRUE(IsWellFormedUtf8(std::string_view(), way));
}

// Random bytes from pieces well formed and not, long ASCII runs among them, against the
// check byte by byte.
TEST(Utf8check, EveryWayAgreesOnRandomBytes) {
  const std::string pieces[] = {"a",
                                std::string(40, 'x'),
                                std::string(70, 'y'),
                                "\r\n",
                                "\xC3\xA9",
                                "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",
                                "\xD0\xBC",
                                "\x80",
                                "\xBF",
                                "\xC0",
                                "\xE0\xA0",
                                "\xED\xA0\x80",
                                "\xF4\x90",
                                "\xF0\x8F",
                                "\xFF"};
  std::mt19937 random(13);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Mostly well formed, so that a fault stands alone among good steps.
    const bool clean = random() % 2 == 0;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) {
      const std::size_t pick = random() % (clean ? 8 : std::size(pieces));
      bytes += pieces[pick];
    }
    ExpectVerdict(bytes, IsWellFormedUtf8Bytewise(bytes), testing::PrintToString(bytes));
  }
}

}  // namespace
}  // namespace qln
