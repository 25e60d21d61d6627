#pragma once
// The sink of a run: everything goes into the target's file as it comes, and whether the
// result is the source's own content is told on the way, by comparing each line's written
// bytes with its read bytes (most often the very same bytes, which costs no comparison).
// The class is final and its calls are inline, so that the pass, which knows when it
// writes a run's file, calls them directly in its loops over lines.

#include <cstring>
#include <string_view>

#include "engine/pass/Linesink.h"
#include "platform/Files.h"

namespace qln {

class TFileSink final : public TLineSink {
 public:
  explicit TFileSink(TFileWriter& file) : File_(file) {}

  // A new file begins: nothing differs yet.
  void Start() {
    Differs_ = false;
    Tail_ = {};
  }
  // Writes what is still held of the file (before its end).
  void Finish() { File_.Write(Joined({})); }

  void WriteMark(std::string_view mark) override { File_.Write(mark); }
  void Keep(std::string_view lines) override { File_.Write(Joined(lines)); }
  void StartLine(std::string_view line) override {
    if (!Tail_.empty()) Finish();
    Line_ = line;
    Written_ = 0;
  }
  void Write(std::string_view bytes) override {
    File_.Write(bytes);
    Compare(bytes);
  }
  void Write(std::string_view first, std::string_view second, std::string_view third) override {
    File_.Write(first, second, third);
    Compare(first);
    Compare(second);
    Compare(third);
  }
  void EndLine() override {
    if (Written_ != Line_.size()) Differs_ = true;
  }
  void ChangeInBlock(std::string_view before, std::string_view insert, std::string_view after) override {
    // The change replaces the bytes between `before` and `after`; the same bytes again
    // change nothing.
    const char* const from = before.data() + before.size();
    if (!Differs_ && insert != std::string_view(from, static_cast<std::size_t>(after.data() - from))) Differs_ = true;
    File_.Write(Joined(before), insert, {});
    // The rest of the line goes out with the bytes that follow it in the block.
    Tail_ = after;
  }
  bool Differs() const override { return Differs_; }

 private:
  // `bytes` are the next ones written for the line being passed.
  void Compare(std::string_view bytes) {
    if (Differs_ || bytes.empty()) return;
    if (bytes.size() > Line_.size() - Written_ ||
        (bytes.data() != Line_.data() + Written_ &&
         std::memcmp(bytes.data(), Line_.data() + Written_, bytes.size()) != 0))
      Differs_ = true;
    Written_ += bytes.size();
  }
  // `next` with the tail held before it: one piece where they lie together in the block.
  std::string_view Joined(std::string_view next) {
    if (Tail_.empty()) return next;
    const std::string_view tail = Tail_;
    Tail_ = {};
    if (tail.data() + tail.size() == next.data()) return {tail.data(), tail.size() + next.size()};
    File_.Write(tail);
    return next;
  }

  TFileWriter& File_;
  bool Differs_ = false;
  std::string_view Line_;    // the line being passed
  std::size_t Written_ = 0;  // how many bytes were written for it
  std::string_view Tail_;    // the end of the line changed last in a block, not yet written
};

}  // namespace qln
