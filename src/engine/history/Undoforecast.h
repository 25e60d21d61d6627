#pragma once
// What an undo will do with each file of a run, foreseen for the question asked before it.
// It looks at each file's status alone, so it is quick on a run of many large files: a file
// whose kind, presence or size no longer is what the run left has changed since the run
// and will be left. One that changed within the same size shows as restored here; the undo
// itself compares its hash, leaves it and names it.

#include <cstdint>
#include <string>

#include "engine/history/Runundo.h"
#include "store/Runhistory.h"

namespace qln {

// The outcome an undo of the run will have for `file`, as far as its status tells.
TUndoFile ForeseeUndo(const THistoryFile& file);

// One line for the question: "Restore /a/b.txt", "Remove /a/new.txt (run 7 created it)",
// or "Leave " and what the undo's result will say of a file left.
std::string DescribeForeseenUndo(const TUndoFile& file, std::int64_t run);

}  // namespace qln
