#pragma once
// Runs a batch or a profile on a thread of its own, off the user-interface thread, so the
// window keeps repainting and its progress bar and Log tab follow the run. The run has a connection of its own to
// the settings database; its log lines, its progress positions and its end come back as
// queued signals, in the order the engine gave them.

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Stoprequest.h"
#include "platform/Uicallbacks.h"
#include "ui/Filerow.h"

namespace qln {

class TRunJob : public QObject {
  Q_OBJECT

 public:
  explicit TRunJob(QObject* parent = nullptr) : QObject(parent) {}
  // Waits for a run still going: its thread uses this object to the end.
  ~TRunJob() override;

  // Runs batch (`isBatch`) or profile `id` of the database at `databasePath` on a thread
  // of its own; the one run still finishing is waited for first.
  void Start(bool isBatch, int id, const std::string& databasePath);
  // Previews batch (`isBatch`) or profile `id` the same way: nothing is written;
  // PreviewReady brings the diff (at most PreviewLimit bytes of it), with the failures in
  // their place, before Finished.
  void StartPreview(bool isBatch, int id, const std::string& databasePath);
  static constexpr std::size_t PreviewLimit = 10 * 1024 * 1024;
  // Takes back run `run` of the history the same way: a line for each of its files in the
  // log, then one for the whole; Finished says whether every file came back.
  void StartUndo(std::int64_t run);
  // Waits until the run has ended; its signals may still be queued.
  void Wait();
  // Asks the run going to stop at its next file or block; nothing when none goes.
  void Stop();
  // The files done since it was called last, in the order they were done; a row's Line
  // counts lines of the log (of a preview: of the diff, without the counts that
  // PreviewReady puts before it).
  std::vector<TFileRow> TakeFilesDone();

 signals:
  void LogLine(const QString& text);
  void Position(int position);
  // `stopped`: the run noticed a Stop and ended there (its log says so), not `ok`.
  void Finished(bool ok, bool stopped);
  // A preview's files with their counts, then the diff; `cut`: it was longer than
  // PreviewLimit, and the rest is left out.
  void PreviewReady(const QString& files, const QString& diff, bool cut);
  // Files of the run or preview are done: TakeFilesDone has them. Said when the first of
  // them is kept, not again until they are taken.
  void FilesDone();

 private:
  // Keeps `row` for TakeFilesDone and says so (from the run's thread).
  void FileDone(const TFileRow& row);
  // The rows pass from the run's thread to the window's under the lock, which the
  // window's thread sees taken and released, not only a queued signal.
  std::mutex FilesMutex_;
  std::vector<TFileRow> FilesDone_;
  // A thread of its own rather than one of a pool: starting and joining it are the
  // hand-overs of the run's arguments and of its end that ThreadSanitizer can see.
  std::thread Thread_;
  // Starts `run` on the thread, with the log, the bar, a fresh stop request, and where the
  // log's last entry begins (a line of the Log tab).
  using TRun = std::function<bool(const TLogMemo&, const TProgressBar&, TStopRequest*, const std::function<int()>&)>;
  void StartThread(TRun run);
  // The request of the run going, or of the last one; a new one for every run.
  std::unique_ptr<TStopRequest> StopRequest_;
};

}  // namespace qln
