#pragma once
// The ignore files that hold for the folder a walk is in, as ripgrep and git combine them:
// - ".ignore" files hold anywhere, those of the folders above the walk's top too, and
//   before every git file: the deepest that says anything of an entry decides;
// - inside a git working tree (a folder with a ".git", a folder or a file), the
//   ".gitignore" files of its folders from the tree's top down, the deepest that says
//   anything deciding, then the repository's info/exclude, then the user's excludes file,
//   each matched from the working tree's top. A working tree inside another ends the
//   outer one's files;
// - a ".gitignore" outside any working tree says nothing.
// Rule files are opened relative to the folder's descriptor and never through a link (as
// git reads them); the user's excludes file lies outside the tree and may be a link.
// Folders are pushed as the walk enters them and popped as it leaves; an entry's question
// costs no allocation and no system call.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ignorerules.h"

namespace qln {

// The names in a folder that its rule files go by, as bits: a walk that has listed the
// folder says which it holds, and entering it looks up none of the others.
enum TRuleNames : unsigned {
  NoRuleNames = 0,
  GitName = 1,        // ".git"
  GitignoreName = 2,  // ".gitignore"
  IgnoreName = 4,     // ".ignore"
  AnyRuleNames = 7,   // not known: each is looked up
};

// The bit of TRuleNames that `name` (of a folder's entry) is, or NoRuleNames.
inline unsigned RuleNameOf(std::string_view name) {
  if (!name.starts_with('.')) return NoRuleNames;
  return name == ".git" ? GitName : name == ".gitignore" ? GitignoreName : name == ".ignore" ? IgnoreName : NoRuleNames;
}

class TIgnoreStack {
 public:
  // The walk enters the folder `folder`, open as `fd`: its path from "/" without the first
  // "/" and ending in "/" ("" for "/" itself), each folder's path beginning with its
  // parent's. Its rule files are read; a ".git" in it makes it a working tree's top.
  // `names` says which of the names rule files go by the folder holds (TRuleNames).
  void Enter(int fd, std::string_view folder, unsigned names = AnyRuleNames);
  void Leave();
  // Forgets every folder entered, for a walk from another top folder of the same tree: the
  // user's excludes file, once read, is kept (it is the user's, whichever folder asks).
  void Restart();
  // Whether the entry at `path` (from "/", without the first "/", ending in its `name`)
  // of the folder entered last is left out. `path` begins with that folder's path.
  bool Ignored(std::string_view path, std::string_view name, bool folder) const;
  // The rule files that exist but could not be read (a link among them), by their paths.
  const std::vector<std::string>& Unreadable() const { return Unreadable_; }

 private:
  struct TFile {
    TIgnoreRules Rules;
    std::size_t Base;  // the length of its folder's path: its entries' paths begin there
  };
  struct TWorktree {
    std::size_t Base;
    std::size_t GitignoresFrom;  // its first .gitignore in Gitignores_
    TIgnoreRules Excludes;
  };
  struct TLevel {
    std::size_t Ignores, Gitignores, Worktrees;
  };

  // Reads the rule file `name` of the folder open as `fd` (at `folder`) into `rules`;
  // false where it has none.
  bool Read(int fd, const char* name, std::string_view folder, TIgnoreRules& rules);
  bool ReadOpen(int fd, const std::string& path, TIgnoreRules& rules);
  void EnterWorktree(int fd, std::string_view folder);
  static TIgnoreMatch Match(const TIgnoreRules& rules, std::size_t base, std::string_view path, std::string_view name,
                            bool folder) {
    if (rules.Empty()) return TIgnoreMatch::None;
    return rules.Match(std::string_view(path.data() + base, path.size() - base), name, folder);
  }

  std::vector<TFile> Ignores_, Gitignores_;
  std::vector<TWorktree> Worktrees_;
  std::vector<TLevel> Levels_;
  TIgnoreRules User_;
  bool UserRead_ = false;
  std::string Content_;
  std::vector<std::string> Unreadable_;
};

}  // namespace qln
