#pragma once
// One line of a source file as the rule objects see it.

#include <cstddef>
#include <string_view>

namespace qln {

struct TLine {
  // The decoded line, terminator included.
  std::u16string_view Whole;
  // The number of leading code units that are the line's text; the rest is its terminator.
  std::size_t TextLength = 0;
  // The same line as it stands in the file, in the file's current coding.
  std::string_view Bytes;
  // Bytes is exactly what encoding Whole gives, so an unchanged line may be copied as is.
  bool Lossless = false;

  std::u16string_view Text() const { return Whole.substr(0, TextLength); }
  std::u16string_view Terminator() const { return Whole.substr(TextLength); }
};

// The terminator is the final LF together with a CR directly before it, or nothing;
// a CR anywhere else is an ordinary character of the text.
inline std::size_t TextLengthOf(std::u16string_view whole) {
  std::size_t n = whole.size();
  if (n == 0 || whole[n - 1] != u'\n') return n;
  --n;
  if (n > 0 && whole[n - 1] == u'\r') --n;
  return n;
}

}  // namespace qln
