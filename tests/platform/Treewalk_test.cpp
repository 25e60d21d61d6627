#include "platform/Treewalk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Folders.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

// Writes the file, making the folders on its way.
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFile(path, bytes);
}

// Every file the walk gives, in its order; the walk's parts of the files must follow one
// another without overlapping.
std::vector<std::string> Walked(TTreeWalk& walk) {
  std::vector<std::string> files;
  std::int64_t reached = 0;
  while (const std::string* relative = walk.Next()) {
    files.push_back(*relative);
    const TTreeWalk::TShare share = walk.Share();
    EXPECT_LE(reached, share.From) << *relative;
    EXPECT_LT(share.From, share.To) << *relative;
    reached = share.To;
  }
  EXPECT_LE(reached, TTreeWalk::Whole);
  return files;
}

std::vector<std::string> Walked(const std::string& top, const std::string& filter, bool subfolders,
                                std::vector<TFileId> passedOver = {}) {
  TTreeWalk walk(top + "/", {filter}, subfolders, std::move(passedOver));
  std::vector<std::string> files = Walked(walk);
  EXPECT_EQ(walk.FailedFolder(), "");
  return files;
}

TFileId IdOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_dev, st.st_ino};
}

// A folder's matching files in byte order, then its subfolders in byte order, each whole;
// hidden files and folders left out, a folder whose name matches the filter entered as a
// folder; without subfolders, what FindFiles finds.
TEST(Treewalk, TakesFilesThenSubfoldersEachWholeInByteOrder) {
  TTempDir dir;
  for (const char* name : {"b.html", "a.html", ".hidden.html", "x.txt", "sub2/c.html", "sub1/z.html", "sub1/d.html",
                           "sub1/deep/e.html", "sub1/deep/.f.html", ".git/f.html", "m.html/g.html", "Upper/h.html"})
    WriteFile(dir / name, name);
  fs::create_directories(dir / "empty/none");
  const std::vector<std::string> tree{"a.html",      "b.html",      "Upper/h.html",     "m.html/g.html",
                                      "sub1/d.html", "sub1/z.html", "sub1/deep/e.html", "sub2/c.html"};
  EXPECT_EQ(Walked(dir.Path(), "*.html", true), tree);
  EXPECT_EQ(Walked(dir.Path(), "*.html", false), (std::vector<std::string>{"a.html", "b.html"}));
  EXPECT_EQ(Walked(dir.Path(), "*.html", false), FindFiles(dir.Path(), "*.html"));
  EXPECT_EQ(Walked(dir.Path(), "*.txt", true), std::vector<std::string>{"x.txt"});
  // A tree's target folder inside it is never walked; the top folder itself always is.
  EXPECT_EQ(Walked(dir.Path(), "*.html", true, {IdOf(dir / "sub1"), IdOf(dir.Path())}),
            (std::vector<std::string>{"a.html", "b.html", "Upper/h.html", "m.html/g.html", "sub2/c.html"}));
}

// A link to a folder is followed, but no folder is entered twice: a loop ends, and a
// folder reached by two ways is walked by the first.
TEST(Treewalk, FollowsFolderLinksButEntersNoFolderTwice) {
  TTempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "sub/b.txt", "b");
  fs::create_directory_symlink(dir.Path(), dir / "sub/loop");
  fs::create_directory_symlink(dir / "sub", dir / "alias");
  fs::create_directory_symlink(dir / "sub/loop", dir / "sub/loop2");
  TTreeWalk walk(dir.Path() + "/", {"*.txt"}, true);
  EXPECT_EQ(Walked(walk), (std::vector<std::string>{"a.txt", "alias/b.txt"}));
  EXPECT_TRUE(walk.Entered(dir / "sub"));
  EXPECT_FALSE(walk.Entered(dir / "elsewhere"));
}

