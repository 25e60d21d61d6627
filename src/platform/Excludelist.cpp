/*
 * Sorts the wildcards once, at construction, into four lists, by folder or file and by path or
 * bare name, so that a look-up tries at most the two lists for its kind of entry.
 */
#include "platform/Excludelist.h"

namespace qln {

TExcludeList::TExcludeList(const std::vector<std::string>& wildcards) {
  for (std::string_view wildcard : wildcards) {
    const bool folder = wildcard.ends_with('/');
    if (folder) wildcard.remove_suffix(1);
    const bool path = wildcard.find('/') != std::string_view::npos;
    if (wildcard.starts_with('/')) wildcard.remove_prefix(1);
    if (wildcard.empty()) continue;
    std::vector<TShellWildcard>& into =
        folder ? (path ? FolderPaths_ : FolderNames_) : (path ? FilePaths_ : FileNames_);
    into.emplace_back(std::string(wildcard), path);
  }
}

bool TExcludeList::AnyMatches(const std::vector<TShellWildcard>& wildcards, std::string_view text) {
  for (const TShellWildcard& wildcard : wildcards)
    if (wildcard.Matches(text)) return true;
  return false;
}

bool TExcludeList::LeavesOut(std::string_view path, std::string_view name, bool folder) const {
  if (folder) return AnyMatches(FolderNames_, name) || AnyMatches(FolderPaths_, path);
  return AnyMatches(FileNames_, name) || AnyMatches(FilePaths_, path);
}

}  // namespace qln
