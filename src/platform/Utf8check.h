#pragma once
// The UTF-8 check a block at a time: whether bytes are well formed, decided 16 or 32 bytes
// at a step with the processor's vector instructions where it has them. Every way gives
// the verdict of the check byte by byte (IsWellFormedUtf8 in Codepage.h picks the fastest).
//
// The vector ways look at every byte together with the one before it: three table
// lookups (by the high and low half of the byte before, and the high half of the byte)
// give the faults a pair of bytes can show, one bit each, and the bytes two and three
// places back tell where a continuation byte must follow a continuation byte.

#include <string_view>

namespace qln {

enum class TUtf8Check {
  Scalar,  // byte by byte, on every processor
  Sse41,   // 16 bytes a step (x86-64 with SSE4.1)
  Avx2,    // 32 bytes a step (x86-64 with AVX2)
};

// Whether this processor can run `way` (Scalar always).
bool CanCheckUtf8(TUtf8Check way);
// The fastest way the processor can run.
TUtf8Check FastestUtf8Check();
// Whether `bytes` are well-formed UTF-8, checked by `way`, which the processor must be
// able to run.
bool IsWellFormedUtf8(std::string_view bytes, TUtf8Check way);

}  // namespace qln
