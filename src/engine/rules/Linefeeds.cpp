#include "engine/rules/Linefeeds.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qln {

namespace {

#if defined(__x86_64__)
// The LF bytes of `bytes` from `i` on, 32 a step while a whole step fits; `i` ends where
// the steps stopped.
QLN_AVX2 std::int64_t CountLineFeeds32(std::string_view bytes, std::size_t& i) {
  std::int64_t count = 0;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  while (i + 32 <= bytes.size()) {
    // Each byte of `sum` counts up to 255 before it is added up.
    const std::size_t stop = std::min(i + (bytes.size() - i) / 32 * 32, i + 255 * 32);
    __m256i sum = zero;
    for (; i < stop; i += 32)
      sum = _mm256_sub_epi8(
          sum, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + i)), lf));
    const __m256i added = _mm256_sad_epu8(sum, zero);
    count += _mm256_extract_epi64(added, 0) + _mm256_extract_epi64(added, 1) + _mm256_extract_epi64(added, 2) +
             _mm256_extract_epi64(added, 3);
  }
  return count;
}
#endif

#if defined(__SSE2__)
// The same, 16 a step.
std::int64_t CountLineFeeds16(std::string_view bytes, std::size_t& i) {
  std::int64_t count = 0;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= bytes.size()) {
    // Each byte of `sum` counts up to 255 before it is added up.
    const std::size_t stop = std::min(i + (bytes.size() - i) / 16 * 16, i + 255 * 16);
    __m128i sum = zero;
    for (; i < stop; i += 16)
      sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i)), lf));
    const __m128i added = _mm_sad_epu8(sum, zero);
    count += _mm_cvtsi128_si64(added) + _mm_extract_epi16(added, 4);
  }
  return count;
}
#endif

}  // namespace

std::int64_t CountLineFeeds(std::string_view bytes, [[maybe_unused]] TVectorWay way) {
  std::int64_t count = 0;
  std::size_t i = 0;
#if defined(__x86_64__)
  if (way == TVectorWay::Avx2) count = CountLineFeeds32(bytes, i);
#endif
#if defined(__SSE2__)
  // The AVX2 way leaves fewer than 32 bytes for it.
  if (way != TVectorWay::Plain) count += CountLineFeeds16(bytes, i);
#endif
  for (; i < bytes.size(); ++i) count += bytes[i] == '\n';
  return count;
}

}  // namespace qln
