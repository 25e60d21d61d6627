/*
 * Lists a folder through the tree walk, all or nothing, and makes missing folders by trying the
 * deepest first and going up only on ENOENT.
 */
#include "platform/Folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Treewalk.h"

namespace qln {

std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter) {
  TTreeWalk walk(directory.ends_with('/') ? directory : directory + "/", {filter}, false);
  std::vector<std::string> files;
  while (const std::string* file = walk.Next()) files.push_back(*file);
  return walk.FailedFolder().empty() ? files : std::vector<std::string>();
}

bool MakeFoldersBelow(const std::string& base, const std::string& below) {
  if (below.empty()) return true;
  const std::string folder = base + below;
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  // A folder above it is missing too: made first, then this one.
  const std::size_t parentEnd = below.rfind('/', below.size() - 2);
  // For "a/b/" the search starts before the final slash and gives "a/". For "a/" it finds none, so
  // a missing base fails instead of being made.
  const std::string parent = parentEnd == std::string::npos ? std::string() : below.substr(0, parentEnd + 1);
  return !parent.empty() && MakeFoldersBelow(base, parent) && (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST);
}

}  // namespace qln
