/*
 * Turns the bytes read of a row's files into positions of a progress bar. A row takes `Step_`
 * units, shared evenly among its files, and a file's share fills with the part of it read.
 * StartRow resets the share to one file, so ShareRow has to come after it and before the first
 * StartFile.
 */
#include "engine/Runprogress.h"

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
  Files_ = 1;
  FilesStarted_ = 0;
  FileSize_ = 0;
}

void TRunProgress::ShareRow(std::size_t files) { Files_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(files)); }

void TRunProgress::StartFile(std::int64_t size) {
  const std::int64_t index = std::min(FilesStarted_++, Files_ - 1);
  // A step of 10 over 3 files gives shares starting at 0, 3 and 6 with spans 3, 3 and 4, so
  // rounding loses no unit.
  FileStart_ = RowStart_ + static_cast<int>(Step_ * index / Files_);
  FileSpan_ = RowStart_ + static_cast<int>(Step_ * (index + 1) / Files_) - FileStart_;
  FileSize_ = std::max<std::int64_t>(0, size);
  FileRead_ = 0;
}

void TRunProgress::ReadPosition() {
  // A file that grew while it is read is at its end once its first size is read.
  const double done = static_cast<double>(std::min(FileRead_, FileSize_)) / static_cast<double>(FileSize_);
  Report(FileStart_ + static_cast<int>(FileSpan_ * done));
}

void TRunProgress::FinishRow() {
  // The row ends at its full step even when fewer files were started than ShareRow announced.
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
