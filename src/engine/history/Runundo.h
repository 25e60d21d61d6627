#pragma once
// Takes a recorded run back, file by file: a file that still holds, by size and hash, what
// the run wrote gets its earlier content back (mode, owner and attributes as the run found
// them) in one step, or goes when the run created it; any other file is left as it is. The
// undo is a run of the history itself, so it can be taken back in its turn. No Qt: the
// command line and the window both call it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Outcome.h"
#include "store/Runhistory.h"

namespace qln {

enum class TUndoOutcome {
  Restored,  // its earlier content is back
  Removed,   // the run had created it, and it is gone
  Changed,   // it no longer holds what the run wrote: left
  NotKept,   // its earlier content was over the history's limit: left
  Failed,    // it could not be put back (Reason): left
};

struct TUndoFile {
  std::string Path;
  TUndoOutcome Outcome = TUndoOutcome::Failed;
  std::string Reason;  // for Failed
};

struct TUndoReport {
  std::int64_t Run = 0;      // the run taken back
  std::int64_t UndoRun = 0;  // the undo's own number in the history (0: it changed nothing)
  std::vector<TUndoFile> Files;
  // Why nothing was done at all (no history, no such run, ...); empty otherwise.
  std::string Problem;
  // Every file came back.
  bool AllBack() const;
};

// Which run an undo without a number takes back: the newest not undone yet (so that the
// next undo takes the undo back), or the newest neither undone nor an undo (so that undo
// after undo walks back through the runs).
enum class TNewestRun { NotUndone, NotAnUndo };

// The run an undo takes back, and its files not undone yet, in the order the undo takes them.
struct TRunToUndo {
  THistoryRun Run;
  std::vector<THistoryFile> Files;
};
// The run an undo of `run` takes back (0: the newest `newest` says); failed when there is
// none to take back, or the history cannot be read.
TOutcome<TRunToUndo> RunToUndo(std::int64_t run, TNewestRun newest);

// Takes back the run `run` (0: the newest `newest` says).
TUndoReport UndoRun(std::int64_t run, TNewestRun newest = TNewestRun::NotUndone);

// Why the entry `file` is refused ("" when it is not): it names its kept content by no name
// the history gives one (a path, one that holds "..", another run's), which an undo would
// take for the old content and move onto the file's path.
std::string RefusedEntry(const THistoryFile& file);

// A line that says what became of the file in the undo of `run` ("... changed since run N").
std::string DescribeUndoFile(const TUndoFile& file, std::int64_t run);

}  // namespace qln
