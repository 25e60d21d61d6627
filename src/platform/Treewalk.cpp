#include "platform/Treewalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace qln {

namespace {

// What a directory row makes of an entry: a regular file, a folder, or a symbolic link to
// either (the rule for links is kept as the link is opened); anything else is nothing to it.
enum class TKind : unsigned char { Other, File, Folder };

TKind KindOfStatus(const struct stat& st) {
  return S_ISREG(st.st_mode) ? TKind::File : S_ISDIR(st.st_mode) ? TKind::Folder : TKind::Other;
}

// The path with no link of `path`, or "" where it cannot be told.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Folders opened on the way down a path, closed on every way out.
struct THeldFolders {
  std::vector<int> Fds;
  THeldFolders() = default;
  THeldFolders(const THeldFolders&) = delete;
  THeldFolders& operator=(const THeldFolders&) = delete;
  ~THeldFolders() {
    for (const int fd : Fds) close(fd);
  }
};

}  // namespace

TTreeWalk::TTreeWalk(std::string directory, TTreeRules::TSettings rules, bool subfolders,
                     std::vector<TFileId> passedOver)
    : Directory_(std::move(directory)),
      Settings_(std::move(rules)),
      Rules_(Settings_),
      Subfolders_(subfolders),
      CheckLinks_(!Settings_.Excludes.empty() || Settings_.IgnoreFiles),
      PassedOver_(std::move(passedOver)) {}

const std::string* TTreeWalk::Next() {
  if (!Started_) {
    Started_ = true;
    if (!IsAbsolutePath(Directory_)) {
      FailedFolder_ = Directory_;
      FolderMissing_ = true;
      return nullptr;
    }
    if (!Enter("", nullptr, {}) || Settings_.Filter.empty()) return nullptr;
  }
  while (!Stack_.empty()) {
    TFrame& frame = Stack_.back();
    const TListing& listing = frame.Listing;
    if (frame.Files < listing.Files.size()) {
      Share_ = PartOf(frame, frame.Files);
      Current_ = frame.Relative + listing.Files[frame.Files++];
      return &Current_;
    }
    if (frame.Folders < listing.Folders.size()) {
      const TFolderEntry folder{frame.Folder(), listing.Folders[frame.Folders]};
      const TShare share = PartOf(frame, listing.Files.size() + frame.Folders++);
      // Enter adds a frame: `frame` is not used after it.
      if (!Enter(frame.Relative + folder.Name + "/", &folder, share)) return nullptr;
      continue;
    }
    Stack_.pop_back();
    // The directory's own frame was begun, not entered.
    if (!Stack_.empty()) Rules_.Leave();
  }
  return nullptr;
}

bool TTreeWalk::Enter(const std::string& relative, const TFolderEntry* entry, TShare share) {
  const std::string path = Directory_ + relative;
  int fd = -1;
  TEntryOpening opening;
  if (!entry) {
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    fd = OpenEntry(*entry, O_RDONLY | O_DIRECTORY, opening);
    if (fd < 0 && opening.Refused) {
      if (LinkSkipped) LinkSkipped(path.substr(0, path.size() - 1));
      return true;
    }
  }
  if (fd < 0) return Fail(path, !entry);
  TFrame frame;
  frame.Relative = relative;
  frame.Share = share;
  frame.Linked = entry && (entry->Linked || opening.Link);
  frame.Open.reset(fdopendir(fd));
  struct stat st;
  if (!frame.Open) {
    close(fd);
    return Fail(path, !entry);
  }
  if (fstat(fd, &st) != 0) return Fail(path, !entry);
  const TFileId id{st.st_dev, st.st_ino};
  // A target tree inside the source tree is no source; a folder reached again (a link loop)
  // was walked already.
  if (entry && std::find(PassedOver_.begin(), PassedOver_.end(), id) != PassedOver_.end()) return true;
  if (!Entered_.emplace(id, relative).second) return true;
  if (!List(frame.Open.get(), entry, frame.Listing)) return Fail(path, !entry);
  FilesListed_ += static_cast<std::int64_t>(frame.Listing.Files.size());
  Stack_.push_back(std::move(frame));
  return true;
}

