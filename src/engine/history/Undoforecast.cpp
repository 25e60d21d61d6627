/*
 * Foresees an undo by taking the checks of UndoFile in the same order, but with one lstat in place
 * of opening, locking and hashing; the result then goes to DescribeForeseenUndo for its wording.
 */
#include "engine/history/Undoforecast.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qln {

TUndoFile ForeseeUndo(const THistoryFile& file) {
  TUndoFile result{file.Path, TUndoOutcome::Changed, ""};
  if (std::string refused = RefusedEntry(file); !refused.empty()) {
    result.Outcome = TUndoOutcome::Failed;
    result.Reason = std::move(refused);
    return result;
  }
  struct stat status {};
  // The name itself: where a link stands now, the undo will not follow it.
  const bool exists = ::lstat(file.Path.c_str(), &status) == 0;
  // A missing file is no failure: a run that deleted it left it so, and the undo can restore it.
  if (!exists && errno != ENOENT) {
    result.Outcome = TUndoOutcome::Failed;
    result.Reason = std::strerror(errno);
    return result;
  }
  if (exists != file.WrittenExists) return result;
  if (exists && (!S_ISREG(status.st_mode) || status.st_size != file.WrittenSize)) return result;
  // Tested before Kept, as an empty Kept means NotKept only where the run found a file.
  if (!file.Existed)
    result.Outcome = TUndoOutcome::Removed;
  else if (file.Kept.empty())
    result.Outcome = TUndoOutcome::NotKept;
  else
    result.Outcome = TUndoOutcome::Restored;
  return result;
}

std::string DescribeForeseenUndo(const TUndoFile& file, std::int64_t run) {
  switch (file.Outcome) {
    case TUndoOutcome::Restored:
      return "Restore " + file.Path;
    case TUndoOutcome::Removed:
      return "Remove " + file.Path + " (run " + std::to_string(run) + " created it)";
    default:
      // Gives, say, "Leave /a/b.txt: changed since run 7".
      return "Leave " + DescribeUndoFile(file, run);
  }
}

}  // namespace qln
