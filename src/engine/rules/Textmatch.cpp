#include "engine/rules/Textmatch.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/rules/Bytecommonness.h"
#include "platform/Codepage.h"
#include "platform/Cpu.h"

namespace qln {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The place of the byte least common in text of the coding, leaving out the place
// `besides`; of equals the last, so that two places chosen stand apart ("f" and the second
// "o" of "foo").
std::size_t RarestByte(std::string_view bytes, int coding, std::size_t besides = npos) {
  const std::array<std::uint32_t, 256>& commonness = ByteCommonness(coding);
  const auto count = [&](std::size_t i) { return commonness[static_cast<unsigned char>(bytes[i])]; };
  std::size_t rare = npos;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (i != besides && (rare == npos || count(i) <= count(rare))) rare = i;
  return rare;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsLowSurrogate(c)) return true;
    if (IsHighSurrogate(c) && (++i == text.size() || !IsLowSurrogate(text[i]))) return true;
  }
  return false;
}

// The coding of text held in memory.
constexpr int NativeUtf16 = std::endian::native == std::endian::little ? CodingUtf16LE : CodingUtf16BE;

std::string_view AsBytes(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * 2};
}

// The pattern test of a mode other than "contain" on texts given as bytes that compare as
// the texts do.
bool BytesHold(std::string_view text, std::string_view pattern, int mode) {
  switch (mode) {
    case PatternSame:
      return text == pattern;
    case PatternStart:
      return !pattern.empty() && text.starts_with(pattern);
    case PatternEnd:
      return text.ends_with(pattern);
    default:
      return false;
  }
}

bool UseBytes(const TLine& line, TCodedPattern& coded) {
  if (line.IsDecoded()) return false;
  coded.Prepare(line.Coding());
  return coded.InBytes;
}

}  // namespace

TNeedle::TNeedle(std::string_view bytes, int coding) : Bytes(bytes) {
  if (bytes.empty()) return;
  Rare = RarestByte(bytes, coding);
  Other = bytes.size() > 1 ? RarestByte(bytes, coding, Rare) : Rare;
}

namespace {

// Whether the `size` bytes at `a` and `b` are equal. A pattern is mostly short, and
// compared here without a call.
bool SameBytes(const char* a, const char* b, std::size_t size) {
  if (size > 16) return std::memcmp(a, b, size) == 0;
  for (std::size_t i = 0; i < size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The first of the places `from` + k, for each bit k set in `hits`, where the needle
// stands in full at a multiple of `unit`; npos when there is none.
std::size_t FirstWhole(const char* data, std::size_t from, std::uint64_t hits, std::string_view bytes,
                       std::size_t unit) {
  for (; hits != 0; hits &= hits - 1) {
    const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(hits));
    if (at % unit == 0 && SameBytes(data + at, bytes.data(), bytes.size())) return at;
  }
  return npos;
}

#if defined(__x86_64__)
// The 32 places from `from` on where both rare bytes of the needle stand as in it.
QLN_AVX2 __m256i Candidates32(const char* from, const TNeedle& needle, __m256i rare, __m256i other) {
  const __m256i atRare = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + needle.Rare));
  const __m256i atOther = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + needle.Other));
  return _mm256_and_si256(_mm256_cmpeq_epi8(atRare, rare), _mm256_cmpeq_epi8(atOther, other));
}

// Sixty-four places a step, where the processor has AVX2: from `place` on while a whole
// step fits before `last`; `place` ends where the steps stopped.
QLN_AVX2 std::size_t FindInSteps64(const char* data, std::size_t last, const TNeedle& needle, std::size_t unit,
                                   std::size_t& place) {
  const __m256i rare = _mm256_set1_epi8(needle.Bytes[needle.Rare]);
  const __m256i other = _mm256_set1_epi8(needle.Bytes[needle.Other]);
  for (; place + 64 <= last + 1; place += 64) {
    const __m256i low = Candidates32(data + place, needle, rare, other);
    const __m256i high = Candidates32(data + place + 32, needle, rare, other);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    const std::uint64_t hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    const std::size_t at = FirstWhole(data, place, hits, needle.Bytes, unit);
    if (at != npos) return at;
  }
  return npos;
}
#endif

}  // namespace

