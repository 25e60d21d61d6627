#include "engine/run/Bpprocessunit.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/history/Historyrecorder.h"
#include "engine/pass/Profileprocunit.h"
#include "engine/report/Runprogress.h"
#include "store/Settingsread.h"

namespace qln {

namespace {

// The row key of the batch or profile; nothing when there is none, or when its key is 0,
// which marks no row anywhere (only a database made by hand has one). Either is logged,
// and the second also set in `unusable`.
std::optional<int> FindBatchProfile(const TRunChoice& what, TSqlQuery& query, TRunLog& log, std::string& unusable) {
  const char* kind = what.IsBatch ? "Batch" : "Profile";
  std::optional<int> found;
  if (what.IsBatch) {
    if (const auto batch = what.ByID ? FindBatch(query, TBatchId(what.Id)) : FindBatch(query, what.Name))
      found = batch->Value;
  } else {
    if (const auto profile = what.ByID ? FindProfile(query, TProfileId(what.Id)) : FindProfile(query, what.Name))
      found = profile->Value;
  }
  if (!found) log.WriteFailure(std::string(kind) + (what.ByID ? " ID no exist." : " name no exist."), "");
  if (found == 0) {
    unusable = std::string(kind) + " ID 0 is not valid.";
    log.WriteLogLine(unusable);
    found.reset();
  }
  return found;
}

// How the history names a run of the batch or profile `name`.
std::string HistoryRunName(bool isBatch, const std::string& name) { return (isBatch ? "batch " : "profile ") + name; }

// The history the run keeps, as the environment asks (none in a preview, which writes
// nothing and so has nothing to record).
TOutcome<std::unique_ptr<THistoryRecorder>> RunHistory(const TRunRequest& request) {
  if (request.Preview || (request.Given && request.HistoryName.empty())) return std::unique_ptr<THistoryRecorder>();
  return THistoryRecorder::FromEnvironment(request.Given ? request.HistoryName
                                                         : HistoryRunName(request.What.IsBatch, request.What.Name));
}

// Runs the profile the request gives whole, as RunProfileList runs a stored one.
bool RunGivenProfile(const TRunRequest& request, const TRunContext& run) {
  TRunProgress progress(request.ProgressBar, run.Log.Report);
  progress.MoveTo(0);
  if (run.Log.Report) run.Log.Report->ProfileStarted(request.Given->Name);
  bool done = false;
  try {
    TProfileProc profile;
    profile.StandardStreams = request.StandardStreams;
    profile.Load(*request.Given, run, &progress, ProgressMax);
    done = profile.Run();
  } catch (...) {
    run.Log.WriteFailure(CaughtErrorText(), "", CaughtErrorReason());
  }
  progress.MoveTo(ProgressMax);
  return done;
}

}  // namespace

TProfilesFound ProfilesToRun(const TRunChoice& what, TSqlQuery& query, TRunLog& log) {
  const TSqlReadTransaction lookup(query.Connection());
  TProfilesFound result;
  const std::optional<int> found = FindBatchProfile(what, query, log, result.Unusable);
  if (!found) return result;
  if (what.IsBatch)
    result.Profiles = ReadBatchMembers(query, TBatchId(*found));
  else
    result.Profiles = std::vector<TProfileId>{TProfileId(*found)};
  return result;
}

TRunResult RunBatchProfile(const TRunRequest& request, TSqlQuery* query) {
  TRunResult result;
  TFileWriter logFile;
  const std::string& logFileName = request.LogFileName;
  // A log file that cannot be made fails the run before anything runs or is logged.
  if (!logFileName.empty() && !logFile.Create(logFileName)) {
    result.LogFileFailure = "Cannot create the log file " + logFileName + ": " +
                            (IsAbsolutePath(logFileName) ? std::strerror(errno) : "the path is not absolute");
    return result;
  }
  TRunLog log(request.LogMemo, logFileName.empty() ? nullptr : &logFile, request.Stop);
  log.Report = request.Report;
  TOutcome<std::unique_ptr<THistoryRecorder>> history = RunHistory(request);
  if (!history) {
    log.WriteFailure(history.Reason(), "");
    logFile.Close();
    return result;
  }
  const TRunContext run{.Log = log, .Preview = request.Preview, .History = history->get()};
  try {
    if (request.Given) {
      result.Whole = RunGivenProfile(request, run);
    } else if (query && request.What.Given()) {
      result.Whole = ResolveBatchProfile(request.What, *query, run, request.ProgressBar);
    } else {
      log.WriteFailure("Incorrect input parameters.", "");
    }
  } catch (...) {
    result.Whole = false;
  }
  // A stop that came after the last place the run looked for one still ends the log, so
  // that the log says what the caller is told.
  if (log.StopNoticed()) result.Whole = false;
  if (THistoryRecorder* recorder = run.History) {
    const std::int64_t number = recorder->FilesRecorded() > 0 ? recorder->Run() : 0;
    const bool stopped = request.Stop && request.Stop->Honoured();
    const std::string ended = recorder->End(result.Whole ? RunWhole : (stopped ? RunStopped : RunFailed));
    if (!ended.empty()) log.WriteLogLine(ended);
    if (number > 0 && log.Report) log.Report->Recorded(number);
  }
  // A run log that did not reach its file is a failed run, whatever it says.
  if (!logFile.Close()) result.Whole = false;
  return result;
}

bool ResolveBatchProfile(const TRunChoice& what, TSqlQuery& query, const TRunContext& run,
                         const TProgressBar* progressBar) {
  TRunLog& log = run.Log;
  bool result = false;
  try {
    query.Close();
    if (const auto found = ProfilesToRun(what, query, log).Profiles) {
      const std::vector<TProfileId>& profileIDs = *found;
      if (run.History && what.ByID)
        run.History->SetName(HistoryRunName(what.IsBatch, what.IsBatch ? ReadBatchName(query, TBatchId(what.Id))
                                                                       : ReadProfileName(query, TProfileId(what.Id))));
      if (profileIDs.empty()) {
        log.WriteFailure("Batch is empty.", "");
      } else {
        if (what.IsBatch) log.WriteLogLine("Open Batch");
        result = RunProfileList(profileIDs, query, run, progressBar);
      }
    }
  } catch (const TDbError& error) {
    // The settings database could not be read: which one, and why.
    log.WriteFailure(CaughtErrorText(), query.Connection().DatabasePath, error.what());
    log.WriteLogLine("Settings database " + query.Connection().DatabasePath + ": " + error.what());
    result = false;
  } catch (...) {
    log.WriteFailure(CaughtErrorText(), "", CaughtErrorReason());
    result = false;
  }
  query.Close();
  return result;
}

bool RunProfileList(const std::vector<TProfileId>& profileIDs, TSqlQuery& query, const TRunContext& run,
                    const TProgressBar* progressBar) {
  TRunProgress progress(progressBar, run.Log.Report);
  progress.MoveTo(0);
  const int share = profileIDs.empty() ? ProgressMax : ProgressMax / static_cast<int>(profileIDs.size());
  bool result = true;
  try {
    for (std::size_t i = 0; result && i < profileIDs.size(); ++i) {
      TProfileProc profile;
      result = profile.Load(query, profileIDs[i], run, &progress, share);
      // A read its caller holds ends before the files: the window may save settings meanwhile.
      query.Connection().EndHeldRead();
      result = result && profile.Run();
    }
  } catch (...) {
    // The bar ends full on every way out; the caller reports what was thrown.
    progress.MoveTo(ProgressMax);
    throw;
  }
  progress.MoveTo(ProgressMax);
  return result;
}

}  // namespace qln
