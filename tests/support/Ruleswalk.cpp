/*
 * Walks a directory tree depth first and collects the files and folders that the rules let
 * through. Each folder is listed whole before the rules enter it, because they are told at that
 * moment which rule files it holds. The same sorted listing then drives the recursion. When a
 * folder's content is done, Leave comes before its descriptor is closed.
 */
#include "support/Ruleswalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qln::test {

std::vector<std::pair<std::string, unsigned char>> FolderEntries(int fd) {
  // A duplicate shares the position: the listing starts at the beginning, however often.
  const int listed = dup(fd);
  // fdopendir takes over the duplicate, so closedir closes that one and the caller's descriptor
  // stays open.
  DIR* dir = listed < 0 || lseek(listed, 0, SEEK_SET) != 0 ? nullptr : fdopendir(listed);
  if (!dir) {
    if (listed >= 0) close(listed);
    throw std::runtime_error("cannot list a folder");
  }
  std::vector<std::pair<std::string, unsigned char>> entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    struct stat st;
    // Some file systems report no type. The entry itself is examined, so a link to a folder does
    // not pass for a folder.
    if (type == DT_UNKNOWN && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    entries.emplace_back(name, type);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

namespace {

using TEntries = std::vector<std::pair<std::string, unsigned char>>;

// The names of rule files the folder holds, as the walk tells the rules.
unsigned RuleNames(const TEntries& entries) {
  unsigned names = NoRuleNames;
  for (const auto& entry : entries) names |= RuleNameOf(entry.first);
  return names;
}

void WalkFolder(TTreeRules& rules, int fd, const TEntries& entries, const std::string& relative, TTaken& taken) {
  for (const auto& [name, type] : entries) {
    if (type == DT_REG && rules.TakesFile(name)) taken.Files.push_back(relative + name);
    if (type != DT_DIR || !rules.TakesFolder(name)) continue;
    const int folder = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) throw std::runtime_error("cannot open " + relative + name);
    taken.Folders.push_back(relative + name + "/");
    const TEntries inside = FolderEntries(folder);
    // Between Enter and Leave the rules answer for this folder, so the recursion has to lie
    // between them.
    rules.Enter(folder, name, RuleNames(inside));
    WalkFolder(rules, folder, inside, relative + name + "/", taken);
    rules.Leave();
    close(folder);
  }
}

}  // namespace

TTaken WalkTaken(TTreeRules& rules, const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + directory);
  TTaken taken;
  const TEntries entries = FolderEntries(fd);
  rules.Begin(directory + "/", fd, RuleNames(entries));
  WalkFolder(rules, fd, entries, "", taken);
  close(fd);
  // The walk goes by name within a folder and so meets "a/x" before "a.txt"; among whole paths
  // "a.txt" comes first, as '.' is below '/'.
  std::sort(taken.Files.begin(), taken.Files.end());
  return taken;
}

}  // namespace qln::test
