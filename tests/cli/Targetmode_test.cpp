// Target mode on the real qln executable: a target is replaced whole, in one step, so a
// run that fails leaves yesterday's target byte for byte; an existing target keeps what
// it was (mode, owner, group, ACLs, extended attributes, links), and a new one gets the
// mode of a newly created file.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Listing;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// Lines "<tag> line 1" CR LF to "<tag> line <count>" CR LF.
std::string NumberedLines(const std::string& tag, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += tag + " line " + std::to_string(i) + "\r\n";
  return text;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The value of the extended attribute `name` of `path`, or "<none>".
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? "<none>" : value.substr(0, static_cast<std::size_t>(n));
}

// qln installed beside a qln.dat; the profile "Copy" copies its sources, in target mode,
// to the targets its rows name.
class TargetmodeTest : public ::testing::Test {
 protected:
  TargetmodeTest() {
    test::MakeDatabaseWithTables(Db);
    Qln = test::InstallQln(Dir.Path());
    ProfileId = test::AddCopyProfile(Db, "Copy");
    fs::create_directories(Dir / "src");
    fs::create_directories(Dir / "out");
  }

  // A row from the source "src/<name>", holding `content`, to `target`.
  void Row(const std::string& name, const std::string& content, const std::string& target) {
    WriteFile(Dir / ("src/" + name), content);
    test::AddSourceTarget(Db, ProfileId, {.Source = Dir / ("src/" + name), .Target = target});
  }
  // Runs the profile through the shell, which first runs `setup` (a umask, a limit).
  test::TRunResult Run(const std::string& setup = "true") const {
    return test::RunProgram("/bin/sh", {"-c", setup + " && exec \"$0\" \"$@\"", Qln, "/p:Copy", "/l:" + Log});
  }
  void ExpectEarlierTargetAfterFailedWrite(const std::string& dir, const std::string& setup, const std::string& error);

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  const std::string Log = Dir / "run.log";
  std::string Qln;
  int ProfileId = 0;
};

// An existing target keeps its permission bits (set-group bit included), owner, group,
// ACL and extended attributes; the new content is in the same place, and nothing else is.
TEST_F(TargetmodeTest, ExistingTargetKeepsModeOwnerGroupAclAndAttributes) {
  const std::string target = Dir / "out/kept.txt";
  WriteFile(target, "yesterday\r\n");
  ASSERT_EQ(chmod(target.c_str(), 02640), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(target.c_str(), 12345, 23456), 0);
  }
  const test::TRunResult tagged = test::RunProgram(
      "/bin/sh", {"-c", "setfacl -m u:12345:r \"$0\" && setfattr -n user.origin -v scanner \"$0\"", target});
  if (tagged.ExitStatus != 0) GTEST_SKIP() << "no ACL or extended attribute here: " << tagged.Stderr;
  const struct stat before = StatOf(target);
  const std::string acl = Attribute(target, "system.posix_acl_access");
  ASSERT_NE(acl, "<none>");
  Row("kept.txt", "today\r\n", target);

  const test::TRunResult result = Run();
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr << ReadFile(Log);
  EXPECT_EQ(ReadFile(target), "today\r\n");
  const struct stat after = StatOf(target);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(target, "user.origin"), "scanner");
  EXPECT_EQ(Listing(Dir / "out"), std::vector<std::string>{"kept.txt"});
}

