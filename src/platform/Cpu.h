#pragma once
// Vector instructions beyond the build's baseline: a function marked QLN_AVX2 may use
// AVX2, and is called only where CpuHasAvx2 says this processor has it (asked once, as
// the program starts).

namespace qln {

// The ways of the loops that look at many bytes a step (the pattern search, the count of
// LFs): each gives exactly the answer of the plain way. The program takes the fastest
// the processor has; a test may force any other it has, so that every way is tried on a
// machine whose fastest hides the others.
enum class TVectorWay : unsigned char {
  Plain,  // no vector steps of its own
  Sse2,   // 16 bytes a step (every x86-64 processor)
  Avx2,   // 32 bytes a step
};

#if defined(__x86_64__)
#define QLN_AVX2 __attribute__((target("avx2")))

inline const bool CpuHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Whether this processor can run `way` (Plain always).
inline bool CanRunVectorWay(TVectorWay way) {
  switch (way) {
    // NOLINTNEXTLINE(bugprone-branch-clone): the build's instructions decide which branches are alike
    case TVectorWay::Plain:
      return true;
    case TVectorWay::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case TVectorWay::Avx2:
#if defined(__x86_64__)
      return CpuHasAvx2;
#else
      return false;
#endif
  }
  return false;
}

inline const TVectorWay FastestVectorWay = CanRunVectorWay(TVectorWay::Avx2)   ? TVectorWay::Avx2
                                           : CanRunVectorWay(TVectorWay::Sse2) ? TVectorWay::Sse2
                                                                               : TVectorWay::Plain;

}  // namespace qln
