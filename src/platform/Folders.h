#pragma once
// Folders: the files a directory row takes by a name filter, and folders made below a target.

#include <dirent.h>

#include <string>
#include <vector>

namespace qln {

// The regular files directly inside `directory` whose names match `filter` with the
// shell's wildcards, hidden files left out, in byte order of name; symbolic links to
// regular files among them (which are followed as OpenEntry says).
std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter);

// A folder's entries as a directory row takes them, each kind in byte order of name: the
// regular files whose names match the filter (as FindFiles), and, where asked for, the
// folders, hidden ones left out; symbolic links to either among them.
struct TFolderListing {
  std::vector<std::string> Files;
  std::vector<std::string> Folders;
};

// Lists the open folder `folder` into `listing`; false (errno set) when it cannot be read.
bool ListFolder(DIR* folder, const std::string& filter, bool withFolders, TFolderListing& listing);

// Makes the folders of `below` (a relative path ending in "/") that are missing under the
// folder `base` (with its "/"), which must exist: each with the mode a folder made now gets
// (0777 less the umask). True when they are all there afterwards (errno set otherwise).
bool MakeFoldersBelow(const std::string& base, const std::string& below);

// Whether FindFiles takes a regular file called `name` (without a directory) by `filter`.
bool FindFilesTakes(const std::string& name, const std::string& filter);

}  // namespace qln
