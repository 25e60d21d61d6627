#pragma once
// Exit statuses of qln without its window, for the command line and the history's commands.

namespace qln {

inline constexpr int ExitOk = 0;           // everything named ran (or nothing was named)
inline constexpr int ExitRunFailed = 1;    // a run failed (the run log says why), or the settings database is unusable
inline constexpr int ExitUsage = 2;        // malformed command line, a batch and a profile, or a log file
                                           // that is the settings database or the program
inline constexpr int ExitStoppedBy = 128;  // + the signal (SIGINT, SIGTERM, SIGHUP) that stopped a run

}  // namespace qln
