#pragma once
// Which entries of a tree a directory row takes: its filter (one wildcard or several,
// TNameFilter), its excludes (TExcludeList), the ignore files where the row honours them
// (TIgnoreStack), and hidden files and folders (names beginning with ".") where it takes
// them. A folder named ".git" is never entered, nor a file of that name taken, and hidden
// or not, the working files a run makes beside a file, and the records of its copies into
// files, are never sources.
//
// The walk asks as it goes: Begin with the row's directory, then for each entry of the
// folder it is in TakesFile or TakesFolder, Enter for a subfolder it goes into (and only
// for one TakesFolder took), Leave when it is done with it. The row's directory itself is
// always walked, whatever the ignore files of the folders above it say of it. An entry's
// question costs no allocation (once the longest path was met) and no system call;
// entering a folder costs an open of each ignore file that may hold there (none where
// the walk says the folder has none).

#include <string>
#include <string_view>
#include <vector>

#include "platform/Copyrecords.h"
#include "platform/Excludelist.h"
#include "platform/Ignorestack.h"
#include "platform/Namefilter.h"

namespace qln {

// A name beginning with ".": left out unless a row takes hidden files.
inline bool IsHiddenName(std::string_view name) { return name.starts_with('.'); }

// A name a run gives its working files beside a file (".name~" and six characters).
bool IsWorkingFileName(std::string_view name);

class TTreeRules {
 public:
  struct TSettings {
    std::string Filter{};
    std::vector<std::string> Excludes{};
    bool IgnoreFiles = false;
    bool Hidden = false;
  };

  explicit TTreeRules(const TSettings& settings);

  // The row's directory (absolute, ending in "/"), open as `fd`: with ignore files, those
  // of the folders above it that hold are read too. Rules begun again keep the user's
  // excludes file they read (git is asked for it once). `names`, where the walk listed the
  // folder first, says which names that rule files go by it holds (TRuleNames, RuleNameOf):
  // the others are not looked up.
  void Begin(const std::string& directory, int fd, unsigned names = AnyRuleNames);
  // The walk goes into the subfolder `name` of the folder it is in, open as `fd`.
  void Enter(int fd, std::string_view name, unsigned names = AnyRuleNames);
  void Leave();

  // Whether the regular file, or the folder, `name` of the folder the walk is in is taken.
  bool TakesFile(std::string_view name) {
    return Visible(name, false) && Filter_.Matches(Named(name)) && !LeftOut(false);
  }
  bool TakesFolder(std::string_view name) {
    if (!Visible(name, true)) return false;
    Named(name);
    return !LeftOut(true);
  }

  // The folder the walk is in, below the row's directory ("" there, else ending in "/").
  std::string_view Folder() const { return std::string_view(Path_).substr(Top_, Folder_ - Top_); }
  // The ignore files that exist but could not be read, by their paths.
  const std::vector<std::string>& Unreadable() const { return Ignores_.Unreadable(); }

 private:
  bool Visible(std::string_view name, bool folder) const {
    if (!IsHiddenName(name)) return true;
    return Hidden_ && name != "." && name != ".." && name != ".git" &&
           (folder || (!IsWorkingFileName(name) && !IsRecordName(name)));
  }
  // Puts `name` after the folder's path; the name as it now stands there.
  std::string_view Named(std::string_view name) {
    Path_.resize(Folder_);
    Path_ += name;
    return std::string_view(Path_).substr(Folder_);
  }
  // Whether the excludes or the ignore files leave out the entry Named last.
  bool LeftOut(bool folder) const;

  TNameFilter Filter_;
  TExcludeList Excludes_;
  TIgnoreStack Ignores_;
  bool IgnoreFiles_;
  bool Hidden_;
  // The path from "/" (without the first "/") of the folder the walk is in, then the
  // entry asked about: entries are matched where they stand, without a copy.
  std::string Path_;
  std::size_t Top_ = 0;     // where the row's directory ends in it
  std::size_t Folder_ = 0;  // where the entry's name begins
  std::vector<std::size_t> Folders_;
};

}  // namespace qln
