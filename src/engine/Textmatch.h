#pragma once
// The line tests shared by the triggers, the selection and the action: pattern tests and
// length tests on a line's text. Comparisons are exact, by UTF-16 code unit, no trimming.

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Index (from 0) of the first occurrence of `pattern` in `text`; npos when it does not
// occur or is empty. This runs once per line on the hot path.
std::size_t FindFirst(std::u16string_view text, std::u16string_view pattern);

bool IsPatternMode(int mode);
// The pattern test of `mode` (one of the four above) on a line's text. An empty pattern
// matches an empty text in "same", never in "start" and "contain", and always in "end".
bool PatternHolds(std::u16string_view text, std::u16string_view pattern, int mode);

bool IsLengthMode(int mode);
// The length test of `mode` (one of the three above); false for any other mode.
bool LengthHolds(std::size_t textLength, int mode, std::int64_t length);

}  // namespace qln
