#include "engine/Textmatch.h"

#include <cstring>

#include "platform/Codepage.h"

namespace qln {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Roughly how often a byte turns up in text, higher for more often: the blank and the
// zero byte (half of UTF-16 Latin text), then letters by their frequency in English.
int Commonness(unsigned char b) {
  constexpr std::string_view Letters = "etaoinsrhldcumfpgwybvkxjqz";
  if (b == 0 || b == ' ') return 100;
  if (b >= 'a' && b <= 'z') return 90 - static_cast<int>(Letters.find(static_cast<char>(b)));
  if (b >= 'A' && b <= 'Z') return 50 - static_cast<int>(Letters.find(static_cast<char>(b - 'A' + 'a')));
  if (b >= '0' && b <= '9') return 40;
  return b >= 0x80 ? 20 : 10;
}

std::size_t RarestByte(std::string_view bytes) {
  std::size_t rare = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    if (Commonness(static_cast<unsigned char>(bytes[i])) < Commonness(static_cast<unsigned char>(bytes[rare])))
      rare = i;
  return rare;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
    if (c >= 0xD800 && c <= 0xDBFF && (++i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF)) return true;
  }
  return false;
}

std::string_view AsBytes(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * 2};
}

// The pattern test on texts given as bytes that compare as the texts do.
bool BytesHold(std::string_view text, std::string_view pattern, std::size_t rare, std::size_t unit, int mode) {
  switch (mode) {
    case PatternSame:
      return text == pattern;
    case PatternStart:
      return !pattern.empty() && text.starts_with(pattern);
    case PatternContain:
      return FindBytes(text, pattern, rare, unit) != npos;
    case PatternEnd:
      return text.ends_with(pattern);
    default:
      return false;
  }
}

bool UseBytes(const TLine& line, std::u16string_view pattern, TCodedPattern& coded) {
  if (line.IsDecoded()) return false;
  coded.Prepare(pattern, line.Coding());
  return coded.InBytes;
}

}  // namespace

void TCodedPattern::Prepare(std::u16string_view pattern, int coding) {
  if (Prepared_ && coding == Coding_ && pattern == Pattern_) return;
  Prepared_ = true;
  Coding_ = coding;
  Pattern_.assign(pattern);
  Bytes.clear();
  InBytes = true;
  Absent = false;
  if (coding == CodingUtf8) {
    InBytes = pattern.find(u'\uFFFD') == npos && !HasLoneSurrogate(pattern);
    EncodeUtf8(pattern, Bytes);
  } else if (coding == CodingUtf16LE || coding == CodingUtf16BE) {
    EncodeUtf16(pattern, coding == CodingUtf16BE, Bytes);
  } else {
    // Every line reads as ANSI, one character per byte; characters the code page lacks
    // come back from encoding as something else.
    EncodeAnsi(pattern, Bytes);
    std::u16string back;
    DecodeAnsi(Bytes, back);
    Absent = back != pattern;
  }
  Rare = RarestByte(Bytes);
}

std::size_t FindBytes(std::string_view haystack, std::string_view needle, std::size_t rare, std::size_t unit) {
  const std::size_t m = needle.size();
  if (m == 0 || m > haystack.size()) return npos;
  // The C library's memchr scans many bytes per step; each hit of the rare byte is then
  // checked in full.
  const char* const data = haystack.data();
  const char* cursor = data + rare;
  const char* const end = data + (haystack.size() - m) + rare + 1;
  while (cursor < end) {
    const char* hit = static_cast<const char*>(std::memchr(cursor, needle[rare], static_cast<std::size_t>(end - cursor)));
    if (!hit) break;
    const std::size_t start = static_cast<std::size_t>(hit - data) - rare;
    if (start % unit == 0 && std::memcmp(data + start, needle.data(), m) == 0) return start;
    cursor = hit + 1;
  }
  return npos;
}

std::size_t FindFirst(std::u16string_view text, std::u16string_view pattern) {
  const std::string_view needle = AsBytes(pattern);
  const std::size_t at = FindBytes(AsBytes(text), needle, RarestByte(needle), 2);
  return at == npos ? npos : at / 2;
}

std::size_t FindFirst(const TLine& line, std::u16string_view pattern, TCodedPattern& coded) {
  // A position in code units needs a line whose bytes are exactly its characters.
  if (!UseBytes(line, pattern, coded) || !line.Lossless()) return FindFirst(line.Text(), pattern);
  if (coded.Absent) return npos;
  const std::size_t at = FindBytes(line.TextBytes(), coded.Bytes, coded.Rare, line.UnitBytes());
  return at == npos ? npos : line.UnitsBefore(at);
}

bool IsPatternMode(int mode) { return mode >= PatternSame && mode <= PatternEnd; }

bool PatternHolds(std::u16string_view text, std::u16string_view pattern, int mode) {
  const std::string_view bytes = AsBytes(pattern);
  return BytesHold(AsBytes(text), bytes, RarestByte(bytes), 2, mode);
}

bool PatternHolds(const TLine& line, std::u16string_view pattern, int mode, TCodedPattern& coded) {
  if (!UseBytes(line, pattern, coded)) return PatternHolds(line.Text(), pattern, mode);
  // An empty pattern is in every coding; one that is absent from the coding matches nothing.
  if (coded.Absent) return false;
  return BytesHold(line.TextBytes(), coded.Bytes, coded.Rare, line.UnitBytes(), mode);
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
