#include "ui/Runjob.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/history/Runundo.h"
#include "engine/pass/Diffsink.h"
#include "engine/report/Runreport.h"
#include "engine/run/Bpprocessunit.h"
#include "engine/run/Previewreport.h"
#include "store/Maindatamoduleunit.h"

namespace qln {

namespace {

// What the window lists of a run's files, from what the run reports of them: a row for
// each file as it is done, handed to `done`, where its part of the text begins at
// `position()` when it is started (or passed over).
class TFilesReport : public TRunReport {
 public:
  TFilesReport(std::function<void(const TFileRow&)> done, std::function<int()> position, const TStopRequest* stop)
      : Done_(std::move(done)), Position_(std::move(position)), Stop_(stop) {}

  void ProfileStarted(const std::string&) override {}
  void FilesFound(std::int64_t) override {}
  void Read(std::size_t) override {}
  void Waiting() override {}
  void Recorded(std::int64_t) override {}

  void FileStarted(const std::string& source, const std::string& target) override {
    Row_ = {
        QString::fromStdString(source), QString::fromStdString(target), TFileOutcome::Unchanged, -1, {}, Position_()};
    InFile_ = true;
  }
  void Failed(const std::string& line, const std::string&, const std::string& reason) override {
    if (InFile_ && Row_.Reason.isEmpty())
      Row_.Reason = QString::fromStdString(reason.empty() ? line : line + " (" + reason + ")");
  }
  void FileSkipped(const std::string& source, const std::string& line) override {
    InFile_ = false;
    Done_({QString::fromStdString(source), {}, TFileOutcome::Skipped, -1, QString::fromStdString(line), Position_()});
  }
  void FileEnded(const TFileCounts* counts, bool done, bool changed) override {
    // A file passed over was told of already.
    if (!std::exchange(InFile_, false)) return;
    // A file the run stopped in is left as it was, as one passed over; the lines of a file
    // that stays as it was are modified in no file.
    const bool stopped = !done && Stop_ && Stop_->Honoured() && Row_.Reason.isEmpty();
    Row_.Outcome = done      ? (changed ? TFileOutcome::Changed : TFileOutcome::Unchanged)
                   : stopped ? TFileOutcome::Skipped
                             : TFileOutcome::Failed;
    if (stopped) Row_.Reason = RunStoppedText;
    if (counts) Row_.Modified = done && changed ? counts->Modified : 0;
    Done_(Row_);
  }

