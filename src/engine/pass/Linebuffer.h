#pragma once
// The start of a line that runs on past the block it began in, gathered until the line
// ends. It grows in place: for a large buffer the C library's realloc moves the pages
// instead of copying them into a new buffer twice the size, so a line of N bytes costs
// about N bytes of memory, not up to three times that.

#include <cstddef>
#include <string_view>

namespace qln {

class TLineBuffer {
 public:
  TLineBuffer() = default;
  TLineBuffer(const TLineBuffer&) = delete;
  TLineBuffer& operator=(const TLineBuffer&) = delete;
  ~TLineBuffer();

  // Throws std::bad_alloc when there is no memory for the bytes.
  void Append(std::string_view bytes);
  void Clear() { Size_ = 0; }
  // Drops the first `count` bytes; the rest moves to the start.
  void Drop(std::size_t count);
  bool Empty() const { return Size_ == 0; }
  std::string_view View() const { return {Data_, Size_}; }

 private:
  char* Data_ = nullptr;
  std::size_t Size_ = 0;
  std::size_t Capacity_ = 0;
};

}  // namespace qln
