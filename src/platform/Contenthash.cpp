#include "platform/Contenthash.h"

#include <unistd.h>
#include <xxhash.h>
// On x86-64 the library picks the widest vector unit the processor has (AVX2, AVX-512) at
// run time: three to four times the speed of its plain SSE2 build over a large file.
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <cerrno>
#include <cstdio>

namespace qln {

struct TContentHash::TState {
  TState() : State(XXH3_createState()) {}
  ~TState() { XXH3_freeState(State); }
  TState(const TState&) = delete;
  TState& operator=(const TState&) = delete;
  XXH3_state_t* State;
};

TContentHash::TContentHash() : State_(std::make_unique<TState>()) { Reset(); }

TContentHash::~TContentHash() = default;

void TContentHash::Reset() {
  XXH3_128bits_reset(State_->State);
  Size_ = 0;
}

void TContentHash::Update(std::string_view bytes) {
  XXH3_128bits_update(State_->State, bytes.data(), bytes.size());
  Size_ += bytes.size();
}

std::string TContentHash::Hex() const {
  const XXH128_hash_t hash = XXH3_128bits_digest(State_->State);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

bool HashFileContent(int fd, TContentHash& hash) {
  hash.Reset();
  constexpr std::size_t Block = 256 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(Block);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer.get(), Block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    hash.Update({buffer.get(), static_cast<std::size_t>(n)});
    at += n;
  }
}

}  // namespace qln
