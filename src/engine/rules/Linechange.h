#pragma once
// What the action makes of a selected line: its answer, which the file pass writes. The
// rules decide and count; only the pass writes.

#include <cstddef>
#include <span>
#include <string_view>

namespace qln {

// New lines always end this way, whatever the file's own line ends are.
inline constexpr std::u16string_view NewLineEnd = u"\r\n";

// One of several changes of a line: [From, To) gives way to Insert, in code units of the
// decoded text, or, in bytes of the line as it was read, to Bytes (in the file's coding).
struct TTextChange {
  std::size_t From = 0;
  std::size_t To = 0;
  std::u16string_view Insert{};
  std::string_view Bytes{};
  // Several: the changes, measured as InBytes says.
  std::span<const TTextChange> Changes{};
};

struct TLineChange {
  enum class TKind : unsigned char {
    Kept,        // the line as it was read
    Removed,     // nothing in its place
    Replaced,    // the new line in its place
    LineBefore,  // the new line, then the line
    LineAfter,   // the line (given its end first where it has none), then the new line
    Spliced,     // the line with [From, To) given way to the insert
    Several,     // the line with each of Changes made, in order, none overlapping
  };
  TKind Kind = TKind::Kept;
  bool InBytes = false;
  // Spliced: code units of the decoded text, or, InBytes, bytes of the line as it was
  // read (then the kept bytes go out as they came, and the insert is Bytes).
  std::size_t From = 0;
  std::size_t To = 0;
  std::u16string_view Insert{};
  // Replaced, LineBefore, LineAfter: the new line's text in the file's coding, without its
  // end (NewLineEnd); Spliced InBytes: the insert in the file's coding.
  std::string_view Bytes{};
  // Several: the changes, measured as InBytes says.
  std::span<const TTextChange> Changes{};
};

}  // namespace qln
