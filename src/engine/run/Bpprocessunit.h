#pragma once
// The one entry through which a batch or a single profile is run, from the command line
// and from the window: opens the log file, keeps the history, finds the batch or profile,
// and runs its profiles in order with the progress bar, reporting every failure in the
// run log.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/pass/Diffsink.h"
#include "engine/pass/Runcontext.h"
#include "engine/report/Runlog.h"
#include "platform/Sqldatabase.h"
#include "platform/Uicallbacks.h"
#include "store/Settings.h"

namespace qln {

inline constexpr int ProgressMax = 100000;

// Which batch or profile a run takes: by its key (the window) or by its name (the command
// line).
struct TRunChoice {
  bool IsBatch = false;
  bool ByID = false;
  int Id = 0;
  std::string Name{};

  static TRunChoice Key(bool isBatch, int id) { return {.IsBatch = isBatch, .ByID = true, .Id = id}; }
  static TRunChoice Named(bool isBatch, std::string name) { return {.IsBatch = isBatch, .Name = std::move(name)}; }
  // A key above 0, or a name that is not empty: one that can name a row at all.
  bool Given() const { return ByID ? Id > 0 : !Name.empty(); }
};

// A run asked for: what it runs, where its log goes, what follows it, and its mode.
struct TRunRequest {
  TRunChoice What{};
  const TLogMemo* LogMemo = nullptr;  // the Log tab, or whatever takes the log's lines
  std::string LogFileName{};          // empty: no log file
  const TProgressBar* ProgressBar = nullptr;
  // A request on it stops the run at its next file or block, or at its end: the file in
  // progress is abandoned, the log says so, and the run is not whole.
  TStopRequest* Stop = nullptr;
  // A preview into this sink (nothing is written, and no history is kept); none: a run.
  TDiffSink* Preview = nullptr;
  TRunReport* Report = nullptr;  // hears what the run does (TRunLog::Report)
  // A profile given whole, made for this one run and never stored, runs in place of the
  // one What names; the history names its run HistoryName, and keeps none where that is
  // empty. StandardStreams as TProfileProc's.
  const TProfileSettings* Given = nullptr;
  std::string HistoryName{};
  bool StandardStreams = false;
};

// How a run ended.
struct TRunResult {
  // The whole batch or profile ran without a failure.
  bool Whole = false;
  // A log file that could not be created failed the run before anything ran: the line
  // that names its path and the reason; empty otherwise.
  std::string LogFileFailure;
};

// Runs what `request` asks for, reading the settings through `query` (none: the request
// fails, logged, unless the profile is given).
TRunResult RunBatchProfile(const TRunRequest& request, TSqlQuery* query);

// The profiles of the batch or the profile `what` names, in their order; nothing when
// neither is there, or the row found has the key 0 (logged; the key's reason also in
// Unusable, for a caller that says it elsewhere too). The look-ups share one read of the
// database.
struct TProfilesFound {
  std::optional<std::vector<TProfileId>> Profiles;
  std::string Unusable;
};
TProfilesFound ProfilesToRun(const TRunChoice& what, TSqlQuery& query, TRunLog& log);

bool ResolveBatchProfile(const TRunChoice& what, TSqlQuery& query, const TRunContext& run,
                         const TProgressBar* progressBar);

bool RunProfileList(const std::vector<TProfileId>& profileIDs, TSqlQuery& query, const TRunContext& run,
                    const TProgressBar* progressBar);

}  // namespace qln
