#include "platform/Treewalk.h"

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
    if (!Enter("", true, {}) || Filter_.empty()) return nullptr;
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
      const TFolderListing::TFolder& folder = listing.Folders[frame.Folders];
      const TShare share = PartOf(frame, listing.Files.size() + frame.Folders++);
      // Enter adds a frame: `frame` is not used after it.
      if (!Enter(frame.Relative + folder.Name + "/", folder.Link, share)) return nullptr;
      continue;
    }
    Stack_.pop_back();
  }
  return nullptr;
}

bool TTreeWalk::Enter(const std::string& relative, bool mayBeLink, TShare share) {
  TFrame frame;
  frame.Relative = relative;
  frame.Share = share;
  const bool top = relative.empty();
  const auto wanted = [&](const TFileId& id) {
    if (!top && std::find(PassedOver_.begin(), PassedOver_.end(), id) != PassedOver_.end()) return false;
    return Entered_.insert(id).second;
  };
  const std::string path = Directory_ + relative;
  switch (ListFolder(path, mayBeLink, wanted, Filter_, Subfolders_, frame.Listing)) {
    case TFolderOpening::Listed:
      Stack_.push_back(std::move(frame));
      return true;
    case TFolderOpening::NotWanted:
      return true;
    case TFolderOpening::Failed:
      break;
  }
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