std::size_t FindBytes(std::string_view haystack, const TNeedle& needle, std::size_t unit,
                      [[maybe_unused]] TVectorWay way) {
  const std::string_view bytes = needle.Bytes;
  const std::size_t m = bytes.size();
  if (m == 0 || m > haystack.size()) return npos;
  const char* const data = haystack.data();
  const std::size_t last = haystack.size() - m;  // the last place the needle can begin
  std::size_t place = 0;
#if defined(__x86_64__)
  if (way == TVectorWay::Avx2) {
    const std::size_t at = FindInSteps64(data, last, needle, unit, place);
    if (at != npos) return at;
  }
#endif
#if defined(__SSE2__)
  // Thirty-two places a step: those where both rare bytes stand as in the needle. The
  // AVX2 way leaves fewer than 64 places for it.
  if (way != TVectorWay::Plain) {
    const __m128i rare = _mm_set1_epi8(bytes[needle.Rare]);
    const __m128i other = _mm_set1_epi8(bytes[needle.Other]);
    const auto candidates = [&](std::size_t from) {
      const __m128i atRare = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + needle.Rare));
      const __m128i atOther = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + needle.Other));
      return _mm_and_si128(_mm_cmpeq_epi8(atRare, rare), _mm_cmpeq_epi8(atOther, other));
    };
    for (; place + 32 <= last + 1; place += 32) {
      const __m128i low = candidates(place), high = candidates(place + 16);
      if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) continue;
      const std::size_t at = FirstWhole(data, place,
                                        static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                                            static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16,
                                        bytes, unit);
      if (at != npos) return at;
    }
  }
#endif
  // The places left: the C library's memchr finds each rare byte, then the place is
  // compared in full.
  const char* cursor = data + place + needle.Rare;
  const char* const end = data + last + needle.Rare + 1;
  while (cursor < end) {
    const char* hit =
        static_cast<const char*>(std::memchr(cursor, bytes[needle.Rare], static_cast<std::size_t>(end - cursor)));
    if (!hit) break;
    const std::size_t at = static_cast<std::size_t>(hit - data) - needle.Rare;
    if (at % unit == 0 && SameBytes(data + at, bytes.data(), m)) return at;
    cursor = hit + 1;
  }
  return npos;
}

void TCodedPattern::Remake(int coding) {
  const std::u16string_view pattern = Pattern_;
  Prepared_ = true;
  SearchedBlock_ = 0;
  Coding_ = coding;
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
  const TNeedle needle(Bytes, coding);
  Rare_ = needle.Rare;
  Other_ = needle.Other;
}

// An occurrence found from an earlier line of the block on is the first one in a later
// line too, if it lies no earlier than that line's start.
void TCodedPattern::Search(const TLine& line) {
  const std::string_view ahead = line.Ahead();
  const std::size_t at = Find(ahead, line.UnitBytes());
  SearchedBlock_ = line.Block();
  SearchedFrom_ = ahead.data();
  Found_ = at == npos ? nullptr : ahead.data() + at;
}

std::size_t FindFirst(std::u16string_view text, std::u16string_view pattern) {
  const std::size_t at = FindBytes(AsBytes(text), TNeedle(AsBytes(pattern), NativeUtf16), 2);
  return at == npos ? npos : at / 2;
}

std::size_t FindFirst(const TLine& line, TCodedPattern& coded) {
  // A position in code units needs a line whose bytes are exactly its characters.
  if (!UseBytes(line, coded) || !line.Lossless()) return FindFirst(line.Text(), coded.Pattern());
  const std::size_t at = coded.FindIn(line);
  return at == npos ? npos : line.UnitsBefore(at);
}

std::size_t FindFirst(const TLine& line, std::u16string_view pattern, TCodedPattern& coded) {
  coded.Use(pattern);
  return FindFirst(line, coded);
}

bool IsPatternMode(int mode) { return mode >= PatternSame && mode <= PatternEnd; }

bool PatternHolds(std::u16string_view text, std::u16string_view pattern, int mode) {
  if (mode == PatternContain) return FindFirst(text, pattern) != npos;
  return BytesHold(AsBytes(text), AsBytes(pattern), mode);
}

bool PatternHolds(const TLine& line, int mode, TCodedPattern& coded) {
  if (!UseBytes(line, coded)) return PatternHolds(line.Text(), coded.Pattern(), mode);
  if (mode == PatternContain) return coded.FindIn(line) != npos;
  // An empty pattern is in every coding; one that is absent from the coding matches nothing.
  return !coded.Absent && BytesHold(line.TextBytes(), coded.Bytes, mode);
}

bool PatternHolds(const TLine& line, std::u16string_view pattern, int mode, TCodedPattern& coded) {
  coded.Use(pattern);
  return PatternHolds(line, mode, coded);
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
