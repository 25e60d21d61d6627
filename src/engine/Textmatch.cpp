#include "engine/Textmatch.h"

#include <cstring>

namespace qln {

std::size_t FindFirst(std::u16string_view text, std::u16string_view pattern) {
  const std::size_t n = pattern.size();
  if (n == 0 || n > text.size()) return std::u16string_view::npos;
  // The C library's memchr scans many bytes per step, so the first code unit is sought
  // by one of its bytes and each hit is then checked in full. The byte is a non-zero one
  // where possible: a zero byte would hit nearly every character of Latin text.
  const char16_t first = pattern[0];
  unsigned char firstBytes[2];
  std::memcpy(firstBytes, &first, 2);
  const std::size_t offset = firstBytes[0] != 0 ? 0 : 1;
  const unsigned char probe = firstBytes[offset];
  const char* bytes = reinterpret_cast<const char*>(text.data());
  const std::size_t lastStart = text.size() - n;
  const char* cursor = bytes + offset;
  const char* const end = bytes + 2 * lastStart + offset + 1;
  while (cursor < end) {
    const void* hit = std::memchr(cursor, probe, static_cast<std::size_t>(end - cursor));
    if (!hit) break;
    const char* at = static_cast<const char*>(hit);
    const std::size_t byteIndex = static_cast<std::size_t>(at - bytes) - offset;
    if (byteIndex % 2 != 0) {  // the byte belongs to a code unit the other way round
      cursor = at + 1;
      continue;
    }
    const std::size_t i = byteIndex / 2;
    if (text[i] == first && std::memcmp(text.data() + i + 1, pattern.data() + 1, (n - 1) * 2) == 0) return i;
    cursor = at + 2;
  }
  return std::u16string_view::npos;
}

bool IsPatternMode(int mode) { return mode >= PatternSame && mode <= PatternEnd; }

bool PatternHolds(std::u16string_view text, std::u16string_view pattern, int mode) {
  switch (mode) {
    case PatternSame:
      return text == pattern;
    case PatternStart:
      return !pattern.empty() && text.starts_with(pattern);
    case PatternContain:
      return FindFirst(text, pattern) != std::u16string_view::npos;
    case PatternEnd:
      return text.ends_with(pattern);
    default:
      return false;
  }
}

bool IsLengthMode(int mode) { return mode >= LengthEqual && mode <= LengthLonger; }

bool LengthHolds(std::size_t textLength, int mode, std::int64_t length) {
  const auto t = static_cast<std::int64_t>(textLength);
  switch (mode) {
    case LengthEqual:
      return t == length;
    case LengthShorter:
      return t < length;
    case LengthLonger:
      return t > length;
    default:
      return false;
  }
}

}  // namespace qln
