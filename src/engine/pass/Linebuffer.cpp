#include "engine/pass/Linebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qln {

TLineBuffer::~TLineBuffer() { std::free(Data_); }

void TLineBuffer::Append(std::string_view bytes) {
  if (bytes.size() > Capacity_ - Size_) {
    // Doubling keeps the number of moves small; pages reserved but not yet written take
    // no memory.
    const std::size_t capacity = std::max({Size_ + bytes.size(), 2 * Capacity_, std::size_t{4096}});
    void* grown = std::realloc(Data_, capacity);
    if (!grown) throw std::bad_alloc();
    Data_ = static_cast<char*>(grown);
    Capacity_ = capacity;
  }
  if (!bytes.empty()) std::memcpy(Data_ + Size_, bytes.data(), bytes.size());
  Size_ += bytes.size();
}

void TLineBuffer::Drop(std::size_t count) {
  count = std::min(count, Size_);
  std::memmove(Data_, Data_ + count, Size_ - count);
  Size_ -= count;
}

}  // namespace qln
