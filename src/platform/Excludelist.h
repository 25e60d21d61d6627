#pragma once
// A directory row's excludes: shell wildcards of what its walk leaves out, matched as its
// filter is (TShellWildcard).
//   "node_modules/"  ends in "/": the folders of that name, wherever they are, and all
//                    below them (a walk never enters them);
//   "docs/old/"      the same for a folder's path below the row's directory;
//   "docs/*.html"    holds a "/" elsewhere: the files whose path below the row's directory
//                    it matches, "*" and "?" never matching a "/";
//   "/*.txt"         a leading "/" says the same as no "/": a path from the row's directory;
//   "*.min.js"       no "/": the files of that name, wherever they are.
// Empty wildcards (and "/" alone) leave nothing out.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Shellwildcard.h"

namespace qln {

class TExcludeList {
 public:
  explicit TExcludeList(const std::vector<std::string>& wildcards);

  bool Empty() const {
    return FileNames_.empty() && FilePaths_.empty() && FolderNames_.empty() && FolderPaths_.empty();
  }
  // `path` is the entry's path below the row's directory, ending in its `name` (both end
  // where their string ends, as for TShellWildcard); `folder` says what the entry is.
  bool LeavesOut(std::string_view path, std::string_view name, bool folder) const;

 private:
  static bool AnyMatches(const std::vector<TShellWildcard>& wildcards, std::string_view text);

  std::vector<TShellWildcard> FileNames_, FilePaths_, FolderNames_, FolderPaths_;
};

}  // namespace qln
