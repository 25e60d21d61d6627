#pragma once
// A request to stop a run, made by the user (the window's Stop) or by a signal, and
// noticed by the run at the places where it may stop: a file's start and between blocks.
// The request is one lock-free flag, so a signal handler or another thread may set it at
// any moment; the run alone says whether it stopped.

#include <atomic>

namespace qln {

class TStopRequest {
 public:
  // From any thread, and from a signal handler.
  void Request() noexcept { Requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return Requested_.load(std::memory_order_relaxed); }
  // The run noticed the request and stopped (its log says so); set by the run's thread.
  void Honour() { Honoured_ = true; }
  bool Honoured() const { return Honoured_; }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the flag");
  std::atomic<bool> Requested_{false};
  bool Honoured_ = false;
};

}  // namespace qln
