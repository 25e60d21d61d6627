#include "platform/Treerules.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Treewalk.h"
#include "support/Ruleswalk.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;
using TFiles = std::vector<std::string>;

constexpr const char* Git = "/usr/bin/git";

// Writes the file, making the folders on its way.
void Write(const std::string& path, const std::string& bytes = "") {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFile(path, bytes);
}

void RunGit(const std::vector<std::string>& args) {
  const test::TRunResult run = test::RunProgram(Git, args);
  ASSERT_EQ(run.ExitStatus, 0) << testing::PrintToString(args) << run.Stderr;
}

TFiles GitFiles(const std::string& top, const std::string& pathspec = "") { return test::GitTakes(top, pathspec); }

// The files a directory row's own walk takes by the rules, in byte order; links left out,
// as the rules walk of the tests leaves them (which links a row takes is the walk's part,
// tested with it).
TFiles RowWalkFiles(const std::string& directory, const TTreeRules::TSettings& settings) {
  TTreeWalk walk(directory + "/", settings, true);
  TFiles files;
  while (const std::string* file = walk.Next())
    if (!fs::is_symlink(directory + "/" + *file)) files.push_back(*file);
  EXPECT_EQ(walk.FailedFolder(), "");
  std::sort(files.begin(), files.end());
  return files;
}

// What the rules take, walked by the tests' walk and by a row's own: both the same.
test::TTaken Taken(const std::string& directory, const TTreeRules::TSettings& settings) {
  TTreeRules rules(settings);
  test::TTaken taken = test::WalkTaken(rules, directory);
  EXPECT_EQ(RowWalkFiles(directory, settings), taken.Files) << settings.Filter;
  return taken;
}

test::TTaken Taken(const std::string& directory, const std::string& filter, bool hidden,
                   const std::vector<std::string>& excludes = {}) {
  return Taken(directory, {filter, excludes, true, hidden});
}

// Each test has a home of its own, so that neither the user's git configuration nor the
// machine's counts, and git's default excludes file lies there.
class Treerules : public testing::Test {
 protected:
  void SetUp() override {
    Home = Dir / "home";
    fs::create_directories(Home + "/config");
    ASSERT_EQ(setenv("HOME", Home.c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1), 0);
    ASSERT_EQ(setenv("GIT_CONFIG_NOSYSTEM", "1", 1), 0);
  }

  TTempDir Dir;
  std::string Home;
};

