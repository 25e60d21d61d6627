#pragma once
// The 128-bit XXH3 hash of a content, taken piece by piece as it is written or read: the
// history tells by it (and the size) whether a file still holds what a run wrote.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qln {

class TContentHash {
 public:
  TContentHash();
  ~TContentHash();
  TContentHash(const TContentHash&) = delete;
  TContentHash& operator=(const TContentHash&) = delete;

  // Starts a new content.
  void Reset();
  void Update(std::string_view bytes);
  // The hash of everything since Reset, as 32 lowercase hexadecimal digits.
  std::string Hex() const;
  // The bytes hashed since Reset.
  std::uint64_t Size() const { return Size_; }

 private:
  struct TState;
  std::unique_ptr<TState> State_;
  std::uint64_t Size_ = 0;
};

// Hashes the whole content of the open file `fd` from its start (its position is left
// alone); false (errno set) when a read fails.
bool HashFileContent(int fd, TContentHash& hash);

}  // namespace qln
