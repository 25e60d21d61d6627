#include "ui/Runjob.h"

#include "engine/Bpprocessunit.h"
#include "store/Maindatamoduleunit.h"

namespace qln {

TRunJob::~TRunJob() { Wait(); }

void TRunJob::Start(bool isBatch, int id, const std::string& databasePath) {
  Wait();
  StopRequest_ = std::make_unique<TStopRequest>();
  Thread_ = std::thread([this, isBatch, id, databasePath, stop = StopRequest_.get()] {
    // The store of the window stays on its own thread; the run reads through its own.
    TMainDataModule runStore(databasePath);
    const TLogMemo memo{.AppendLine = [this](const std::string& text) { emit LogLine(QString::fromStdString(text)); }};
    const TProgressBar bar{.SetPosition = [this](int position) { emit Position(position); }};
    const bool ok = RunBatchProfile(true, isBatch, id, "", &runStore.SQLQuery, &memo, "", &bar, stop);
    emit Finished(ok, stop->Honoured());
  });
}

void TRunJob::Wait() {
  if (Thread_.joinable()) Thread_.join();
}

void TRunJob::Stop() {
  if (StopRequest_) StopRequest_->Request();
}

}  // namespace qln