TEST_F(Treerules, FiltersExcludesAndHiddenFiles) {
  const std::string top = Dir / "tree";
  for (const char* name : {"a.html", "b.htm", "c.txt", ".hidden.txt", ".dot/x.txt", ".git/config", ".page~Ab12Cd",
                           ".qln~1f2e.copy", "node_modules/m.js", "src/node_modules/n.js", "src/app.min.js",
                           "src/app.js", "docs/a.html", "docs/sub/b.html", "src/.gitignore"})
    Write(top + "/" + name, "*\n");
  const struct {
    TTreeRules::TSettings Settings;
    TFiles Files;
  } cases[] = {
      {{"*", {}, false, false},
       {"a.html", "b.htm", "c.txt", "docs/a.html", "docs/sub/b.html", "node_modules/m.js", "src/app.js",
        "src/app.min.js", "src/node_modules/n.js"}},
      {{"*.html;*.htm", {}, false, false}, {"a.html", "b.htm", "docs/a.html", "docs/sub/b.html"}},
      {{"*", {"node_modules/", "*.min.js", "docs/*.html", "/c.txt"}, false, false},
       {"a.html", "b.htm", "docs/sub/b.html", "src/app.js"}},
      // Hidden files and folders, but never .git nor a run's working file or copy record.
      {{"*", {"node_modules/", "src/"}, false, true},
       {".dot/x.txt", ".hidden.txt", "a.html", "b.htm", "c.txt", "docs/a.html", "docs/sub/b.html"}},
      {{"*.txt", {".dot/"}, false, true}, {".hidden.txt", "c.txt"}},
      {{"", {}, false, true}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Taken(top, c.Settings).Files, c.Files) << c.Settings.Filter;
  // An excluded folder is never entered.
  TTreeRules rules({"*", {"node_modules/"}, false, false});
  const TFiles folders = test::WalkTaken(rules, top).Folders;
  EXPECT_EQ(folders, (TFiles{"docs/", "docs/sub/", "src/"}));
}

// A repository's ignore files, every kind of rule among them, and a tree row's files
// compared with those git takes; the folders git leaves out are never entered.
TEST_F(Treerules, TakesWhatGitTakesInARepository) {
  const std::string top = Dir / "repo";
  RunGit({"init", "-q", top});
  Write(top + "/.gitignore",
        "# what is made\n*.log\n!keep.log\n/anchored.txt\n**/generated/\nbuild/\ndocs/**/draft-*\n*.pdf\n");
  Write(top + "/sub/.gitignore", "!y.log\n*.txt\n!want.txt\n");
  Write(top + "/sub/deep/.gitignore", "!z.txt\n");
  Write(top + "/.git/info/exclude", "excluded-by-info/\n");
  Write(Home + "/config/git/ignore", "*.tmp\n!wanted.pdf\n");
  for (const char* name : {"a.txt",
                           "anchored.txt",
                           "sub/anchored.txt",
                           "x.log",
                           "keep.log",
                           "sub/y.log",
                           "sub/want.txt",
                           "sub/other.txt",
                           "sub/deep/z.txt",
                           "sub/deep/w.txt",
                           "generated/g.c",
                           "lib/generated/h.c",
                           "lib/generated.c",
                           "build/o.bin",
                           "lib/build",
                           "docs/2024/draft-1.md",
                           "docs/draft-0.md",
                           "docs/final.md",
                           "excluded-by-info/e.txt",
                           "user.tmp",
                           "sub/user.tmp",
                           "wanted.pdf",
                           ".hidden/file.txt",
                           ".env",
                           "rules.txt",
                           "linked/l.txt"})
    Write(top + "/" + name);
  Write(top + "/rules.txt", "*\n");
  fs::create_symlink("../rules.txt", top + "/linked/.gitignore");
  RunGit({"-C", top, "add", "a.txt", "sub/want.txt", ".gitignore"});

  // git takes a link as a file of its own; which links a row follows is its walk's part.
  TFiles gitFiles = GitFiles(top);
  std::erase(gitFiles, "linked/.gitignore");
  EXPECT_EQ(Taken(top, "*", true).Files, gitFiles);
  EXPECT_EQ(Taken(top, "*.txt", true).Files, GitFiles(top, "*.txt"));
  TTreeRules rules({"*", {}, true, true});
  const TFiles entered = test::WalkTaken(rules, top).Folders;
  // git reads no rules through a link either, and says so.
  EXPECT_EQ(rules.Unreadable(), TFiles{top + "/linked/.gitignore"});
  TFiles folders;
  for (const char* folder : {"build/", "docs/", "docs/2024/", "excluded-by-info/", "generated/", "lib/",
                             "lib/generated/", "linked/", "sub/", "sub/deep/", ".hidden/"}) {
    const std::string name = std::string(folder).substr(0, std::string(folder).size() - 1);
    if (test::RunProgram(Git, {"-C", top, "check-ignore", "-q", name}).ExitStatus != 0) folders.push_back(folder);
  }
  std::sort(folders.begin(), folders.end());
  TFiles sorted = entered;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, folders);
}

