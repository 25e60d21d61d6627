#pragma once
// The files a directory row takes, one after another: the files of its folder that its
// rules take (TTreeRules: its filter, excludes, ignore files, hidden files), and where it
// takes subfolders, those of every folder below it the rules take. A folder's files come
// in byte order of name, then its subfolders in byte order, each whole before the next;
// so runs and logs are repeatable. Only the listings of the folders on the way down are
// held, never the whole tree, and a folder the rules leave out is neither opened nor
// listed.
//
// Each folder on the way down is held open from its listing on, and its files and subfolders
// are opened in it by their names (TFolderEntry): a folder renamed away and replaced by a
// link meanwhile cannot lead the walk, or a run that edits what it gives, anywhere else. A
// symbolic link is followed only under the rule for links, decided as it is opened
// (OpenEntry). Where a row leaves anything out by excludes or ignore files, a link that
// leads into its own tree is taken only where the rules take what it leads to, where that
// stands: a link cannot bring back what they leave out.

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Files.h"
#include "platform/Treerules.h"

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
  // walk takes only the files of the directory itself that the rules take.
  TTreeWalk(std::string directory, TTreeRules::TSettings rules, bool subfolders, std::vector<TFileId> passedOver = {});

  // The next file's path below the directory ("page.html", "sub/page.html"), valid until
  // the next call; nullptr at the end, or where a folder could not be read.
  const std::string* Next();
  // The file Next gave last, in its folder, which stays open until the next call.
  TFolderEntry Entry() const {
    const TFrame& frame = Stack_.back();
    return {frame.Folder(), Current_.substr(frame.Relative.size()), frame.Linked};
  }
  // The part of the walk the file Next gave last stands for.
  TShare Share() const { return Share_; }
  // The folder that could not be read (its full path, with "/"); empty when none failed.
  const std::string& FailedFolder() const { return FailedFolder_; }
  // The folder that failed is the top one, and it is missing or no folder (or its path is
  // not absolute).
  bool FolderMissing() const { return FolderMissing_; }
  // Why it could not be read: its errno.
  int FailedError() const { return FailedError_; }
  // The files of the folders listed so far: those given, and those still to come of them.
  std::int64_t FilesListed() const { return FilesListed_; }
  const std::string& Directory() const { return Directory_; }
  // The existing folder `directory` was entered by the walk so far.
  bool Entered(const std::string& directory) const;
  // Whether the walk would have taken a file at `path` (absolute): its folder was entered
  // so far, and the rules take the file there. For a file that is not there yet.
  bool WouldTake(const std::string& path) const;

  // Called with the path (the directory's and below) of a link to a folder that is not
  // entered, as it is another user's (OpenEntry).
  std::function<void(const std::string& path)> LinkSkipped;

 private:
  // A folder's entries the walk takes, each kind in byte order of name.
  struct TListing {
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
  };
  struct TFrame {
    std::string Relative;  // the folder's path below the directory, with "/" ("" at the top)
    std::unique_ptr<DIR, int (*)(DIR*)> Open{nullptr, closedir};  // the folder, held
    TListing Listing;
    std::size_t Files = 0;    // files given
    std::size_t Folders = 0;  // subfolders entered (or passed over)
    TShare Share;
    bool Linked = false;  // reached through a symbolic link below the directory
    int Folder() const { return dirfd(Open.get()); }
  };
  // Enters the folder `relative` (which takes `share`), the entry `entry` of its parent (none
  // for the top folder, which is opened by its path); false when it cannot be read.
  bool Enter(const std::string& relative, const TFolderEntry* entry, TShare share);
  // The folder `path` could not be opened or read (errno says why): the walk ends there.
  bool Fail(const std::string& path, bool top);
  // Reads the open folder `folder` into `listing`, as the rules take its entries; the rules
  // enter it first (`name` in its parent, or none for the directory). False (errno set)
  // when it cannot be read.
  bool List(DIR* folder, const TFolderEntry* entry, TListing& listing);
  // The entry `name` of the folder open as `fd`, a link, leads where the rules take it.
  bool LinkTaken(int fd, const char* name, bool folder);
  // Whether the rules take the entry at `relative` below the directory (a folder where
  // `folder`), asked folder by folder from the directory down, as the walk asks.
  bool RulesTake(std::string_view relative, bool folder) const;
  // Part `index` of the frame's share, split into its files and subfolders.
  static TShare PartOf(const TFrame& frame, std::size_t index);

  std::string Directory_;
  TTreeRules::TSettings Settings_;
  TTreeRules Rules_;
  bool Subfolders_;
  bool CheckLinks_;      // links into the tree are asked about where they lead
  std::string RealTop_;  // the directory's path with no link, once a link asked for it
  // The entries of the folder being listed: their names one after another, each ended by
  // a NUL, and where each begins with its type; kept for the next folder's listing.
  std::string Names_;
  struct TRawEntry {
    std::size_t Name;
    unsigned char Type;
  };
  std::vector<TRawEntry> Entries_;
  // The rules RulesTake asks, begun again for each question (made at the first).
  mutable std::unique_ptr<TTreeRules> Probe_;
  std::vector<TFileId> PassedOver_;
  std::unordered_map<TFileId, std::string, TFileIdHash> Entered_;  // with their paths below it
  std::vector<TFrame> Stack_;
  bool Started_ = false;
  std::string Current_;
  TShare Share_;
  std::string FailedFolder_;
  bool FolderMissing_ = false;
  int FailedError_ = 0;
  std::int64_t FilesListed_ = 0;
};

}  // namespace qln
