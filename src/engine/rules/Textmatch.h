#pragma once
// The line tests shared by the triggers, the selection and the action: pattern tests and
// length tests on a line's text. Comparisons are exact, by UTF-16 code unit, no trimming.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules/Line.h"
#include "platform/Cpu.h"

namespace qln {

// Pattern modes.
inline constexpr int PatternSame = 0;     // the text equals the pattern
inline constexpr int PatternStart = 1;    // the text begins with the pattern
inline constexpr int PatternContain = 2;  // the pattern occurs in the text
inline constexpr int PatternEnd = 3;      // the text ends with the pattern

// Length modes: the text length compared with a number.
inline constexpr int LengthEqual = 0;
inline constexpr int LengthShorter = 1;
inline constexpr int LengthLonger = 2;

// Bytes to seek, with the places of the two of them least common in text of their coding
// (Bytecommonness.h): the places where both stand as they should are few, and only those
// are compared in full.
struct TNeedle {
  TNeedle(std::string_view bytes, int coding);
  TNeedle(std::string_view bytes, std::size_t rare, std::size_t other) : Bytes(bytes), Rare(rare), Other(other) {}
  std::string_view Bytes;
  std::size_t Rare = 0, Other = 0;
};

// The first occurrence of the needle in `haystack` at an offset that is a multiple of
// `unit` (1 or 2); npos when there is none or the needle is empty. Sought the `way` given,
// which the processor must be able to run.
std::size_t FindBytes(std::string_view haystack, const TNeedle& needle, std::size_t unit,
                      TVectorWay way = FastestVectorWay);

// A pattern as it stands in the bytes of the lines of one coding, so that a line is tested
// without being decoded. Where that gives exactly the answer the decoded text gives:
// - UTF-8: the pattern holds neither U+FFFD (which a malformed sequence decodes to) nor a
//   lone surrogate (which no well-formed line holds, and a malformed one only as U+FFFD);
// - UTF-16: always; a match counts only where a code unit begins;
// - ANSI: always; a pattern with a character the code page lacks occurs in no line.
// A rule keeps one per pattern, and takes its pattern at the start of every file, with
// its settings as they are then. It is made in the coding of the first line it serves, and
// again when the coding changes (a byte order mark read) or it is given another pattern.
class TCodedPattern {
 public:
  // `pattern` is the one sought from now on; the last search is forgotten.
  void Take(std::u16string_view pattern) {
    Pattern_ = pattern;
    Prepared_ = false;
  }
  // Ready for lines in `coding`. Called for every line a rule tests, so it looks at the
  // coding alone.
  void Prepare(int coding) {
    if (!Prepared_ || coding != Coding_) Remake(coding);
  }
  // `pattern` is the one sought, taken when it is another than the one taken.
  void Use(std::u16string_view pattern) {
    if (pattern != Pattern_) Take(pattern);
  }
  // Both, where a search is prepared seldom (once a file): the pattern is compared whole.
  void Prepare(std::u16string_view pattern, int coding) {
    Use(pattern);
    Prepare(coding);
  }
  // Made again, its last search forgotten, at its next use.
  void Forget() { Prepared_ = false; }
  std::u16string_view Pattern() const { return Pattern_; }
  // The byte offset of the first occurrence in the line's text, sought in its bytes; npos
  // when there is none. One search runs on to the end of the line's block and serves the
  // lines after it, as long as the occurrence it found lies ahead of them.
  std::size_t FindIn(const TLine& line) {
    SearchFrom(line);
    const std::string_view text = line.TextBytes();
    if (!Found_) return std::string_view::npos;
    const auto at = static_cast<std::size_t>(Found_ - text.data());
    return InText(at, text.size()) ? at : std::string_view::npos;
  }
  // Whether an occurrence at byte `at` of a line whose text is `textBytes` long lies in
  // the text. One that begins in the text but runs on past it leaves no room for another
  // in the line: the line does not hold the pattern.
  bool InText(std::size_t at, std::size_t textBytes) const { return at + Bytes.size() <= textBytes; }
  // Every occurrence lies in a line's text, wherever it is found: the pattern holds no CR
  // and no LF that could reach into a line's end.
  bool AlwaysInText() const { return Bytes.find_first_of("\r\n") == std::string::npos; }
  // How many bytes of the line's block, from the line's start on, hold no beginning of
  // an occurrence: the lines that end within them do not hold the pattern.
  std::size_t NothingWithin(const TLine& line) {
    SearchFrom(line);
    return Found_ ? static_cast<std::size_t>(Found_ - line.Bytes().data()) : line.Ahead().size();
  }

  // The first occurrence in `bytes` at a multiple of `unit`, found without the lines: npos
  // when there is none.
  std::size_t Find(std::string_view bytes, std::size_t unit = 1) const {
    return Absent ? std::string_view::npos : FindBytes(bytes, TNeedle(Bytes, Rare_, Other_), unit);
  }

  bool InBytes = false;  // tests may use Bytes
  bool Absent = false;   // no line of the coding holds the pattern
  std::string Bytes;

 private:
  void Remake(int coding);
  void SearchFrom(const TLine& line) {
    const char* const start = line.Bytes().data();
    if (line.Block() == 0 || line.Block() != SearchedBlock_ || start < SearchedFrom_ || (Found_ && Found_ < start))
      Search(line);
  }
  void Search(const TLine& line);

  bool Prepared_ = false;
  int Coding_ = 0;
  std::u16string Pattern_;
  std::size_t Rare_ = 0, Other_ = 0;  // of the needle made of Bytes
  // The last search: in block SearchedBlock_ from SearchedFrom_ on, it found the pattern
  // at Found_ (nullptr: nowhere up to the block's end). A line of no block has a search
  // of its own.
  std::uint64_t SearchedBlock_ = 0;
  const char* SearchedFrom_ = nullptr;
  const char* Found_ = nullptr;
};

// Index (from 0) of the first occurrence of `pattern` in `text`; npos when it does not
// occur or is empty.
std::size_t FindFirst(std::u16string_view text, std::u16string_view pattern);
// The same in the line's text, in code units, for the pattern `coded` took; on its bytes
// where that is exact.
std::size_t FindFirst(const TLine& line, TCodedPattern& coded);
// The same for `pattern`, which `coded` takes when it is another.
std::size_t FindFirst(const TLine& line, std::u16string_view pattern, TCodedPattern& coded);

bool IsPatternMode(int mode);
// The pattern test of `mode` (one of the four above) on a line's text. An empty pattern
// matches an empty text in "same", never in "start" and "contain", and always in "end".
bool PatternHolds(std::u16string_view text, std::u16string_view pattern, int mode);
// The same on a line, for the pattern `coded` took; on its bytes where that is exact.
bool PatternHolds(const TLine& line, int mode, TCodedPattern& coded);
// The same for `pattern`, which `coded` takes when it is another.
bool PatternHolds(const TLine& line, std::u16string_view pattern, int mode, TCodedPattern& coded);

bool IsLengthMode(int mode);
// The length test of `mode` (one of the three above); false for any other mode.
bool LengthHolds(std::size_t textLength, int mode, std::int64_t length);

}  // namespace qln
