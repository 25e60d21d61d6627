// Which files of a tree an unattended run takes: a tree row with ignore files, excludes and
// hidden files, run by the real qln, compared with what git takes of the same repository;
// and a folder the rules leave out, never opened, even where it cannot be read.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using TFiles = std::vector<std::string>;

constexpr const char* Git = "/usr/bin/git";

void Write(const std::string& path, const std::string& bytes = "x\n") {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFile(path, bytes);
}

// The files below `top`, as paths below it, in byte order.
TFiles FilesBelow(const std::string& top) {
  TFiles files;
  if (!fs::exists(top)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(top))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), top).string());
  std::sort(files.begin(), files.end());
  return files;
}

class TreerowsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeDatabaseWithTables(Db);
    fs::create_directories(Home + "/config");
  }

  // A profile of one tree row that copies the files it takes from `tree` to out/, and its run.
  test::TRunResult Run(const std::string& tree, test::TSourceTargetRow row,
                       const std::vector<std::string>& runAs = {}) {
    fs::remove_all(Dir / "out");
    fs::create_directories(Dir / "out");
    fs::remove(Dir / "qln.dat");
    test::MakeDatabaseWithTables(Db);
    row.IsDir = row.Subfolders = true;
    row.Source = tree + "/";
    row.Target = Dir / "out/";
    const int profile = test::AddCopyProfile(Db, "Tree");
    test::AddSourceTarget(Db, profile, row);
    const std::string qln = test::InstallQln(Dir.Path());
    std::vector<std::string> args = runAs;
    args.insert(args.end(), {qln, "/p:Tree", "/l:" + Dir / "run.log"});
    const std::string program = args.front();
    args.erase(args.begin());
    return test::RunProgram(program, args, "", Environment());
  }
  std::vector<std::string> Environment() const {
    return {"HOME=" + Home, "XDG_CONFIG_HOME=" + Home + "/config", "GIT_CONFIG_NOSYSTEM=1"};
  }
  void RunGit(const std::vector<std::string>& args) const {
    const test::TRunResult run = test::RunProgram(Git, args, "", Environment());
    ASSERT_EQ(run.ExitStatus, 0) << run.Stderr;
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  const std::string Home = Dir / "home";
};

// A tree row that honours ignore files and takes hidden files copies what git takes: a
// negation, an anchored rule, "**", a deeper .gitignore overriding a higher one, the
// repository's info/exclude and the user's excludes file. The log tells of the files
// taken alone. Its excludes leave out more.
TEST_F(TreerowsTest, ATreeRowTakesWhatGitTakes) {
  const std::string repo = Dir / "repo";
  RunGit({"init", "-q", repo});
  Write(repo + "/.gitignore", "*.log\n!keep.log\n/top-only.txt\n**/cache/\nbuild/\ndocs/**/draft-*\n");
  Write(repo + "/lib/.gitignore", "!lib.log\n*.tmp\n");
  Write(repo + "/lib/deep/.gitignore", "!wanted.tmp\n");
  Write(repo + "/.git/info/exclude", "private/\n");
  Write(Home + "/config/git/ignore", "*.swp\n");
  for (const char* name : {"a.txt",
                           "x.log",
                           "keep.log",
                           "top-only.txt",
                           "lib/top-only.txt",
                           "lib/lib.log",
                           "lib/a.tmp",
                           "lib/deep/wanted.tmp",
                           "lib/deep/d.txt",
                           "lib/deep/other.tmp",
                           "cache/c.txt",
                           "lib/cache/d.txt",
                           "build/o.txt",
                           "docs/2024/draft-1.md",
                           "docs/final.md",
                           "private/p.txt",
                           "edit.swp",
                           ".env",
                           ".config/settings.txt",
                           "node_modules/m.js",
                           "lib/node_modules/n.js"})
    Write(repo + "/" + name);
  RunGit({"-C", repo, "add", "a.txt", ".gitignore", "lib/.gitignore"});

  test::TRunResult run = Run(repo, {.Filter = "*", .IgnoreFiles = true, .Hidden = true});
  ASSERT_EQ(run.ExitStatus, 0) << run.Stderr << test::ReadFile(Dir / "run.log");
  const TFiles git = test::GitTakes(repo, "", Environment());
  EXPECT_EQ(FilesBelow(Dir / "out"), git);
  const std::string log = test::ReadFile(Dir / "run.log");
  std::size_t sources = 0;
  for (std::size_t at = log.find("SOURCE: "); at != std::string::npos; at = log.find("SOURCE: ", at + 1)) ++sources;
  EXPECT_EQ(sources, git.size()) << log;
  for (const char* left : {"x.log", "draft-1", "p.txt", "edit.swp", "other.tmp", "cache"})
    EXPECT_EQ(log.find(left), std::string::npos) << left;

  run = Run(repo, {.Filter = "*.txt;*.js", .Excludes = {"node_modules/", "lib/*.txt"}, .IgnoreFiles = true});
  ASSERT_EQ(run.ExitStatus, 0) << run.Stderr;
  EXPECT_EQ(FilesBelow(Dir / "out"), (TFiles{"a.txt", "lib/deep/d.txt"}));
}

// A folder the rules leave out, by an exclude or by an ignore file, is never opened: one
// that cannot be read gives no error. Left in, it fails the row, naming it.
TEST_F(TreerowsTest, AFolderLeftOutIsNeverOpened) {
  const std::string tree = Dir / "tree";
  Write(tree + "/a.txt");
  Write(tree + "/locked/b.txt");
  Write(tree + "/z/c.txt");
  ASSERT_EQ(chmod((tree + "/locked").c_str(), 0), 0);
  // Root reads every folder, unless it gives up that right.
  std::vector<std::string> runAs;
  if (geteuid() == 0) runAs = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"};
  const struct {
    const char* Name;
    test::TSourceTargetRow Row;
    std::string Ignore;  // the tree's .ignore
    int ExitStatus;
    TFiles Files;
  } cases[] = {
      {"excluded", {.Filter = "*.txt", .Excludes = {"locked/"}}, "", 0, {"a.txt", "z/c.txt"}},
      {"ignored", {.Filter = "*.txt", .IgnoreFiles = true}, "locked\n", 0, {"a.txt", "z/c.txt"}},
      {"left in", {.Filter = "*.txt", .Excludes = {"locked.txt"}}, "", 1, {"a.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(tree + "/.ignore");
    if (!c.Ignore.empty()) Write(tree + "/.ignore", c.Ignore);
    const test::TRunResult run = Run(tree, c.Row, runAs);
    const std::string log = test::ReadFile(Dir / "run.log");
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Stderr << log;
    EXPECT_EQ(FilesBelow(Dir / "out"), c.Files);
    EXPECT_EQ(log.find("Error: Reading source folder error: " + tree + "/locked/") != std::string::npos,
              c.ExitStatus != 0)
        << log;
  }
  chmod((tree + "/locked").c_str(), 0755);
}

}  // namespace
}  // namespace qln
