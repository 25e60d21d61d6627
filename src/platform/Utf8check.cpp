#include "platform/Utf8check.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/Codepage.h"
#include "platform/Cpu.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QLN_UTF8_VECTOR 1
#include <immintrin.h>
#endif

namespace qln {

namespace {

#if QLN_UTF8_VECTOR

// ---- the faults of a pair of bytes ----
//
// Each fault is a set of pairs (the byte before, the byte) that is the product of three
// sets of 4-bit halves: of the byte before its high and its low half, of the byte its high
// half. A lookup by each half gives the faults whose set holds that half; the pair shows a
// fault exactly where all three lookups have its bit.

// A set of 4-bit values, one bit each.
constexpr std::uint16_t Halves(int first, int last) {
  std::uint16_t set = 0;
  for (int v = first; v <= last; ++v) set = static_cast<std::uint16_t>(set | 1u << v);
  return set;
}
constexpr std::uint16_t Half(int value) { return Halves(value, value); }
constexpr std::uint16_t AnyHalf = Halves(0, 15);

struct TPairFault {
  std::uint16_t BeforeHigh, BeforeLow, High;
};

// The bit of TwoContinuations is the top one: it is a fault only where no lead byte two or
// three places back wants a continuation byte here, which the check compares with 0x80.
constexpr TPairFault PairFaults[8] = {
    // A lead byte (C0 to FF) not followed by a continuation byte.
    {Halves(0xC, 0xF), AnyHalf, static_cast<std::uint16_t>(Halves(0x0, 0x7) | Halves(0xC, 0xF))},
    // A continuation byte after an ASCII byte.
    {Halves(0x0, 0x7), AnyHalf, Halves(0x8, 0xB)},
    // C0 and C1: two bytes for a character that fits in one.
    {Half(0xC), Halves(0x0, 0x1), Halves(0x8, 0xB)},
    // E0 80 to E0 9F: three bytes for a character that fits in two.
    {Half(0xE), Half(0x0), Halves(0x8, 0x9)},
    // ED A0 to ED BF: a surrogate.
    {Half(0xE), Half(0xD), Halves(0xA, 0xB)},
    // F4 90 and above, F5 to FF: past U+10FFFF (with a continuation byte 90 to BF).
    {Half(0xF), Halves(0x4, 0xF), Halves(0x9, 0xB)},
    // F0 80 to F0 8F (four bytes for a character that fits in three), F5 to FF with 80 to 8F.
    {Half(0xF), static_cast<std::uint16_t>(Half(0x0) | Halves(0x5, 0xF)), Half(0x8)},
    // Two continuation bytes in a row (TwoContinuations).
    {Halves(0x8, 0xB), AnyHalf, Halves(0x8, 0xB)},
};

// The lookup table by one of the three halves: for each value, the faults whose set holds it.
template <std::uint16_t TPairFault::*Which>
constexpr std::array<std::uint8_t, 16> FaultTable() {
  std::array<std::uint8_t, 16> table{};
  for (int v = 0; v < 16; ++v)
    for (int f = 0; f < 8; ++f)
      if (PairFaults[f].*Which & 1u << v) table[v] = static_cast<std::uint8_t>(table[v] | 1u << f);
  return table;
}
constexpr auto ByBeforeHigh = FaultTable<&TPairFault::BeforeHigh>();
constexpr auto ByBeforeLow = FaultTable<&TPairFault::BeforeLow>();
constexpr auto ByHigh = FaultTable<&TPairFault::High>();

// A lead byte in the last three places of a step whose sequence the step does not finish:
// a byte of the last place above BF, of the one before above DF, of the one before that
// above EF. Taken from the last 16 bytes of the step.
constexpr std::array<std::uint8_t, 16> UnfinishedAbove = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};

// ---- 16 bytes a step ----

#define QLN_SSE41 __attribute__((target("sse4.1")))

QLN_SSE41 inline __m128i Load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QLN_SSE41 inline __m128i Table16(const std::array<std::uint8_t, 16>& table) { return Load16(table.data()); }
QLN_SSE41 inline __m128i HighHalves16(__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F)); }

// The faults of the 16 bytes `now`, which follow `before`: 0 where all is well.
QLN_SSE41 inline __m128i Faults16(__m128i now, __m128i before) {
  const __m128i before1 = _mm_alignr_epi8(now, before, 15);
  const __m128i pairs =
      _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(Table16(ByBeforeHigh), HighHalves16(before1)),
                                  _mm_shuffle_epi8(Table16(ByBeforeLow), _mm_and_si128(before1, _mm_set1_epi8(0x0F)))),
                    _mm_shuffle_epi8(Table16(ByHigh), HighHalves16(now)));
  // A lead byte of three or four bytes two places back, or one of four three places back,
  // wants a continuation byte here: the top bit of these differences.
  const __m128i wanted = _mm_or_si128(_mm_subs_epu8(_mm_alignr_epi8(now, before, 14), _mm_set1_epi8(0xE0 - 0x80)),
                                      _mm_subs_epu8(_mm_alignr_epi8(now, before, 13), _mm_set1_epi8(0xF0 - 0x80)));
  return _mm_xor_si128(pairs, _mm_and_si128(wanted, _mm_set1_epi8(static_cast<char>(0x80))));
}

