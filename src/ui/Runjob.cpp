#include "ui/Runjob.h"

#include <algorithm>
#include <string_view>

#include "engine/history/Runundo.h"
#include "engine/pass/Diffsink.h"
#include "engine/run/Bpprocessunit.h"
#include "engine/run/Previewreport.h"
#include "store/Maindatamoduleunit.h"

namespace qln {

namespace {

TFileRow RowOf(const TFileDone& file, int line) {
  return {QString::fromStdString(file.Source),
          QString::fromStdString(file.Target),
          file.Outcome,
          file.Modified,
          QString::fromStdString(file.Reason),
          line};
}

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
  StartThread([isBatch, id, databasePath](const TLogMemo& memo, const TProgressBar& bar, TStopRequest* stop) {
    // The store of the window stays on its own thread; the run reads through its own.
    TMainDataModule runStore(databasePath);
    return RunBatchProfile(true, isBatch, id, "", &runStore.SQLQuery, &memo, "", &bar, stop);
  });
}

void TRunJob::StartPreview(bool isBatch, int id, const std::string& databasePath) {
  StartThread([this, isBatch, id, databasePath](const TLogMemo& memo, const TProgressBar& bar, TStopRequest* stop) {
    TMainDataModule runStore(databasePath);
    std::string diff, files;
    bool cut = false;
    int diffLines = 0, fileLine = 0;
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
    TLogMemo log = report.Memo(&memo);
    // A file's part of the diff begins where the diff stood when the file began.
    log.FileStarted = [&] { fileLine = diffLines; };
    log.FileDone = [&](const TFileDone& file) { emit FileDone(RowOf(file, fileLine)); };
    const bool ok = RunBatchProfile(true, isBatch, id, "", &runStore.SQLQuery, &log, "", &bar, stop, nullptr, &sink);
    files += report.Summary(sink);
    emit PreviewReady(QString::fromStdString(files),
                      QString::fromUtf8(diff.data(), static_cast<qsizetype>(diff.size())), cut);
    return ok;
  });
}

void TRunJob::StartUndo(std::int64_t run) {
  StartThread([run](const TLogMemo& memo, const TProgressBar& bar, TStopRequest*) {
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

void TRunJob::StartThread(std::function<bool(const TLogMemo&, const TProgressBar&, TStopRequest*)> run) {
  Wait();
  StopRequest_ = std::make_unique<TStopRequest>();
  Thread_ = std::thread([this, run = std::move(run), stop = StopRequest_.get()] {
    // A file's part of the log begins with the first line it wrote.
    int lines = 0, fileLine = 0;
    const TLogMemo memo{.AppendLine =
                            [this, &lines](const std::string& text) {
                              lines += 1 + LogEntryBreaks(text);
                              emit LogLine(QString::fromStdString(text));
                            },
                        .FileStarted = [&lines, &fileLine] { fileLine = lines; },
                        .FileDone = [this, &fileLine](const TFileDone& file) { emit FileDone(RowOf(file, fileLine)); }};
    const TProgressBar bar{.SetPosition = [this](int position) { emit Position(position); }};
    const bool ok = run(memo, bar, stop);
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
