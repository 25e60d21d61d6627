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
// and the second also set in `unusable`, when given.
std::optional<int> FindBatchProfile(bool ByID, bool IsBatch, int id, const std::string& name, TSqlQuery& query,
                                    TRunLog& log, std::string* unusable) {
  const char* kind = IsBatch ? "Batch" : "Profile";
  std::optional<int> found;
  if (IsBatch) {
    if (const auto batch = ByID ? FindBatch(query, TBatchId(id)) : FindBatch(query, name)) found = batch->Value;
  } else {
    if (const auto profile = ByID ? FindProfile(query, TProfileId(id)) : FindProfile(query, name))
      found = profile->Value;
  }
  if (!found) log.WriteFailure(std::string(kind) + (ByID ? " ID no exist." : " name no exist."), "");
  if (found == 0) {
    const std::string reason = std::string(kind) + " ID 0 is not valid.";
    log.WriteLogLine(reason);
    if (unusable) *unusable = reason;
    found.reset();
  }
  return found;
}

// How the history names a run of the batch or profile `name`.
std::string HistoryRunName(bool isBatch, const std::string& name) { return (isBatch ? "batch " : "profile ") + name; }

}  // namespace

std::optional<std::vector<TProfileId>> ProfilesToRun(bool ByID, bool IsBatch, int id, const std::string& name,
                                                     TSqlQuery& query, TRunLog& log, std::string* unusable) {
  const TSqlReadTransaction lookup(query.Connection());
  const std::optional<int> found = FindBatchProfile(ByID, IsBatch, id, name, query, log, unusable);
  if (!found) return std::nullopt;
  if (IsBatch) return ReadBatchMembers(query, TBatchId(*found));
  return std::vector<TProfileId>{TProfileId(*found)};
}

bool RunBatchProfile(bool ByID, bool IsBatch, int id, const std::string& name, TSqlQuery* query,
                     const TLogMemo* logMemo, const std::string& logFileName, const TProgressBar* progressBar,
                     TStopRequest* stop, std::string* logFileError, TDiffSink* preview, TRunReport* report) {
  TFileWriter logFile;
  // A log file that cannot be made fails the run before anything runs or is logged.
  if (!logFileName.empty() && !logFile.Create(logFileName)) {
    if (logFileError)
      *logFileError = "Cannot create the log file " + logFileName + ": " +
                      (IsAbsolutePath(logFileName) ? std::strerror(errno) : "the path is not absolute");
    return false;
  }
  TRunLog log(logMemo, logFileName.empty() ? nullptr : &logFile, stop);
  log.Preview = preview;
  log.Report = report;
  // A preview writes nothing, so it has nothing to record.
  std::unique_ptr<THistoryRecorder> history;
  std::string historyProblem;
  if (!preview && !THistoryRecorder::FromEnvironment(HistoryRunName(IsBatch, name), history, historyProblem)) {
    log.WriteFailure(historyProblem, "");
    logFile.Close();
    return false;
  }
  log.History = history.get();
  bool result = false;
  try {
    if (query && (ByID ? id > 0 : !name.empty())) {
      result = ResolveBatchProfile(ByID, IsBatch, id, name, *query, log, progressBar);
    } else {
      log.WriteFailure("Incorrect input parameters.", "");
    }
  } catch (...) {
    result = false;
  }
  // A stop that came after the last place the run looked for one still ends the log, so
  // that the log says what the caller is told.
  if (log.StopNoticed()) result = false;
  if (history) {
    const std::int64_t run = history->FilesRecorded() > 0 ? history->Run() : 0;
    const std::string ended = history->End(result ? RunWhole : (stop && stop->Honoured() ? RunStopped : RunFailed));
    if (!ended.empty()) log.WriteLogLine(ended);
    if (run > 0 && log.Report) log.Report->Recorded(run);
  }
  // A run log that did not reach its file is a failed run, whatever it says.
  if (!logFile.Close()) result = false;
  return result;
}

bool ResolveBatchProfile(bool ByID, bool IsBatch, int id, const std::string& name, TSqlQuery& query, TRunLog& log,
                         const TProgressBar* progressBar) {
  bool result = false;
  try {
    query.Close();
    if (const auto found = ProfilesToRun(ByID, IsBatch, id, name, query, log)) {
      const std::vector<TProfileId>& profileIDs = *found;
      if (log.History && ByID)
        log.History->SetName(HistoryRunName(
            IsBatch, IsBatch ? ReadBatchName(query, TBatchId(id)) : ReadProfileName(query, TProfileId(id))));
      if (profileIDs.empty()) {
        log.WriteFailure("Batch is empty.", "");
      } else {
        if (IsBatch) log.WriteLogLine("Open Batch");
        result = RunProfileList(profileIDs, query, log, progressBar);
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

bool RunProfileList(const std::vector<TProfileId>& profileIDs, TSqlQuery& query, TRunLog& log,
                    const TProgressBar* progressBar) {
  TRunProgress progress(progressBar, log.Report);
  progress.MoveTo(0);
  const int share = profileIDs.empty() ? ProgressMax : ProgressMax / static_cast<int>(profileIDs.size());
  bool result = true;
  try {
    for (std::size_t i = 0; result && i < profileIDs.size(); ++i) {
      TProfileProc profile;
      result = profile.Load(query, profileIDs[i], log, &progress, share) && profile.Run();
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
