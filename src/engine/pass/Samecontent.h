#pragma once
// Whether the bytes given one piece after the other are exactly what a file holds: the
// file is read alongside, a block at a time, and no further once a byte differs, so a
// file that differs early costs a block, and one that is shorter costs nothing more.

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/Files.h"

namespace qln {

class TSameContent {
 public:
  // Compares with `file`, open at its start; none: nothing is the same.
  void Start(TFileReader* file);
  // The next bytes of the content.
  void Feed(std::string_view bytes) {
    if (Same_) Compare(bytes);
  }
  // After the last bytes: whether they were the whole file, byte for byte. A read error
  // says no.
  bool Same();

 private:
  void Compare(std::string_view bytes);
  // Reads the next block: its size, 0 at the end, -1 on a read error.
  std::ptrdiff_t Fill();

  static constexpr std::size_t BlockSize = 64 * 1024;
  TFileReader* File_ = nullptr;
  bool Same_ = false;
  std::unique_ptr<char[]> Block_;
  std::size_t Have_ = 0, At_ = 0;  // the bytes read into Block_, and those compared
};

}  // namespace qln