bool TTreeWalk::List(DIR* folder, const TFolderEntry* entry, TListing& listing) {
  const int fd = dirfd(folder);
  // Every entry is read before the rules are asked about any: the folder's own rule files
  // hold for its entries, and the rules enter it knowing which of them it has.
  Names_.clear();
  Entries_.clear();
  unsigned ruleNames = NoRuleNames;
  for (;;) {
    errno = 0;
    const dirent* read = readdir(folder);
    if (!read) break;
    const char* name = read->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    ruleNames |= RuleNameOf(name);
    Entries_.push_back({Names_.size(), read->d_type});
    Names_ += name;
    Names_ += '\0';
  }
  if (errno != 0) return false;
  if (entry)
    Rules_.Enter(fd, entry->Name, ruleNames);
  else
    Rules_.Begin(Directory_, fd, ruleNames);
  for (const TRawEntry& raw : Entries_) {
    const char* name = Names_.data() + raw.Name;
    unsigned char type = raw.Type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_REG) {
      if (Rules_.TakesFile(name)) listing.Files.emplace_back(name);
    } else if (type == DT_DIR) {
      if (Subfolders_ && Rules_.TakesFolder(name)) listing.Folders.emplace_back(name);
    } else if (type == DT_LNK) {
      // A link the rules leave out by its name needs no look-up.
      const bool asFile = Rules_.TakesFile(name), asFolder = Subfolders_ && Rules_.TakesFolder(name);
      if ((!asFile && !asFolder) || fstatat(fd, name, &st, 0) != 0) continue;
      const TKind kind = KindOfStatus(st);
      if (kind == TKind::File && asFile && LinkTaken(fd, name, false))
        listing.Files.emplace_back(name);
      else if (kind == TKind::Folder && asFolder && LinkTaken(fd, name, true))
        listing.Folders.emplace_back(name);
    }
  }
  std::sort(listing.Files.begin(), listing.Files.end());
  std::sort(listing.Folders.begin(), listing.Folders.end());
  return true;
}

bool TTreeWalk::LinkTaken(int fd, const char* name, bool folder) {
  if (!CheckLinks_) return true;
  if (RealTop_.empty()) RealTop_ = RealPath(Directory_);
  // The link as the folder held open has it, whatever the folder's path leads to now.
  const std::string target = RealPath("/proc/self/fd/" + std::to_string(fd) + "/" + name);
  // A link whose end cannot be told is left to its opening.
  if (RealTop_.empty() || target.empty()) return true;
  const std::string top = RealTop_ == "/" ? RealTop_ : RealTop_ + "/";
  if (!target.starts_with(top)) return true;
  return RulesTake(std::string_view(target).substr(top.size()), folder);
}

bool TTreeWalk::RulesTake(std::string_view relative, bool folder) const {
  THeldFolders held;
  const int topFd = open(Directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (topFd < 0) return false;
  held.Fds.push_back(topFd);
  if (!Probe_) Probe_ = std::make_unique<TTreeRules>(Settings_);
  TTreeRules& rules = *Probe_;
  rules.Begin(Directory_, topFd);
  for (std::size_t slash; (slash = relative.find('/')) != std::string_view::npos; relative.remove_prefix(slash + 1)) {
    const std::string name(relative.substr(0, slash));
    if (name.empty()) continue;
    if (!rules.TakesFolder(name)) return false;
    const int sub = openat(held.Fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0) return false;
    held.Fds.push_back(sub);
    rules.Enter(sub, name);
  }
  if (relative.empty()) return true;
  return folder ? rules.TakesFolder(relative) : rules.TakesFile(relative);
}

bool TTreeWalk::Fail(const std::string& path, bool top) {
  FailedError_ = errno;
  FolderMissing_ = top && (errno == ENOENT || errno == ENOTDIR);
  FailedFolder_ = path;
  Stack_.clear();
  return false;
}

TTreeWalk::TShare TTreeWalk::PartOf(const TFrame& frame, std::size_t index) {
  const auto parts = static_cast<std::int64_t>(frame.Listing.Files.size() + frame.Listing.Folders.size());
  const std::int64_t span = frame.Share.To - frame.Share.From;
  // Rounded up, so that where the parts are whole numbers of a bar's positions (file k of
  // n in one folder) they stand exactly where k / n does.
  const std::int64_t each = span / parts, rest = span % parts;
  // A share [0, 10) in three parts has each 3 and rest 1, so the edges are 0, 4, 7 and 10, without
  // gap or overlap.
  const auto edge = [&](std::int64_t k) { return frame.Share.From + each * k + (rest * k + parts - 1) / parts; };
  const auto k = static_cast<std::int64_t>(index);
  return {edge(k), edge(k + 1)};
}

// Compares device and inode, so another path or a link to an entered folder matches as well; a
// path that stat cannot resolve gives false.
bool TTreeWalk::Entered(const std::string& directory) const {
  struct stat st;
  return stat(directory.c_str(), &st) == 0 && Entered_.contains(TFileId{st.st_dev, st.st_ino});
}

bool TTreeWalk::WouldTake(const std::string& path) const {
  const std::size_t nameStart = path.rfind('/') + 1;
  struct stat st;
  if (nameStart == 0 || stat(path.substr(0, nameStart).c_str(), &st) != 0) return false;
  const auto entered = Entered_.find(TFileId{st.st_dev, st.st_ino});
  return entered != Entered_.end() && RulesTake(entered->second + path.substr(nameStart), false);
}

}  // namespace qln
