#pragma once
// What every fuzz target shares: reading settings from the front of the input, and
// checks that stop the process on a finding, so libFuzzer keeps the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qln::fuzz {

// The input that the replay driver feeds, named when a check fails.
inline std::string ReplayedInput;

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, ReplayedInput.empty() ? "" : " in ", ReplayedInput.c_str());
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Takes values from the front of the input; once it is used up, every value is 0 or empty.
class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : Rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() {
    if (Rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(Rest_[0]);
    Rest_.remove_prefix(1);
    return b;
  }
  bool Flag() { return Byte() & 1; }
  // One of `count` choices.
  int Choice(int count) { return Byte() % count; }
  // A small number from -2 to 61, now and then one at the ends of the 32-bit range.
  std::int32_t Number() {
    static constexpr std::int32_t Far[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX, -1000000, 1000000};
    const std::uint8_t b = Byte();
    return b >= 250 ? Far[b - 250] : static_cast<std::int32_t>(b % 64) - 2;
  }
  // A string of up to `longest` bytes, its length first.
  std::string_view Bytes(std::size_t longest) {
    // The length is taken before what is left is measured (the order of the arguments of
    // a call is not fixed, and compilers differ in it).
    const std::size_t wanted = Byte() % (longest + 1);
    const std::size_t n = std::min(wanted, Rest_.size());
    const std::string_view bytes = Rest_.substr(0, n);
    Rest_.remove_prefix(n);
    return bytes;
  }
  // Everything not taken yet.
  std::string_view Rest() const { return Rest_; }

 private:
  std::string_view Rest_;
};

}  // namespace qln::fuzz