// What a row's rules leave out is never opened and never comes back through a link: a
// link into an excluded or ignored folder, or to an excluded file, is not taken, one to a
// file the rules take is, and so is one that leads out of the tree. The parts of the walk
// are shared among the entries taken alone. Without subfolders the same rules hold in the
// directory itself.
TEST(Treewalk, RulesLeaveOutWhatTheyLeaveOutAlsoThroughLinks) {
  TTempDir dir, elsewhere;
  const std::string top = dir / "tree";
  for (const char* name : {"a.js", "a.min.js", ".env", "node_modules/m.js", "lib/node_modules/n.js", "lib/b.js",
                           "gen/g.js", ".ignore", "docs/c.js", ".hidden/h.js"})
    WriteFile(top + "/" + name, "x");
  WriteFile(top + "/.ignore", "gen/\n");
  WriteFile(elsewhere / "out.js", "x");
  for (const auto& [link, target] :
       std::initializer_list<std::pair<const char*, std::string>>{{"to-module.js", top + "/node_modules/m.js"},
                                                                  {"to-modules", top + "/lib/node_modules"},
                                                                  {"to-min.js", top + "/a.min.js"},
                                                                  {"to-gen.js", top + "/gen/g.js"},
                                                                  {"to-b.js", top + "/lib/b.js"},
                                                                  {"to-out.js", elsewhere / "out.js"},
                                                                  {"to-hidden.js", top + "/.hidden/h.js"}})
    fs::create_symlink(target, top + "/" + link);
  const struct {
    TTreeRules::TSettings Rules;
    bool Subfolders;
    std::vector<std::string> Files;
  } cases[] = {
      // Nothing left out: links are taken as they always were (the folder a link leads to
      // is walked where it is met first).
      {{"*.js"},
       true,
       {"a.js", "a.min.js", "to-b.js", "to-gen.js", "to-hidden.js", "to-min.js", "to-module.js", "to-out.js",
        "docs/c.js", "gen/g.js", "lib/b.js", "lib/node_modules/n.js", "node_modules/m.js"}},
      {{"*.js", {"node_modules/", "*.min.js"}, true, false},
       true,
       {"a.js", "to-b.js", "to-out.js", "docs/c.js", "lib/b.js"}},
      {{"*.js;.env", {"docs/", "lib/*.js"}, false, true},
       true,
       {".env", "a.js", "a.min.js", "to-gen.js", "to-hidden.js", "to-min.js", "to-module.js", "to-out.js",
        ".hidden/h.js", "gen/g.js", "lib/node_modules/n.js", "node_modules/m.js"}},
      {{"*.js", {"*.min.js"}, true, false}, false, {"a.js", "to-b.js", "to-module.js", "to-out.js"}},
  };
  for (const auto& c : cases) {
    TTreeWalk walk(top + "/", c.Rules, c.Subfolders);
    EXPECT_EQ(Walked(walk), c.Files) << c.Rules.Excludes.size();
    EXPECT_EQ(walk.FailedFolder(), "");
  }
  TTreeWalk walk(top + "/", {"*.js", {"node_modules/", "*.min.js"}, true, false}, true);
  Walked(walk);
  EXPECT_FALSE(walk.Entered(top + "/node_modules"));
  EXPECT_FALSE(walk.Entered(top + "/gen"));
  EXPECT_TRUE(walk.Entered(top + "/lib"));
  // A file not there yet, as the walk would take it.
  EXPECT_TRUE(walk.WouldTake(top + "/lib/new.js"));
  EXPECT_FALSE(walk.WouldTake(top + "/lib/new.min.js"));
  EXPECT_FALSE(walk.WouldTake(top + "/lib/new.txt"));
  EXPECT_FALSE(walk.WouldTake(top + "/gen/new.js"));
}

