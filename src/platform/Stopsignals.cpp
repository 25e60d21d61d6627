#include "platform/Stopsignals.h"

#include <atomic>
#include <iterator>

namespace qln {

namespace {

// What a handler may touch: lock-free atomics only.
std::atomic<TStopRequest*> SignalledStop{nullptr};
std::atomic<int> FirstSignal{0};
static_assert(std::atomic<TStopRequest*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void RequestStop(int signal) {
  int none = 0;
  FirstSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  if (TStopRequest* stop = SignalledStop.load(std::memory_order_relaxed)) stop->Request();
}

}  // namespace

TStopSignals::TStopSignals(TStopRequest& stop) {
  FirstSignal.store(0, std::memory_order_relaxed);
  SignalledStop.store(&stop, std::memory_order_relaxed);
  struct sigaction handler {};
  handler.sa_handler = RequestStop;
  sigemptyset(&handler.sa_mask);
  // Interrupted calls go on: the run notices the request at its next stopping place.
  handler.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(Signals); ++i) {
    // A signal ignored by whoever started the run (nohup, a background job of a script)
    // stays ignored.
    sigaction(Signals[i], nullptr, &Previous_[i]);
    if (Previous_[i].sa_handler != SIG_IGN) sigaction(Signals[i], &handler, nullptr);
  }
}

TStopSignals::~TStopSignals() {
  for (std::size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &Previous_[i], nullptr);
  SignalledStop.store(nullptr, std::memory_order_relaxed);
}

int TStopSignals::Caught() const { return FirstSignal.load(std::memory_order_relaxed); }

}  // namespace qln
