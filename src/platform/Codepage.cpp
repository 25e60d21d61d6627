#include "platform/Codepage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Utf8check.h"

namespace qln {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones stand for themselves.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every Windows-1252 byte as its character: one lookup, no branch.
constexpr std::array<char16_t, 256> AnsiChars = [] {
  std::array<char16_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = static_cast<char16_t>(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b);
  return chars;
}();

constexpr char16_t Replacement = 0xFFFD;

// Appends the bytes as code units while they are ASCII; returns how many were taken.
std::size_t WidenAscii(const unsigned char* p, std::size_t n, char16_t* out) {
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t block;
    std::memcpy(&block, p + i, 8);
    if (block & 0x8080808080808080ULL) break;
    for (int k = 0; k < 8; ++k) out[i + k] = p[i + k];
    i += 8;
  }
  while (i < n && p[i] < 0x80) {
    out[i] = p[i];
    ++i;
  }
  return i;
}

// Appends the code units as bytes while they are ASCII; returns how many were taken.
std::size_t NarrowAscii(const char16_t* p, std::size_t n, char* out) {
  std::size_t i = 0;
  while (i + 4 <= n) {
    std::uint64_t block;
    std::memcpy(&block, p + i, 8);
    if (block & 0xFF80FF80FF80FF80ULL) break;
    for (int k = 0; k < 4; ++k) out[i + k] = static_cast<char>(p[i + k]);
    i += 4;
  }
  while (i < n && p[i] < 0x80) {
    out[i] = static_cast<char>(p[i]);
    ++i;
  }
  return i;
}

// The Windows-1252 byte of a character outside ASCII, or "?" when the code page lacks it.
char AnsiByte(char16_t c) {
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (int k = 0; k < 32; ++k) {
    if (Cp1252High[k] == c) return static_cast<char>(0x80 + k);
  }
  return '?';
}

// The UTF-8 sequence that starts at p[i] (not ASCII): its length, and its code point in
// `cp`; 0 when it is malformed, with `i` then moved past its maximal invalid subpart
// (an unexpected byte ends the sequence and is looked at again).
std::size_t ReadUtf8Sequence(const unsigned char* p, std::size_t n, std::size_t& i, std::uint32_t& cp) {
  const unsigned char lead = p[i];
  // The number of continuation bytes, and the range allowed for the first of them.
  int need;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++i;
    return 0;
  }
  std::size_t j = i + 1;
  for (int got = 0; got < need; ++got, ++j) {
    if (j >= n || p[j] < low || p[j] > high) {
      i = j;
      return 0;
    }
    cp = (cp << 6) | (p[j] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  const std::size_t length = j - i;
  i = j;
  return length;
}

constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

// The number of leading bytes below 0x80: 64 bytes a step while there are no others
// (where the processor has 16-byte registers), then 16.
std::size_t AsciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(p + i);
    const __m128i seen = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                      _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
    if (_mm_movemask_epi8(seen) != 0) break;
  }
#endif
  for (std::uint64_t a, b; i + 16 <= n; i += 16) {
    std::memcpy(&a, p + i, 8);
    std::memcpy(&b, p + i + 8, 8);
    if ((a | b) & HighBits) break;
  }
  for (std::uint64_t block; i + 8 <= n; i += 8) {
    std::memcpy(&block, p + i, 8);
    if (!(block & HighBits)) continue;
    // The first byte in memory order that is 0x80 or above.
    block &= HighBits;
    return i + static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(block)
                                                                                   : std::countl_zero(block)) /
                   8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

bool DecodeAnsi(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t start = out.size();
  out.resize(start + n);
  char16_t* dst = out.data() + start;
  for (std::size_t i = 0; i < n; ++i) dst[i] = AnsiChars[p[i]];
  return true;
}

