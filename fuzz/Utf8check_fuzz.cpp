// The UTF-8 check: every way this processor can run (16 and 32 bytes a step) gives the
// verdict of the check byte by byte. The first byte of the input puts up to 127 ASCII
// bytes before the rest, so that what follows falls at every place of a step.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fuzzinput.h"
#include "platform/Codepage.h"
#include "platform/Utf8check.h"

namespace qln::fuzz {
namespace {

void CheckEveryWay(std::string_view bytes) {
  const bool wellFormed = IsWellFormedUtf8Bytewise(bytes);
  for (TUtf8Check way : {TUtf8Check::Sse41, TUtf8Check::Avx2})
    if (CanCheckUtf8(way))
      Check(IsWellFormedUtf8(bytes, way) == wellFormed, "every way gives the verdict byte by byte");
  Check(IsWellFormedUtf8(bytes) == wellFormed, "the fastest way gives the verdict byte by byte");
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qln::fuzz::TFuzzInput input(data, size);
  const std::size_t ascii = input.Byte() & 0x7F;
  const std::string_view rest = input.Rest();
  std::string bytes(ascii, 'a');
  bytes += rest;
  qln::fuzz::CheckEveryWay(bytes);
  // The same without the ASCII, and unfinished: the last byte cut off.
  qln::fuzz::CheckEveryWay(rest);
  if (!rest.empty()) qln::fuzz::CheckEveryWay(rest.substr(0, rest.size() - 1));
  return 0;
}
