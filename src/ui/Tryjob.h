#pragma once
// Tries the rules on the sample off the window's thread (TryRules), one try at a time on a
// thread of its own, so that typing never waits for a long sample: a newer request stops
// the try going at its next block and takes its place, and only the outcome of the newest
// comes back. The outcome passes to the window's thread under a lock; the signal only
// says it is there.

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/pass/Trypass.h"
#include "platform/Stoprequest.h"
#include "store/Settings.h"

namespace qln {

class TTryJob : public QObject {
  Q_OBJECT

 public:
  explicit TTryJob(QObject* parent = nullptr) : QObject(parent) {}
  // Stops the try going and waits for its thread.
  ~TTryJob() override;

  // Tries `rules` on `sample`. A try still going or waiting is dropped: its outcome never
  // comes. The thread starts with the first request.
  void Request(TProfileSettings rules, TTrySample sample);
  // Drops the try going or waiting, as a newer request does, without another.
  void Cancel();
  // The outcome Ready told of; none where a newer request came since.
  std::optional<TTryOutcome> Take();

 signals:
  // An outcome is there for Take (from the try's thread).
  void Ready();

 private:
  struct TRequest {
    TProfileSettings Rules;
    TTrySample Sample;
    std::uint64_t Number = 0;
  };
  void Work();
  // Under the lock: the try going stops, a waiting one goes.
  void DropLocked();

  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::uint64_t Requested_ = 0;  // the number of the newest request
  std::optional<TRequest> Waiting_;
  TStopRequest* Going_ = nullptr;  // the stop request of the try going, while one goes
  std::optional<TTryOutcome> Done_;
  std::uint64_t DoneNumber_ = 0;
  bool Quit_ = false;
  std::thread Thread_;
};

}  // namespace qln