void EncodeAnsi(std::u16string_view text, std::string& out) {
  const char16_t* p = text.data();
  const std::size_t n = text.size();
  std::size_t start = out.size();
  // Never more bytes than code units.
  out.resize(start + n);
  char* dst = out.data() + start;
  std::size_t i = 0;
  while (i < n) {
    std::size_t ascii = NarrowAscii(p + i, n - i, dst);
    i += ascii;
    dst += ascii;
    if (i >= n) break;
    // A surrogate pair is one character and becomes one "?".
    if (IsHighSurrogate(p[i]) && i + 1 < n && IsLowSurrogate(p[i + 1])) ++i;
    *dst++ = AnsiByte(p[i++]);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t start = out.size();
  // Never more code units than bytes.
  out.resize(start + n);
  char16_t* dst = out.data() + start;
  bool lossless = true;
  std::size_t i = 0;
  while (i < n) {
    std::size_t ascii = WidenAscii(p + i, n - i, dst);
    i += ascii;
    dst += ascii;
    if (i >= n) break;
    std::uint32_t cp;
    if (ReadUtf8Sequence(p, n, i, cp) == 0) {
      *dst++ = Replacement;
      lossless = false;
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *dst++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return lossless;
}

std::size_t Utf8UnitsEnd(std::string_view bytes, std::size_t units) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (units > 0 && i < n) {
    // ASCII is one unit a byte: no more bytes are looked at than units are left.
    const std::size_t ascii = AsciiPrefix(p + i, std::min(n - i, units));
    i += ascii;
    units -= ascii;
    if (units == 0 || i >= n) break;
    // A malformed sequence is one U+FFFD, as the decoder reads it.
    std::uint32_t cp;
    const std::size_t width = ReadUtf8Sequence(p, n, i, cp) != 0 && cp >= 0x10000 ? 2 : 1;
    if (width > units) return std::string_view::npos;  // between the halves of a surrogate pair
    units -= width;
  }
  return i;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  static const TUtf8Check fastest = FastestUtf8Check();
  return IsWellFormedUtf8(bytes, fastest);
}

bool IsWellFormedUtf8Bytewise(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while ((i += AsciiPrefix(p + i, n - i)) < n) {
    std::uint32_t cp;
    if (ReadUtf8Sequence(p, n, i, cp) == 0) return false;
  }
  return true;
}

std::size_t Utf16Length(std::string_view wellFormed) {
  const auto* p = reinterpret_cast<const unsigned char*>(wellFormed.data());
  const std::size_t n = wellFormed.size();
  std::size_t units = 0;
  for (std::size_t i = 0; i < n;) {
    const std::size_t ascii = AsciiPrefix(p + i, n - i);
    units += ascii;
    i += ascii;
    if (i >= n) break;
    // A character of four bytes takes two code units.
    units += p[i] >= 0xF0 ? 2 : 1;
    i += p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
  }
  return units;
}

std::size_t Utf8Offset(std::string_view wellFormed, std::size_t units) {
  const auto* p = reinterpret_cast<const unsigned char*>(wellFormed.data());
  const std::size_t n = wellFormed.size();
  std::size_t i = 0;
  while (units > 0) {
    // ASCII is one unit a byte: no more bytes are looked at than units are left.
    const std::size_t ascii = AsciiPrefix(p + i, std::min(n - i, units));
    i += ascii;
    units -= ascii;
    if (units == 0) break;
    if (i >= n) return std::string_view::npos;
    const std::size_t width = p[i] >= 0xF0 ? 2 : 1;
    if (width > units) return std::string_view::npos;  // between the halves of a surrogate pair
    units -= width;
    i += p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
  }
  return i;
}

void EncodeUtf8(std::u16string_view text, std::string& out) {
  const char16_t* p = text.data();
  const std::size_t n = text.size();
  std::size_t start = out.size();
  // At most three bytes per code unit (a surrogate pair takes four for two units).
  out.resize(start + n * 3);
  char* dst = out.data() + start;
  std::size_t i = 0;
  // Lines mix ASCII with other characters too often for a block fast path to pay here.
  while (i < n) {
    std::uint32_t c = p[i++];
    if (c < 0x80) {
      *dst++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *dst++ = static_cast<char>(0xC0 | (c >> 6));
      *dst++ = static_cast<char>(0x80 | (c & 0x3F));
      continue;
    }
    if (IsHighSurrogate(static_cast<char16_t>(c)) && i < n && IsLowSurrogate(p[i])) {
      std::uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (p[i++] - 0xDC00);
      *dst++ = static_cast<char>(0xF0 | (cp >> 18));
      *dst++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = Replacement;
    *dst++ = static_cast<char>(0xE0 | (c >> 12));
    *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
}

bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t units = bytes.size() / 2;
  std::size_t start = out.size();
  out.resize(start + units);
  char16_t* dst = out.data() + start;
  if (bigEndian) {
    for (std::size_t i = 0; i < units; ++i) dst[i] = static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]);
  } else {
    for (std::size_t i = 0; i < units; ++i) dst[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  return bytes.size() % 2 == 0;
}

void EncodeUtf16(std::u16string_view text, bool bigEndian, std::string& out) {
  std::size_t start = out.size();
  out.resize(start + text.size() * 2);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  const char16_t* p = text.data();
  if (bigEndian) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      dst[2 * i] = static_cast<unsigned char>(p[i] >> 8);
      dst[2 * i + 1] = static_cast<unsigned char>(p[i]);
    }
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      dst[2 * i] = static_cast<unsigned char>(p[i]);
      dst[2 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
    }
  }
}

bool DecodeText(int coding, std::string_view bytes, std::u16string& out) {
  switch (coding) {
    case CodingUtf8:
      return DecodeUtf8(bytes, out);
    case CodingUtf16LE:
      return DecodeUtf16(bytes, false, out);
    case CodingUtf16BE:
      return DecodeUtf16(bytes, true, out);
    default:
      return DecodeAnsi(bytes, out) && coding == CodingAnsi;
  }
}

bool IsLosslessText(int coding, std::string_view bytes) {
  switch (coding) {
    case CodingUtf8:
      return IsWellFormedUtf8(bytes);
    case CodingUtf16LE:
    case CodingUtf16BE:
      return bytes.size() % 2 == 0;
    default:
      return coding == CodingAnsi;
  }
}

void EncodeText(int coding, std::u16string_view text, std::string& out) {
  switch (coding) {
    case CodingAnsi:
      EncodeAnsi(text, out);
      break;
    case CodingUtf16LE:
      EncodeUtf16(text, false, out);
      break;
    case CodingUtf16BE:
      EncodeUtf16(text, true, out);
      break;
    default:
      EncodeUtf8(text, out);
      break;
  }
}

bool HoldsText(int coding, std::string_view head, std::uint64_t fileSize) {
  if (coding != CodingUtf16LE && coding != CodingUtf16BE) return std::memchr(head.data(), 0, head.size()) == nullptr;
  const bool wholeFile = head.size() >= fileSize;
  bool bigEndian = coding == CodingUtf16BE;
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    bigEndian = head[0] == '\xFE';
    head.remove_prefix(2);
  } else if (fileSize % 2 != 0) {
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  const std::size_t units = head.size() / 2;
  const auto unit = [&](std::size_t k) {
    return static_cast<char16_t>(bigEndian ? (p[2 * k] << 8) | p[2 * k + 1] : p[2 * k] | (p[2 * k + 1] << 8));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t c = unit(k);
    if (c == 0 || IsLowSurrogate(c)) return false;
    if (!IsHighSurrogate(c)) continue;
    // The other half may lie past the head; at the file's end there is none.
    if (k + 1 == units) return !wholeFile;
    if (!IsLowSurrogate(unit(++k))) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  DecodeUtf8(text, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, out);
  return out;
}

}  // namespace qln
