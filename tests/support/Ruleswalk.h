#pragma once
// A walk of a tree that asks a TTreeRules about every entry, as a directory row's walk does:
// folders are held open and entered relative to their parent's descriptor, never through
// a link, and what the rules leave out is never opened.

#include <string>
#include <utility>
#include <vector>

#include "platform/Treerules.h"

namespace qln::test {

struct TTaken {
  std::vector<std::string> Files;    // paths below the directory, in byte order
  std::vector<std::string> Folders;  // the folders entered, each ending in "/"
};

// The entries of the folder open as `fd` but "." and "..", in byte order of name, each with
// its type (DT_REG, DT_DIR, or DT_LNK for a link and anything else).
std::vector<std::pair<std::string, unsigned char>> FolderEntries(int fd);

// Walks `directory` (absolute, without a final "/").
TTaken WalkTaken(TTreeRules& rules, const std::string& directory);

}  // namespace qln::test
