#pragma once
// The files a directory row takes, one after another: the files of its folder that match
// its filter, and where it takes subfolders, those of every folder below it. A folder's
// files come in byte order of name, then its subfolders in byte order, each whole before
// the next; so runs and logs are repeatable. Only the listings of the folders on the way
// down are held, never the whole tree.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Files.h"

namespace qln {

class TTreeWalk {
 public:
  // The part of the walk a file stands for, [From, To) of Whole: a folder's part is split
  // equally among its files and its subfolders, so a bar can move without the tree being
  // counted first.
  static constexpr std::int64_t Whole = std::int64_t{1} << 40;
  struct TShare {
    std::int64_t From = 0;
    std::int64_t To = Whole;
  };

  // `directory` ends in "/". A folder that cannot be read fails the walk, the top one
  // included. With `subfolders`, the folders `passedOver` (a target tree inside the source
  // tree) are never entered, nor any folder a second time (a link loop ends). Without, the
  // walk takes what FindFiles finds.
  TTreeWalk(std::string directory, std::string filter, bool subfolders, std::vector<TFileId> passedOver = {});

  // The next file's path below the directory ("page.html", "sub/page.html"), valid until
  // the next call; nullptr at the end, or where a folder could not be read.
  const std::string* Next();
  // The part of the walk the file Next gave last stands for.
  TShare Share() const { return Share_; }
  // The folder that could not be read (its full path, with "/"); empty when none failed.
  const std::string& FailedFolder() const { return FailedFolder_; }
  // The folder that failed is the top one, and it is missing or no folder (or its path is
  // not absolute).
  bool FolderMissing() const { return FolderMissing_; }
  const std::string& Directory() const { return Directory_; }
  const std::string& Filter() const { return Filter_; }
  // The existing folder `directory` was entered by the walk so far.
  bool Entered(const std::string& directory) const;

 private:
  struct TIdHash {
    std::size_t operator()(const TFileId& id) const noexcept {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.Inode) * 31 +
                                        static_cast<std::uint64_t>(id.Device));
    }
  };
  struct TFrame {
    std::string Relative;  // the folder's path below the directory, with "/" ("" at the top)
    TFolderListing Listing;
    std::size_t Files = 0;    // files given
    std::size_t Folders = 0;  // subfolders entered (or passed over)
    TShare Share;
  };
  // Enters the folder `relative` (which takes `share`); false when it cannot be read.
  bool Enter(const std::string& relative, bool mayBeLink, TShare share);
  // Part `index` of the frame's share, split into its files and subfolders.
  static TShare PartOf(const TFrame& frame, std::size_t index);

  std::string Directory_;
  std::string Filter_;
  bool Subfolders_;
  std::vector<TFileId> PassedOver_;
  std::unordered_set<TFileId, TIdHash> Entered_;
  std::vector<TFrame> Stack_;
  bool Started_ = false;
  std::string Current_;
  TShare Share_;
  std::string FailedFolder_;
  bool FolderMissing_ = false;
};

}  // namespace qln
