#include "engine/pass/Samecontent.h"

#include <algorithm>
#include <cstring>

namespace qln {

void TSameContent::Start(TFileReader* file) {
  File_ = file;
  Same_ = file != nullptr && file->IsOpen();
  Have_ = At_ = 0;
  if (Same_ && !Block_) Block_ = std::make_unique_for_overwrite<char[]>(BlockSize);
}

void TSameContent::Compare(std::string_view bytes) {
  while (!bytes.empty()) {
    // The file ends (or cannot be read) before the content does.
    if (At_ == Have_ && Fill() <= 0) {
      Same_ = false;
      return;
    }
    const std::size_t n = std::min(bytes.size(), Have_ - At_);
    if (std::memcmp(bytes.data(), Block_.get() + At_, n) != 0) {
      Same_ = false;
      return;
    }
    At_ += n;
    bytes.remove_prefix(n);
  }
}

std::ptrdiff_t TSameContent::Fill() {
  const std::ptrdiff_t got = File_->Read(Block_.get(), BlockSize);
  Have_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  At_ = 0;
  return got;
}

bool TSameContent::Same() {
  // Nothing of the file may be left beyond the content.
  Same_ = Same_ && At_ == Have_ && Fill() == 0;
  return Same_;
}

}  // namespace qln
