#pragma once
// The unattended side of the program entry: reads the arguments and, when they name a
// batch or a profile, runs it without any window.

#include <cstdio>
#include <optional>

#include "cli/Exitstatus.h"
#include "platform/Sqldatabase.h"

namespace qln {

// The exit status, or nothing when the arguments ask for the window (no arguments).
// The usage text, the warning and the reason a log file is refused or cannot be created
// go to `err`; "--help" and "-h" print the usage to `out`, "--list" the batches and
// profiles of the settings database (ListCatalogue). Before a batch or profile runs or the
// list is read, the settings database is made ready (PrepareSettingsDatabase); a failure
// there is one line on `err` and ExitRunFailed. While a batch or profile runs, SIGINT,
// SIGTERM and SIGHUP stop it (TStopSignals): its log ends with the stop line and the
// status is ExitStoppedBy + the first of them that came.
// Plain C streams, not iostreams: their set-up at start-up costs an unattended run more
// than the writing of its few lines.
std::optional<int> RunCommandLine(int argc, const char* const* argv, TSqlQuery& query, std::FILE* out, std::FILE* err);

}  // namespace qln
