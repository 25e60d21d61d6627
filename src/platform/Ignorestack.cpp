/*
 * Keeps a stack of parsed ignore rules in step with a folder walk and answers from it whether an
 * entry is left out. Enter notes the current stack heights, then pushes what the folder adds;
 * Leave cuts back to those heights, so the two calls must pair up. Ignored does no reading: it
 * searches the stacks from the deepest file outwards, and the first file with an opinion decides.
 */
#include "platform/Ignorestack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Gitfiles.h"

namespace qln {

namespace {

// O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; ReadOpen then turns it away
// as not regular.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The full path of `name` in the folder `folder` (its path from "/" without the "/").
std::string FullPath(std::string_view folder, std::string_view name = {}) {
  std::string path;
  path.reserve(1 + folder.size() + name.size());
  path += '/';
  path += folder;
  path += name;
  return path;
}

}  // namespace

void TIgnoreStack::Enter(int fd, std::string_view folder, unsigned names) {
  Levels_.push_back({Ignores_.size(), Gitignores_.size(), Worktrees_.size()});
  struct stat st;
  if ((names & GitName) && fstatat(fd, ".git", &st, 0) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
    EnterWorktree(fd, folder);
  TIgnoreRules rules;
  if ((names & IgnoreName) && Read(fd, ".ignore", folder, rules)) Ignores_.push_back({std::move(rules), folder.size()});
  // Comes after EnterWorktree, so a working tree's top folder already counts as inside it and its
  // own .gitignore is read.
  if ((names & GitignoreName) && !Worktrees_.empty() && Read(fd, ".gitignore", folder, rules))
    Gitignores_.push_back({std::move(rules), folder.size()});
}

void TIgnoreStack::EnterWorktree(int fd, std::string_view folder) {
  const std::string top = FullPath(folder);
  // The flag is set before the attempt, so a missing or unreadable user file is not looked for
  // again at the next working tree.
  if (!UserRead_) {
    UserRead_ = true;
    const std::string user = UserExcludesFile(top);
    if (!user.empty()) ReadOpen(open(user.c_str(), ReadFlags), user, User_);
  }
  TWorktree worktree{folder.size(), Gitignores_.size(), {}};
  const int excludes = OpenRepositoryExcludes(fd);
  // The path given here only labels a failure in Unreadable_; in a linked working tree the opened
  // file lies elsewhere.
  if (excludes >= 0) ReadOpen(excludes, top + ".git/info/exclude", worktree.Excludes);
  Worktrees_.push_back(std::move(worktree));
}

void TIgnoreStack::Restart() {
  Ignores_.clear();
  Gitignores_.clear();
  Worktrees_.clear();
  Levels_.clear();
  Unreadable_.clear();
}

void TIgnoreStack::Leave() {
  // Needs an Enter not yet left: back() on an empty Levels_ is undefined, also after Restart.
  const TLevel level = Levels_.back();
  Levels_.pop_back();
  Ignores_.erase(Ignores_.begin() + static_cast<std::ptrdiff_t>(level.Ignores), Ignores_.end());
  Gitignores_.erase(Gitignores_.begin() + static_cast<std::ptrdiff_t>(level.Gitignores), Gitignores_.end());
  Worktrees_.erase(Worktrees_.begin() + static_cast<std::ptrdiff_t>(level.Worktrees), Worktrees_.end());
}

bool TIgnoreStack::Read(int fd, const char* name, std::string_view folder, TIgnoreRules& rules) {
  const int file = openat(fd, name, ReadFlags | O_NOFOLLOW);
  if (file < 0 && errno == ENOENT) return false;
  return ReadOpen(file, FullPath(folder, name), rules);
}

// Takes over `fd` and closes it on every path. True only when `rules` was replaced by at least one
// rule, so a file of comments alone is never stacked.
bool TIgnoreStack::ReadOpen(int fd, const std::string& path, TIgnoreRules& rules) {
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) Unreadable_.push_back(path);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  if (!ReadWholeFile(fd, Content_)) {
    Unreadable_.push_back(path);
    return false;
  }
  rules = TIgnoreRules(Content_);
  return !rules.Empty();
}

bool TIgnoreStack::Ignored(std::string_view path, std::string_view name, bool folder) const {
  for (auto file = Ignores_.rbegin(); file != Ignores_.rend(); ++file)
    if (const TIgnoreMatch match = Match(file->Rules, file->Base, path, name, folder); match != TIgnoreMatch::None)
      return match == TIgnoreMatch::Ignored;
  if (Worktrees_.empty()) return false;
  const TWorktree& worktree = Worktrees_.back();
  // Stops at the innermost tree's first .gitignore: with two from an outer tree and one from this,
  // GitignoresFrom is 2 and only index 2 is asked.
  for (std::size_t i = Gitignores_.size(); i > worktree.GitignoresFrom; --i)
    if (const TIgnoreMatch match = Match(Gitignores_[i - 1].Rules, Gitignores_[i - 1].Base, path, name, folder);
        match != TIgnoreMatch::None)
      return match == TIgnoreMatch::Ignored;
  for (const TIgnoreRules* rules : {&worktree.Excludes, &User_})
    if (const TIgnoreMatch match = Match(*rules, worktree.Base, path, name, folder); match != TIgnoreMatch::None)
      return match == TIgnoreMatch::Ignored;
  return false;
}

}  // namespace qln
