#pragma once
// The one line at the bottom of a terminal that says how far a long run is: the files done
// of the files found, the speed and the file in progress, rewritten in place and removed
// before anything else is written there, and at the end. It shows only once the run has
// lasted a second, so a short run leaves the terminal as it was, and is redrawn at most ten
// times a second.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qln {

class TProgressLine {
 public:
  using TClock = std::chrono::steady_clock;

  // The line goes to `terminal`, whose width it keeps within (as it was at the start).
  explicit TProgressLine(std::FILE* terminal);

  // The run has ended `done` of the `found` files, read `bytes` in all, and is at `file`
  // (shown as Visibly shows it, and only when the line is drawn).
  void Update(std::int64_t done, std::int64_t found, const std::string& file, std::int64_t bytes);
  // Removes the line where it is shown.
  void Clear();

  // "12 of 216 files, 48.3 MB/s: " and as much of the end of `file` (a text a terminal
  // may be given) as leaves the whole
  // within `columns` columns (a cut path begins with "..."); MB are a million bytes.
  static std::string Text(std::int64_t done, std::int64_t found, const std::string& file, double megabytesPerSecond,
                          int columns);

 private:
  std::FILE* Terminal_;
  int Columns_;
  TClock::time_point Start_;
  TClock::time_point Drawn_;
  bool Shown_ = false;
};

}  // namespace qln