 private:
  std::function<void(const TFileRow&)> Done_;
  std::function<int()> Position_;
  const TStopRequest* Stop_;
  TFileRow Row_;
  bool InFile_ = false;
};

// The lines a piece of the diff adds to it: one for each LF.
int LinesIn(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The CR LF within a log entry, each of which the Log tab shows as a line break.
int LogEntryBreaks(std::string_view text) {
  int breaks = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) ++breaks;
  return breaks;
}

}  // namespace

TRunJob::~TRunJob() { Wait(); }

void TRunJob::Start(bool isBatch, int id, const std::string& databasePath) {
  StartThread([this, isBatch, id, databasePath](const TLogMemo& memo, const TProgressBar& bar, TStopRequest* stop,
                                                const std::function<int()>& logEntry) {
    // The store of the window stays on its own thread; the run reads through its own.
    TMainDataModule runStore(databasePath);
    // A file's part of the log begins with the entry that names it.
    TFilesReport files([this](const TFileRow& row) { FileDone(row); }, logEntry, stop);
    return RunBatchProfile({.What = TRunChoice::Key(isBatch, id),
                            .LogMemo = &memo,
                            .ProgressBar = &bar,
                            .Stop = stop,
                            .Report = &files},
                           &runStore.SQLQuery)
        .Whole;
  });
}

void TRunJob::StartPreview(bool isBatch, int id, const std::string& databasePath) {
  StartThread([this, isBatch, id, databasePath](const TLogMemo& memo, const TProgressBar& bar, TStopRequest* stop,
                                                const std::function<int()>&) {
    TMainDataModule runStore(databasePath);
    std::string diff, files;
    bool cut = false;
    int diffLines = 0;
    const auto put = [&](std::string_view text) {
      const std::size_t room = PreviewLimit - diff.size();
      cut = cut || text.size() > room;
      diff.append(text.substr(0, room));
      diffLines += LinesIn(text.substr(0, room));
    };
    TDiffSink sink(put);
    sink.FileShown = [&](const std::string& target, std::int64_t removed, std::int64_t added, TDiffSink::TTarget what) {
      files += target + ": " + std::to_string(removed) + " removed, " + std::to_string(added) + " added" +
               (what == TDiffSink::TTarget::New        ? ", a new target"
                : what == TDiffSink::TTarget::Existing ? ", replaces the existing target"
                                                       : "") +
               "\n";
    };
    // The failures stand where they came, between the files' diffs, as qln --preview says them.
    TPreviewReport report(put);
    const TLogMemo log = report.Memo(&memo);
    // A file's part of the diff begins where the diff stood when the file began.
    TFilesReport done([this](const TFileRow& row) { FileDone(row); }, [&diffLines] { return diffLines; }, stop);
    const bool ok = RunBatchProfile({.What = TRunChoice::Key(isBatch, id),
                                     .LogMemo = &log,
                                     .ProgressBar = &bar,
                                     .Stop = stop,
                                     .Preview = &sink,
                                     .Report = &done},
                                    &runStore.SQLQuery)
                        .Whole;
    files += report.Summary(sink);
    emit PreviewReady(QString::fromStdString(files),
                      QString::fromUtf8(diff.data(), static_cast<qsizetype>(diff.size())), cut);
    return ok;
  });
}

void TRunJob::StartUndo(std::int64_t run) {
  StartThread([run](const TLogMemo& memo, const TProgressBar& bar, TStopRequest*, const std::function<int()>&) {
    bar.Move(0);
    const TUndoReport report = UndoRun(run);
    std::size_t back = 0;
    for (const TUndoFile& file : report.Files) {
      back += file.Outcome == TUndoOutcome::Restored || file.Outcome == TUndoOutcome::Removed;
      memo.Append(DescribeUndoFile(file, report.Run));
    }
    if (report.Run != 0)
      memo.Append("Run " + std::to_string(report.Run) + " undone: " + std::to_string(back) + " of " +
                  std::to_string(report.Files.size()) + (report.Files.size() == 1 ? " file" : " files") + " back.");
    if (!report.Problem.empty()) memo.Append("Undo failed: " + report.Problem);
    bar.Move(100000);
    return report.AllBack();
  });
}

void TRunJob::StartThread(TRun run) {
  Wait();
  TakeFilesDone();  // a run's files are its own
  StopRequest_ = std::make_unique<TStopRequest>();
  Thread_ = std::thread([this, run = std::move(run), stop = StopRequest_.get()] {
    // Where the log's last entry began: the Log tab shows each CR LF within one as a break.
    int lines = 0, lastEntry = 0;
    const TLogMemo memo{.AppendLine = [this, &lines, &lastEntry](const std::string& text) {
      lastEntry = lines;
      lines += 1 + LogEntryBreaks(text);
      emit LogLine(QString::fromStdString(text));
    }};
    const TProgressBar bar{.SetPosition = [this](int position) { emit Position(position); }};
    const bool ok = run(memo, bar, stop, [&lastEntry] { return lastEntry; });
    emit Finished(ok, stop->Honoured());
  });
}

void TRunJob::Wait() {
  // Not joinable before the first run or after a join, so a repeated Wait returns at once.
  if (Thread_.joinable()) Thread_.join();
}

void TRunJob::FileDone(const TFileRow& row) {
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(FilesMutex_);
    first = FilesDone_.empty();
    FilesDone_.push_back(row);
  }
  // One signal for the rows the window has not taken yet: a run of many small files queues
  // one event for each batch the window takes, not one for each file.
  if (first) emit FilesDone();
}

std::vector<TFileRow> TRunJob::TakeFilesDone() {
  const std::lock_guard<std::mutex> lock(FilesMutex_);
  return std::exchange(FilesDone_, {});
}

void TRunJob::Stop() {
  if (StopRequest_) StopRequest_->Request();
}

}  // namespace qln