QLN_SSE41 bool IsWellFormedSse41(const std::uint8_t* p, std::size_t n) {
  __m128i before = _mm_setzero_si128(), faults = _mm_setzero_si128();
  const __m128i highBits = _mm_set1_epi8(static_cast<char>(0x80));
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i a = Load16(p + i), b = Load16(p + i + 16), c = Load16(p + i + 32), d = Load16(p + i + 48);
    if (_mm_testz_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), highBits)) {
      // ASCII: only a sequence left unfinished before it is a fault.
      faults = _mm_or_si128(faults, _mm_subs_epu8(before, Table16(UnfinishedAbove)));
    } else {
      faults = _mm_or_si128(faults, _mm_or_si128(_mm_or_si128(Faults16(a, before), Faults16(b, a)),
                                                 _mm_or_si128(Faults16(c, b), Faults16(d, c))));
      if (!_mm_testz_si128(faults, faults)) return false;
    }
    before = d;
  }
  // The rest, followed by at least one zero byte, which ends a sequence left unfinished.
  std::uint8_t rest[64] = {};
  std::memcpy(rest, p + i, n - i);
  for (std::size_t k = 0; k <= n - i; k += 16) {
    const __m128i now = Load16(rest + k);
    faults = _mm_or_si128(faults, Faults16(now, before));
    before = now;
  }
  return _mm_testz_si128(faults, faults);
}

// ---- 32 bytes a step ----

QLN_AVX2 inline __m256i Load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// A table of 16 in both halves of the register (the lookup works in each half alone).
QLN_AVX2 inline __m256i Table32(const std::array<std::uint8_t, 16>& table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}
QLN_AVX2 inline __m256i HighHalves32(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The faults of the 32 bytes `now`, which follow `before`, as Faults16 finds them.
QLN_AVX2 inline __m256i Faults32(__m256i now, __m256i before) {
  // The byte shifts work in each 16-byte half: the lower half takes its bytes from the
  // upper half of `before`, the upper one from the lower half of `now`.
  const __m256i joined = _mm256_permute2x128_si256(before, now, 0x21);
  const __m256i before1 = _mm256_alignr_epi8(now, joined, 15);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(Table32(ByBeforeHigh), HighHalves32(before1)),
                       _mm256_shuffle_epi8(Table32(ByBeforeLow), _mm256_and_si256(before1, _mm256_set1_epi8(0x0F)))),
      _mm256_shuffle_epi8(Table32(ByHigh), HighHalves32(now)));
  const __m256i wanted =
      _mm256_or_si256(_mm256_subs_epu8(_mm256_alignr_epi8(now, joined, 14), _mm256_set1_epi8(0xE0 - 0x80)),
                      _mm256_subs_epu8(_mm256_alignr_epi8(now, joined, 13), _mm256_set1_epi8(0xF0 - 0x80)));
  return _mm256_xor_si256(pairs, _mm256_and_si256(wanted, _mm256_set1_epi8(static_cast<char>(0x80))));
}

QLN_AVX2 bool IsWellFormedAvx2(const std::uint8_t* p, std::size_t n) {
  __m256i before = _mm256_setzero_si256(), faults = _mm256_setzero_si256();
  // UnfinishedAbove for the upper half; nothing is unfinished in the lower one.
  const __m256i unfinished =
      _mm256_inserti128_si256(_mm256_set1_epi8(static_cast<char>(0xFF)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(UnfinishedAbove.data())), 1);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = Load32(p + i), b = Load32(p + i + 32);
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      faults = _mm256_or_si256(faults, _mm256_subs_epu8(before, unfinished));
    } else {
      faults = _mm256_or_si256(faults, _mm256_or_si256(Faults32(a, before), Faults32(b, a)));
      if (!_mm256_testz_si256(faults, faults)) return false;
    }
    before = b;
  }
  std::uint8_t rest[64] = {};
  std::memcpy(rest, p + i, n - i);
  for (std::size_t k = 0; k <= n - i; k += 32) {
    const __m256i now = Load32(rest + k);
    faults = _mm256_or_si256(faults, Faults32(now, before));
    before = now;
  }
  return _mm256_testz_si256(faults, faults);
}

#endif  // QLN_UTF8_VECTOR

}  // namespace

bool CanCheckUtf8(TUtf8Check way) {
#if QLN_UTF8_VECTOR
  __builtin_cpu_init();
  if (way == TUtf8Check::Sse41) return __builtin_cpu_supports("sse4.1");
  if (way == TUtf8Check::Avx2) return CpuHasAvx2;
#endif
  return way == TUtf8Check::Scalar;
}

TUtf8Check FastestUtf8Check() {
  for (TUtf8Check way : {TUtf8Check::Avx2, TUtf8Check::Sse41})
    if (CanCheckUtf8(way)) return way;
  return TUtf8Check::Scalar;
}

bool IsWellFormedUtf8(std::string_view bytes, TUtf8Check way) {
  // Nothing is well formed; an empty view may have no address, which the vector ways
  // would hand to memcpy.
  if (bytes.empty()) return true;
#if QLN_UTF8_VECTOR
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (way == TUtf8Check::Avx2) return IsWellFormedAvx2(p, bytes.size());
  if (way == TUtf8Check::Sse41) return IsWellFormedSse41(p, bytes.size());
#endif
  (void)way;
  return IsWellFormedUtf8Bytewise(bytes);
}

}  // namespace qln