// The first file of a folder of two taken files stands for half of it, however many
// entries the rules leave out beside them.
TEST(Treewalk, SharesAreOfTheEntriesTaken) {
  TTempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.log", "d.log", "e.log", "skipped/f.txt"}) WriteFile(dir / name, "x");
  TTreeWalk walk(dir.Path() + "/", {"*.txt", {"skipped/"}}, true);
  ASSERT_NE(walk.Next(), nullptr);
  EXPECT_EQ(walk.Share().To, TTreeWalk::Whole / 2);
  ASSERT_NE(walk.Next(), nullptr);
  EXPECT_EQ(walk.Share().To, TTreeWalk::Whole);
  EXPECT_EQ(walk.Next(), nullptr);
}

// Of links to folders, only those of the running user or of root are followed, also in a
// folder of another user; another's is told of (LinkSkipped) and not entered.
TEST(Treewalk, FollowsOnlyFolderLinksOfTheUserOrRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user can be made by root alone";
  TTempDir dir, elsewhere;
  WriteFile(elsewhere / "secret.txt", "secret");
  fs::create_directories(dir / "shared");
  ASSERT_EQ(chown((dir / "shared").c_str(), 12345, 12345), 0);
  for (const char* name : {"planted", "shared/mine", "shared/theirs"})
    fs::create_directory_symlink(elsewhere.Path(), dir / name);
  for (const char* name : {"planted", "shared/theirs"}) ASSERT_EQ(lchown((dir / name).c_str(), 12345, 12345), 0);
  TTreeWalk walk(dir.Path() + "/", {"*.txt"}, true);
  std::vector<std::string> skipped;
  walk.LinkSkipped = [&](const std::string& path) { skipped.push_back(path); };
  EXPECT_EQ(Walked(walk), std::vector<std::string>{"shared/mine/secret.txt"});
  EXPECT_EQ(skipped, (std::vector<std::string>{dir / "planted", dir / "shared/theirs"}));
}

// A folder that cannot be read ends the walk there and is named; the files before it were
// given. Without subfolders, an unreadable folder fails as well.
TEST(Treewalk, FolderThatCannotBeReadEndsTheWalk) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TTempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "locked/b.txt", "b");
  WriteFile(dir / "z/c.txt", "c");
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
  TTreeWalk walk(dir.Path() + "/", {"*.txt"}, true);
  EXPECT_EQ(Walked(walk), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(walk.FailedFolder(), dir / "locked/");
  EXPECT_EQ(walk.Next(), nullptr);

  TTreeWalk top(dir / "locked/", {"*.txt"}, true);
  EXPECT_EQ(Walked(top), std::vector<std::string>{});
  EXPECT_EQ(top.FailedFolder(), dir / "locked/");
  TTreeWalk plain(dir / "locked/", {"*.txt"}, false);
  EXPECT_EQ(Walked(plain), std::vector<std::string>{});
  EXPECT_EQ(plain.FailedFolder(), dir / "locked/");
  EXPECT_FALSE(plain.FolderMissing());
  chmod((dir / "locked").c_str(), 0755);
}

TEST(Treewalk, FoldersBelowAnExistingFolderAreMadeAsNeeded) {
  TTempDir dir;
  const mode_t mask = umask(022);
  EXPECT_TRUE(MakeFoldersBelow(dir.Path() + "/", "a/b/c/"));
  EXPECT_TRUE(MakeFoldersBelow(dir.Path() + "/", "a/b/d/"));
  EXPECT_TRUE(MakeFoldersBelow(dir.Path() + "/", ""));
  umask(mask);
  for (const char* folder : {"a", "a/b", "a/b/c", "a/b/d"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir / folder).c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
  }
  // The folder below which they go must be there.
  EXPECT_FALSE(MakeFoldersBelow(dir / "missing/", "a/"));
  EXPECT_FALSE(test::Exists(dir / "missing"));
  WriteFile(dir / "file", "");
  EXPECT_FALSE(MakeFoldersBelow(dir.Path() + "/", "file/a/"));
}

}  // namespace
}  // namespace qln
