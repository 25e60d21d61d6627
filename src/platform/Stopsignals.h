#pragma once
// An unattended run ended by SIGINT (Ctrl-C), SIGTERM (kill, a scheduler's time limit) or
// SIGHUP (a closed terminal, a logout) stops the way a run stopped from the window does:
// the file in progress is abandoned whole and the log says so. The handlers only request
// the stop; the run notices it where it may stop.

#include <csignal>
#include <iterator>

#include "platform/Stoprequest.h"

namespace qln {

class TStopSignals {
 public:
  // From here on the three signals request `stop`, except one that was ignored when the
  // process started (nohup); the dispositions found are put back when the object goes.
  // One at a time in a process.
  explicit TStopSignals(TStopRequest& stop);
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The first of the signals that came, 0 while none did. Later ones change nothing.
  int Caught() const;

 private:
  static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction Previous_[std::size(Signals)]{};
};

}  // namespace qln
