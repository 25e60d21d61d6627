#include "platform/Folders.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/Files.h"
#include "platform/Utf8matching.h"

namespace qln {

namespace {

// What a directory row makes of an entry of the open folder `folder`: a regular file, a
// folder, or a symbolic link to either (the rule for links is kept as the link is opened);
// anything else is nothing to it. The entry's type spares the look-up where it is known.
enum class TEntryKind : unsigned char { Other, File, Folder };

TEntryKind KindOf(int folder, const dirent& entry) {
  if (entry.d_type == DT_REG) return TEntryKind::File;
  if (entry.d_type == DT_DIR) return TEntryKind::Folder;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return TEntryKind::Other;
  struct stat st;
  if (fstatat(folder, entry.d_name, &st, 0) != 0) return TEntryKind::Other;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  return TEntryKind::Other;
}

bool TakenByFilter(const char* name, const std::string& filter) {
  return name[0] != '.' && fnmatch(filter.c_str(), name, 0) == 0;
}

}  // namespace

bool ListFolder(DIR* folder, const std::string& filter, bool withFolders, TFolderListing& listing) {
  listing.Files.clear();
  listing.Folders.clear();
  const int fd = dirfd(folder);
  TUtf8Matching utf8;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (!entry) break;
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    const bool takenAsFile = TakenByFilter(name, filter);
    // A file the filter leaves out needs no look-up, unless it might be a folder.
    if (!takenAsFile && (!withFolders || entry->d_type == DT_REG)) continue;
    const TEntryKind kind = KindOf(fd, *entry);
    if (kind == TEntryKind::File && takenAsFile)
      listing.Files.emplace_back(name);
    else if (withFolders && kind == TEntryKind::Folder)
      listing.Folders.emplace_back(name);
  }
  if (errno != 0) return false;
  std::sort(listing.Files.begin(), listing.Files.end());
  std::sort(listing.Folders.begin(), listing.Folders.end());
  return true;
}

std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter) {
  TFolderListing listing;
  if (!IsAbsolutePath(directory)) return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(directory.c_str()), closedir);
  if (!folder || !ListFolder(folder.get(), filter, false, listing)) return {};
  return std::move(listing.Files);
}

bool MakeFoldersBelow(const std::string& base, const std::string& below) {
  if (below.empty()) return true;
  const std::string folder = base + below;
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  // A folder above it is missing too: made first, then this one.
  const std::size_t parentEnd = below.rfind('/', below.size() - 2);
  const std::string parent = parentEnd == std::string::npos ? std::string() : below.substr(0, parentEnd + 1);
  return !parent.empty() && MakeFoldersBelow(base, parent) && (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST);
}

bool FindFilesTakes(const std::string& name, const std::string& filter) {
  TUtf8Matching utf8;
  return !name.empty() && !filter.empty() && TakenByFilter(name.c_str(), filter);
}

}  // namespace qln
