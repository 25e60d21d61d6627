#pragma once
// Folders: the files of a folder a directory row takes by a name filter, and folders made
// below a target.

#include <string>
#include <vector>

namespace qln {

// The regular files directly inside `directory` whose names match `filter` (TNameFilter),
// hidden files left out, in byte order of name; symbolic links to regular files among
// them (which are followed as OpenEntry says): what a directory row without subfolders,
// excludes or ignore files takes (TTreeWalk). None where the folder cannot be read.
std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter);

// Makes the folders of `below` (a relative path ending in "/") that are missing under the
// folder `base` (with its "/"), which must exist: each with the mode a folder made now gets
// (0777 less the umask). True when they are all there afterwards (errno set otherwise).
bool MakeFoldersBelow(const std::string& base, const std::string& below);

}  // namespace qln
