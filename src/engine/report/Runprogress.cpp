/*
 * Turns bytes read into bar positions: StartRow sets the step, ShareRow the file's part of it,
 * StartFile its start and span, and Read moves within them.
 */
#include "engine/report/Runprogress.h"

#include <algorithm>

namespace qln {

void TRunProgress::MoveTo(int position) {
  RowStart_ = position;
  Step_ = 0;
  FileSize_ = 0;
  Reported_ = position;
  if (Bar_) Bar_->Move(position);
}

void TRunProgress::StartRow(int step) {
  Step_ = step;
  ShareRow(0, 1, 1);
  FileSize_ = 0;
}

void TRunProgress::ShareRow(std::int64_t from, std::int64_t to, std::int64_t whole) {
  ShareFrom_ = from;
  ShareTo_ = to;
  ShareWhole_ = whole;
}

void TRunProgress::StartFile(std::int64_t size) {
  FileStart_ = RowStart_ + static_cast<int>(Step_ * ShareFrom_ / ShareWhole_);
  // The span is the difference of two rounded ends, so neighbours meet without gaps: a step of 100
  // over three files gives 33, 33 and 34.
  FileSpan_ = RowStart_ + static_cast<int>(Step_ * ShareTo_ / ShareWhole_) - FileStart_;
  FileSize_ = std::max<std::int64_t>(0, size);
  FileRead_ = 0;
}

// Needs FileSize_ above 0, which Read checks, as it divides by it.
void TRunProgress::ReadPosition() {
  // A file that grew while it is read is at its end once its first size is read.
  const double done = static_cast<double>(std::min(FileRead_, FileSize_)) / static_cast<double>(FileSize_);
  Report(FileStart_ + static_cast<int>(FileSpan_ * done));
}

void TRunProgress::FinishRow() {
  RowStart_ += Step_;
  FileSize_ = 0;
  Report(RowStart_);
}

void TRunProgress::Report(int position) {
  if (position == Reported_) return;
  Reported_ = position;
  if (Bar_) Bar_->Move(position);
}

}  // namespace qln
