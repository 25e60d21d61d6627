#include "platform/Treewalk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace qln {

TTreeWalk::TTreeWalk(std::string directory, std::string filter, bool subfolders, std::vector<TFileId> passedOver)
    : Directory_(std::move(directory)),
      Filter_(std::move(filter)),
      Subfolders_(subfolders),
      PassedOver_(std::move(passedOver)) {}

const std::string* TTreeWalk::Next() {
  if (!Started_) {
    Started_ = true;
    if (!IsAbsolutePath(Directory_)) {
      FailedFolder_ = Directory_;
      FolderMissing_ = true;
      return nullptr;
    }
    if (!Enter("", nullptr, {}) || Filter_.empty()) return nullptr;
  }
  while (!Stack_.empty()) {
    TFrame& frame = Stack_.back();
    const TFolderListing& listing = frame.Listing;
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
  if (!Entered_.insert(id).second) return true;
  if (!ListFolder(frame.Open.get(), Filter_, Subfolders_, frame.Listing)) return Fail(path, !entry);
  FilesListed_ += static_cast<std::int64_t>(frame.Listing.Files.size());
  Stack_.push_back(std::move(frame));
  return true;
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
  const auto edge = [&](std::int64_t k) { return frame.Share.From + each * k + (rest * k + parts - 1) / parts; };
  const auto k = static_cast<std::int64_t>(index);
  return {edge(k), edge(k + 1)};
}

bool TTreeWalk::Entered(const std::string& directory) const {
  struct stat st;
  return stat(directory.c_str(), &st) == 0 && Entered_.contains(TFileId{st.st_dev, st.st_ino});
}

}  // namespace qln
