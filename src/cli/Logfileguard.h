#pragma once
// The run log file is made (and so emptied) before the run reads its first file, and its
// lines would mix with what a run writes: it must be none of the files the run takes.

#include <string>
#include <vector>

#include "platform/Sqldatabase.h"
#include "store/Settings.h"

namespace qln {

// Why a run log at `logFileName` must not be made for a run of the profiles `profileIds`
// (as ProfilesToRun gives them): "a source of <profile>" or "a target of <profile>" for
// the first file of theirs it is; empty when it is none. Files are compared as SamePlace
// does; a directory row counts with the files its search finds, and with the log itself
// where the search would take it once it is made. A profile whose rows cannot be read is
// passed over (also one with a row number that is no number): its run fails before it
// takes any file.
std::string LogFileClash(const std::vector<TProfileId>& profileIds, TSqlQuery& query, const std::string& logFileName);

}  // namespace qln
