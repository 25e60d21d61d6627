#pragma once
// The one entry through which a batch or a single profile is run, from the command line
// and from the window: opens the log file, finds the batch or profile, and runs its
// profiles in order with the progress bar, reporting every failure in the run log.

#include <optional>
#include <string>
#include <vector>

#include "engine/pass/Diffsink.h"
#include "engine/report/Runlog.h"
#include "platform/Sqldatabase.h"
#include "platform/Uicallbacks.h"
#include "store/Settings.h"

namespace qln {

inline constexpr int ProgressMax = 100000;

// True when the whole batch or profile ran without a failure. `logFileName` empty: no
// log file; one that cannot be created fails the run before anything runs, and
// `logFileError` (when given) gets a line naming the path and the reason. A request on
// `stop` (when given) stops the run at its next file or block, or at its end: the file in
// progress is abandoned, the log says so, the result is false and the request honoured.
// `preview`, when given, makes the run a preview (TRunLog::Preview): nothing is written.
// `report`, when given, hears what the run does (TRunLog::Report).
bool RunBatchProfile(bool ByID, bool IsBatch, int id, const std::string& name, TSqlQuery* query,
                     const TLogMemo* logMemo, const std::string& logFileName, const TProgressBar* progressBar,
                     TStopRequest* stop = nullptr, std::string* logFileError = nullptr, TDiffSink* preview = nullptr,
                     TRunReport* report = nullptr);

// The profile found, or the batch's profiles in their order; nothing
// when neither is there, or the row found has the key 0 (logged; the key's reason also in
// `unusable`, when given, for a caller that says it elsewhere too). The look-ups share one
// read of the database.
std::optional<std::vector<TProfileId>> ProfilesToRun(bool ByID, bool IsBatch, int id, const std::string& name,
                                                     TSqlQuery& query, TRunLog& log, std::string* unusable = nullptr);

bool ResolveBatchProfile(bool ByID, bool IsBatch, int id, const std::string& name, TSqlQuery& query, TRunLog& log,
                         const TProgressBar* progressBar);

bool RunProfileList(const std::vector<TProfileId>& profileIDs, TSqlQuery& query, TRunLog& log,
                    const TProgressBar* progressBar);

}  // namespace qln
