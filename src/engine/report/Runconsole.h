#pragma once
// What an unattended run says besides its log, in the ways Linux tools say it:
// - every failure on standard error, one line "qln: <profile>: <log line>", with the path
//   concerned where the line has none and the system's reason where the line gives none,
//   whether or not there is a log file ("qln: no profile named 'x' ..." for a name that is
//   not there);
// - where standard error is a terminal: the progress line of a long run (TProgressLine),
//   and at the end one summary line ("Done: 216 files, 1,184 lines modified, 0 failed
//   (run 31)."), never where it is not, so cron mails stay as they were;
// - with --json: one JSON object per file on standard output, and one summary object.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/report/Progressline.h"
#include "engine/report/Runreport.h"

namespace qln {

class TRunConsole final : public TRunReport {
 public:
  // How the summary line says what was done.
  enum class TSummary : unsigned char {
    Run,            // "Done: 216 files, 1,184 lines modified, 0 failed (run 31)."
    OneOff,         // "Changed 42 lines in 7 files of 259 (run 31; qln --undo 31 takes it back)."
    OneOffPreview,  // "Would change 42 lines in 7 files of 259."
  };
  struct TWays {
    bool Terminal = false;  // `err` is a terminal: progress and summary
    bool Json = false;      // JSON Lines on `out`
    bool Failures = true;   // failures said on `err` (a preview says its own)
    TSummary Summary = TSummary::Run;
  };

  TRunConsole(std::FILE* out, std::FILE* err, TWays ways);

  // The run of the batch or profile `name` begins.
  void Begin(bool isBatch, const std::string& name);
  // The run has ended: `stopped` by a signal, else `ok` or failed. Where the run was begun
  // and found something to run, the summary line on a terminal, and the summary object.
  void End(bool ok, bool stopped);
  // The run could not begin for the reason `text`, which its caller said.
  void FailedBeforeRun(const std::string& text);
  // The summary's text, without its LF.
  std::string Summary(bool ok, bool stopped) const;
  std::string OneOffSummary(bool ok, bool stopped) const;

  void ProfileStarted(const std::string& name) override;
  void FilesFound(std::int64_t count) override;
  void FileStarted(const std::string& source, const std::string& target) override;
  void Read(std::size_t bytes) override;
  void Waiting() override { Read(0); }
  void FileEnded(const TFileCounts* counts, bool done, bool changed) override;
  void Failed(const std::string& line, const std::string& path, const std::string& reason) override;
  void Recorded(std::int64_t run) override { Run_ = run; }

 private:
  struct TFailure {
    std::string Line;
    std::string Path;
    std::string Reason;
  };
  // "": the run ended well, else "Stopped: " or "Failed: <why>: ".
  std::string Ending(bool ok, bool stopped) const;
  // The line on `err` for a failure.
  std::string FailureLine(const TFailure& failure) const;
  // Writes `text` to `stream` in one piece, the progress line taken away first.
  void Say(std::FILE* stream, const std::string& text);

  std::FILE* Out_;
  std::FILE* Err_;
  TWays Ways_;
  std::optional<TProgressLine> Progress_;
  bool IsBatch_ = false;
  std::string Named_;    // the batch or profile the run was asked for
  std::string Profile_;  // the profile in progress
  bool ProfileSeen_ = false;
  // The file in progress, as the report was told.
  bool InFile_ = false;
  std::string Source_, Target_;
  std::optional<TFailure> FileFailure_;
  std::optional<TFailure> FirstFailure_;
  std::int64_t Found_ = 0;
  std::int64_t Ended_ = 0;
  std::int64_t Done_ = 0;
  std::int64_t FilesFailed_ = 0;
  std::int64_t Changed_ = 0;
  std::int64_t Modified_ = 0;
  std::int64_t Bytes_ = 0;
  std::int64_t Run_ = 0;
};

}  // namespace qln
