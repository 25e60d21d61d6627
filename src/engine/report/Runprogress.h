#pragma once
// The progress of a run on the bar's scale (0 to 100000), kept by the engine itself: the
// bar is only told, never asked. Each profile has its share of the bar and each of its
// source/target rows a step (the share divided by the number of rows); a row ends where
// the last finished row ended plus its step. Inside a row the bar follows the bytes read:
// a directory row gives each file found its part of the step (its folder's part shared
// equally among the folder's files and subfolders), and each file moves its part in
// proportion to the bytes read of it, so one large file moves the bar too.
//
// The bar hears of a position only when it changed; reading a block costs a few
// arithmetic operations and a comparison.

#include <cstddef>
#include <cstdint>

#include "engine/report/Runreport.h"
#include "platform/Uicallbacks.h"

namespace qln {

class TRunProgress {
 public:
  // `report`, when given, hears of every block read.
  explicit TRunProgress(const TProgressBar* bar = nullptr, TRunReport* report = nullptr) : Bar_(bar), Report_(report) {}

  // Puts the bar at `position` and tells it even when it stands there (a run's start and
  // end); the next row begins there.
  void MoveTo(int position);
  // A row that takes `step` positions begins where the last finished row ended.
  void StartRow(int step);
  // The row's next file takes [from, to) of `whole` of the row's step (a directory row's
  // file); a row is one file until told.
  void ShareRow(std::int64_t from, std::int64_t to, std::int64_t whole);
  // The row's next file begins; it is `size` bytes long.
  void StartFile(std::int64_t size);
  // `bytes` more of the file have been read.
  void Read(std::size_t bytes) {
    if (Report_) Report_->Read(bytes);
    FileRead_ += static_cast<std::int64_t>(bytes);
    if (FileSize_ > 0) ReadPosition();
  }
  // The row is done: the bar stands at its end.
  void FinishRow();

 private:
  void ReadPosition();
  // Tells the bar, when the position differs from the one it was told last.
  void Report(int position);

  const TProgressBar* Bar_;
  TRunReport* Report_;
  int RowStart_ = 0;
  int Step_ = 0;
  std::int64_t ShareFrom_ = 0;
  std::int64_t ShareTo_ = 1;
  std::int64_t ShareWhole_ = 1;
  int FileStart_ = 0;
  int FileSpan_ = 0;
  std::int64_t FileSize_ = 0;
  std::int64_t FileRead_ = 0;
  int Reported_ = -1;
};

}  // namespace qln