// A target reached through a symbolic link is replaced where the link leads and the link
// stays, also a link to a file still to be made; a target with several names gets the new
// content under every name; a new target gets 0666 less the umask, not its working
// file's 0600.
TEST_F(TargetmodeTest, LinkedAndNewTargetsGetTheNewContentWhereTheyAre) {
  fs::create_directories(Dir / "real");
  WriteFile(Dir / "real/linked.txt", "yesterday\r\n");
  ASSERT_EQ(chmod((Dir / "real/linked.txt").c_str(), 0604), 0);
  ASSERT_EQ(symlink("../real/linked.txt", (Dir / "out/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("../real/later.txt", (Dir / "out/dangling.txt").c_str()), 0);
  WriteFile(Dir / "out/one.txt", "yesterday\r\n");
  ASSERT_EQ(link((Dir / "out/one.txt").c_str(), (Dir / "out/two.txt").c_str()), 0);
  const ino_t inode = StatOf(Dir / "out/one.txt").st_ino;
  Row("a.txt", "link\r\n", Dir / "out/link.txt");
  Row("b.txt", "dangling\r\n", Dir / "out/dangling.txt");
  Row("c.txt", "names\r\n", Dir / "out/one.txt");
  Row("d.txt", "new\r\n", Dir / "out/new.txt");

  for (const auto& [umask, mode] : {std::pair{"027", 0640u}, std::pair{"0", 0666u}}) {
    SCOPED_TRACE(std::string("umask ") + umask);
    fs::remove(Dir / "out/new.txt");
    fs::remove(Dir / "real/later.txt");
    const test::TRunResult result = Run(std::string("umask ") + umask);
    ASSERT_EQ(result.ExitStatus, 0) << result.Stderr << ReadFile(Log);
    EXPECT_EQ(ReadFile(Dir / "out/new.txt"), "new\r\n");
    EXPECT_EQ(StatOf(Dir / "out/new.txt").st_mode & 07777, mode);
    EXPECT_EQ(ReadFile(Dir / "real/later.txt"), "dangling\r\n");
    EXPECT_EQ(StatOf(Dir / "real/later.txt").st_mode & 07777, mode);
  }
  EXPECT_TRUE(S_ISLNK(StatOf(Dir / "out/link.txt").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(Dir / "out/dangling.txt").st_mode));
  EXPECT_EQ(ReadFile(Dir / "real/linked.txt"), "link\r\n");
  EXPECT_EQ(StatOf(Dir / "real/linked.txt").st_mode & 07777, 0604u);
  EXPECT_EQ(ReadFile(Dir / "out/one.txt"), "names\r\n");
  EXPECT_EQ(ReadFile(Dir / "out/two.txt"), "names\r\n");
  EXPECT_EQ(StatOf(Dir / "out/one.txt").st_ino, inode);
  EXPECT_EQ(StatOf(Dir / "out/two.txt").st_ino, inode);
  EXPECT_EQ(Listing(Dir / "out"),
            (std::vector<std::string>{"dangling.txt", "link.txt", "new.txt", "one.txt", "two.txt"}));
  EXPECT_EQ(Listing(Dir / "real"), (std::vector<std::string>{"later.txt", "linked.txt"}));
}

// A device cannot be replaced: it takes the lines as before (a null device made in the
// test's directory, where root may make one).
TEST_F(TargetmodeTest, DeviceTargetIsWrittenDirectly) {
  const std::string device = Dir / "out/null";
  if (geteuid() != 0 || mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "a device can be made by root alone";
  Row("a.txt", "lines\r\n", device);
  const test::TRunResult result = Run();
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr << ReadFile(Log);
  EXPECT_TRUE(S_ISCHR(StatOf(device).st_mode));
  EXPECT_EQ(Listing(Dir / "out"), std::vector<std::string>{"null"});
}

// A write that fails half way fails the run with the log line `error` and leaves the
// earlier target in `dir` byte for byte, with no working file beside it. The shell runs
// `setup` before qln starts.
void TargetmodeTest::ExpectEarlierTargetAfterFailedWrite(const std::string& dir, const std::string& setup,
                                                         const std::string& error) {
  const std::string earlier = NumberedLines("yesterday", 3000);
  const std::string target = dir + "/result.txt";
  WriteFile(target, earlier);
  Row("large.txt", NumberedLines("today", 12000), target);
  const test::TRunResult result = Run(setup);
  EXPECT_EQ(result.ExitStatus, 1) << result.Stderr;
  const std::string log = ReadFile(Log);
  EXPECT_TRUE(log.ends_with(error + "\r\n")) << log;
  EXPECT_TRUE(ReadFile(target) == earlier);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"result.txt"});
}

// The shell's limit is in blocks of 512 bytes: 64 KiB, more than the log needs, less
// than the new content. The log says it was the limit.
TEST_F(TargetmodeTest, FileSizeLimitLeavesTheEarlierTarget) {
  ExpectEarlierTargetAfterFailedWrite(Dir / "out", "ulimit -f 128",
                                      "Error: Opening target file error. The file size limit (ulimit -f) is reached.");
}

// A file system of its own for the target, that holds the old target and not the new
// content beside it.
TEST_F(TargetmodeTest, FullFileSystemLeavesTheEarlierTarget) {
  const std::string dir = Dir / "small-disk";
  fs::create_directories(dir);
  if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here";
  struct TMounted {
    const std::string& Dir;
    ~TMounted() { EXPECT_EQ(umount(Dir.c_str()), 0); }
  } mounted{dir};
  ExpectEarlierTargetAfterFailedWrite(dir, "true", "Error: Opening target file error.");
}

}  // namespace
}  // namespace qln
