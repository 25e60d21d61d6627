#pragma once
// The ignore files of a git working tree that lie outside it: the repository's own
// (info/exclude in its git folder) and the user's (core.excludesFile).

#include <string>

namespace qln {

// Reads the whole of the regular file open as `fd` into `content`, and closes `fd`.
// False where it is not a regular file or a read fails (errno set).
bool ReadWholeFile(int fd, std::string& content);

// The repository's info/exclude for the working tree open as `worktreeFd`, open for
// reading; -1 where there is none. Its ".git" is the git folder, or a file that names it
// ("gitdir: ..."), as in a linked working tree or a submodule, whose git folder may in turn
// name the folder it shares ("commondir"), where info/exclude then lies.
int OpenRepositoryExcludes(int worktreeFd);

// The user's excludes file for the working tree at `worktree` (absolute, ending in "/"):
// core.excludesFile as git reads its configuration there (git itself is asked, so its
// levels, includes and "~/" all count, and a repository of another user has no say, as git
// decides), else $XDG_CONFIG_HOME/git/ignore or ~/.config/git/ignore. Empty where none is
// named.
std::string UserExcludesFile(const std::string& worktree);

}  // namespace qln
