/*
 * Runs tries on one worker thread and gives out only the newest outcome. Request and Cancel raise
 * Requested_ under the lock, and Work compares it with the number it took before it stores an
 * outcome.
 */
#include "ui/Tryjob.h"

#include <utility>

namespace qln {

TTryJob::~TTryJob() {
  {
    const std::lock_guard lock(Mutex_);
    Quit_ = true;
    DropLocked();
  }
  Wake_.notify_one();
  if (Thread_.joinable()) Thread_.join();
}

void TTryJob::Request(TProfileSettings rules, TTrySample sample) {
  {
    const std::lock_guard lock(Mutex_);
    DropLocked();
    Waiting_ = TRequest{std::move(rules), std::move(sample), Requested_};
    if (!Thread_.joinable()) Thread_ = std::thread([this] { Work(); });
  }
  Wake_.notify_one();
}

void TTryJob::Cancel() {
  const std::lock_guard lock(Mutex_);
  DropLocked();
}

void TTryJob::DropLocked() {
  ++Requested_;
  Waiting_.reset();
  Done_.reset();
  if (Going_) Going_->Request();
}

std::optional<TTryOutcome> TTryJob::Take() {
  const std::lock_guard lock(Mutex_);
  if (DoneNumber_ != Requested_) Done_.reset();
  return std::exchange(Done_, std::nullopt);
}

void TTryJob::Work() {
  std::unique_lock lock(Mutex_);
  for (;;) {
    Wake_.wait(lock, [this] { return Quit_ || Waiting_; });
    if (Quit_) return;
    const TRequest request = std::move(*Waiting_);
    Waiting_.reset();
    TStopRequest stop;
    // Points at a local of this round, so it is set and cleared under the lock; DropLocked then
    // never reaches a stop request that is gone.
    Going_ = &stop;
    lock.unlock();
    TTryOutcome outcome = TryRules(request.Rules, request.Sample, &stop);
    lock.lock();
    Going_ = nullptr;
    // A try dropped meanwhile tells nobody.
    if (request.Number != Requested_) continue;
    Done_ = std::move(outcome);
    DoneNumber_ = request.Number;
    // Unlocked, so that a slot run directly by the signal can call Take.
    lock.unlock();
    emit Ready();
    lock.lock();
  }
}

}  // namespace qln
