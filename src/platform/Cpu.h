#pragma once
// Vector instructions beyond the build's baseline: a function marked QLN_AVX2 may use
// AVX2, and is called only where CpuHasAvx2 says this processor has it (asked once, as
// the program starts).

#if defined(__x86_64__)
#define QLN_AVX2 __attribute__((target("avx2")))

namespace qln {

inline const bool CpuHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace qln
#endif
