#pragma once
// The run history on the command line: `qln --history` lists the runs, `qln --undo [N]`
// takes one back.

#include <cstdio>

namespace qln {

// The runs, newest first, one per line: number, start and end, name, files changed, status,
// and the undo that took it back. The exit status.
int ListHistory(std::FILE* out, std::FILE* err);

// `--undo` or `--undo N` (argv[0] is "--undo"): every file left is named on `err`; the
// exit status (ExitOk when every file came back, ExitRunFailed otherwise, ExitUsage for
// malformed arguments).
int UndoFromCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace qln