// The user's excludes file, wherever git's configuration names it.
TEST_F(Treerules, HonoursTheUsersExcludesFileAsGitDoes) {
  const struct {
    const char* Where;
    std::vector<std::string> Config;  // git config arguments that name it ("" for the default)
    std::string File;
  } cases[] = {
      {"default", {}, "config/git/ignore"},
      {"global", {"--global", "core.excludesFile", "~/my-ignore"}, "my-ignore"},
      {"repository", {"core.excludesFile", "HOME/elsewhere/ignore"}, "elsewhere/ignore"},
  };
  for (const auto& c : cases) {
    const std::string top = Dir / (std::string("repo-") + c.Where);
    RunGit({"init", "-q", top});
    for (const char* name : {"a.tmp", "b.txt", "keep.tmp", "sub/c.tmp"}) Write(top + "/" + name);
    Write(Home + "/" + c.File, "*.tmp\n!keep.tmp\n");
    if (!c.Config.empty()) {
      std::vector<std::string> args{"-C", top, "config"};
      for (std::string arg : c.Config) args.push_back(arg.starts_with("HOME/") ? Home + arg.substr(4) : arg);
      RunGit(args);
    }
    EXPECT_EQ(Taken(top, "*", false).Files, GitFiles(top)) << c.Where;
    EXPECT_EQ(GitFiles(top), (TFiles{"b.txt", "keep.tmp"})) << c.Where;
    fs::remove(Home + "/" + c.File);
    test::RunProgram(Git, {"config", "--global", "--unset-all", "core.excludesFile"});
  }
}

// A repository inside another starts afresh: the outer one's files say nothing in it. A
// linked working tree finds its repository's info/exclude in the folder it shares.
TEST_F(Treerules, RepositoriesInsideOthersAndLinkedWorkingTrees) {
  const std::string outer = Dir / "outer", inner = outer + "/inner";
  RunGit({"init", "-q", outer});
  RunGit({"init", "-q", inner});
  Write(outer + "/.gitignore", "*.gen\ninner-ignored/\n");
  Write(inner + "/.gitignore", "*.tmp\n");
  for (const char* name : {"o.gen", "o.txt", "inner/a.gen", "inner/b.tmp", "inner/inner-ignored/x", "inner/c.txt"})
    Write(outer + "/" + name);
  const TFiles taken = Taken(outer, "*", false).Files;
  TFiles inside, outside;
  for (const std::string& file : taken) (file.starts_with("inner/") ? inside : outside).push_back(file);
  TFiles innerFiles = GitFiles(inner);
  for (std::string& file : innerFiles) file = "inner/" + file;
  TFiles expectedInside;
  for (const std::string& file : innerFiles)
    if (!IsHiddenName(file.substr(file.rfind('/') + 1))) expectedInside.push_back(file);
  EXPECT_EQ(inside, expectedInside);
  EXPECT_EQ(outside, TFiles{"o.txt"});
  EXPECT_EQ(GitFiles(outer), (TFiles{".gitignore", "inner/", "o.txt"}));

  const std::string linked = Dir / "linked";
  RunGit({"-C", outer, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty", "-m", "start"});
  RunGit({"-C", outer, "worktree", "add", "-q", linked});
  Write(outer + "/.git/info/exclude", "*.local\n");
  for (const char* name : {"a.local", "b.txt", "sub/c.local"}) Write(linked + "/" + name);
  EXPECT_EQ(Taken(linked, "*", true).Files, GitFiles(linked));
  EXPECT_EQ(Taken(linked, "*", false).Files, TFiles{"b.txt"});
}

// .ignore files hold without git, those above the row's directory too, the deepest
// deciding; inside a repository they go before its .gitignore files. A .gitignore outside
// any repository says nothing.
TEST_F(Treerules, IgnoreFilesHoldAnywhere) {
  const std::string top = Dir / "plain", row = top + "/row";
  Write(top + "/.ignore", "*.bak\n!keep.bak\n/row/skip.txt\n");
  Write(row + "/sub/.ignore", "!*.bak\n");
  Write(row + "/.gitignore", "*.txt\n");
  for (const char* name : {"a.bak", "keep.bak", "skip.txt", "x.txt", "sub/b.bak", "sub/skip.txt"})
    Write(row + "/" + name);
  EXPECT_EQ(Taken(row, "*", false).Files, (TFiles{"keep.bak", "sub/b.bak", "sub/skip.txt", "x.txt"}));

  const std::string repo = Dir / "repo";
  RunGit({"init", "-q", repo});
  Write(repo + "/.gitignore", "*.log\n");
  Write(repo + "/.ignore", "!important.log\n");
  for (const char* name : {"a.log", "important.log", "b.txt"}) Write(repo + "/" + name);
  EXPECT_EQ(Taken(repo, "*", false).Files, (TFiles{"b.txt", "important.log"}));
}

}  // namespace
}  // namespace qln
