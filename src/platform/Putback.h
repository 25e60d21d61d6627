#pragma once
// Putting a file's earlier content back in place of what it holds now, for an undo: each
// step is one rename or one removal in the file's folder, taken only while the name still
// leads to the file the undo looked at, with the folder locked as same-file mode locks it
// to replace. Every step is made in the folder as it was opened and checked, never
// through its path again: a folder put in its place meanwhile (a link to another) is not
// written to.

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/Files.h"

namespace qln {

// The folder of `path`, open, where it is the folder `expected` (any folder where nothing
// is expected); -1 otherwise (errno set: ESTALE for another folder).
int OpenFolderOf(const std::string& path, const std::optional<TFileId>& expected);

// Renames `fromName` in the directory `fromDirectory` (open) to `name` in the folder
// `folder` (open), while `name` leads to the file `current`, or, where `current` is
// nothing, while nothing has the name. Both lie on one file system. False (errno set)
// otherwise.
bool RenameInPlaceOf(int fromDirectory, const std::string& fromName, int folder, const std::string& name,
                     const std::optional<TFileId>& current);

// Removes `name` from the folder `folder` (open) while it still leads to the file `current`.
bool RemoveIfStill(int folder, const std::string& name, const TFileId& current);

// Links the file `fromName` in the directory `fromDirectory` (open) into the folder `folder`
// (open) beside `name`, under a hidden name (as a working file's) put in `made`; false
// (errno set) when it cannot.
bool LinkBeside(int fromDirectory, const std::string& fromName, int folder, const std::string& name, std::string& made);

// Makes a copy of the content of the open file `from` in the folder `folder` beside `name`,
// under a hidden name (as a working file's) put in `made`, with the mode, owner and group
// given and the extended attributes of `from`, written to the disk. False (nothing left)
// when any step fails; an owner that cannot be given is left out, as a run leaves it.
bool CopyBeside(int from, int folder, const std::string& name, mode_t mode, uid_t owner, gid_t group,
                std::string& made);

}  // namespace qln
