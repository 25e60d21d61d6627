#pragma once
// Putting a file's earlier content back in place of what it holds now, for an undo: each
// step is one rename or one removal, taken only while the name still leads to the file the
// undo looked at, with the file's directory locked as same-file mode locks it to replace.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/Files.h"

namespace qln {

// Renames `fromName` in the directory `fromDirectory` (open) to the path `to`, while `to`
// leads to the file `current`, or, where `current` is nothing, while nothing has the name.
// Both lie on one file system. False (errno set) otherwise.
bool RenameInPlaceOf(int fromDirectory, const std::string& fromName, const std::string& to,
                     const std::optional<TFileId>& current);

// Removes `path` while it still leads to the file `current`.
bool RemoveIfStill(const std::string& path, const TFileId& current);

// Links the file `fromName` in the directory `fromDirectory` (open) beside `path` under a
// hidden name (as a working file's), its path in `made`; false (errno set) when it cannot.
bool LinkBeside(int fromDirectory, const std::string& fromName, const std::string& path, std::string& made);

// Makes a copy of the content of the open file `from` beside `path`, under a hidden name
// (as a working file's), with the mode, owner and group given and the extended
// attributes of `from`, written to the disk; its path in `made`. False (nothing left) when
// any step fails; an owner that cannot be given is left out, as a run leaves it.
bool CopyBeside(int from, const std::string& path, mode_t mode, uid_t owner, gid_t group, std::string& made);

}  // namespace qln
