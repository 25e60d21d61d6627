#include "platform/Files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Copyrecords.h"
#include "platform/Folders.h"
#include "platform/Workingfile.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Exists;
using test::Listing;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Lowers the file size limit for the life of the object; writing past it then fails
// with EFBIG instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    OldHandler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &Old_);
    rlimit lowered = Old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old_);
    signal(SIGXFSZ, OldHandler_);
  }

 private:
  rlimit Old_{};
  sighandler_t OldHandler_;
};

// Works in `dir` for the life of the object, so that relative names would find files.
class TWorkingDirectory {
 public:
  explicit TWorkingDirectory(const std::string& dir) : Old_(get_current_dir_name()) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~TWorkingDirectory() {
    EXPECT_EQ(chdir(Old_), 0);
    free(Old_);
  }

 private:
  char* Old_;
};

TEST(Files, RelativePathsNeverOpen) {
  TTempDir dir;
  WriteFile(dir / "rel.txt", "old");
  WriteFile(dir / "rel.txt~", "new");
  TWorkingDirectory here(dir.Path());
  const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
      {"exists", [] { return RegularFileExists("rel.txt"); }},
      {"read", [] { return TFileReader().Open("rel.txt"); }},
      {"write", [] { return TFileWriter().Create("rel.txt"); }},
      {"delete", [] { return DeleteFile("rel.txt"); }},
      {"working file",
       [&] {
         TFileReader source;
         TFileWriter writer;
         return source.OpenForRewriting(dir / "rel.txt") && TWorkingFile().Create("rel.txt", source, writer);
       }},
      {"exclusive",
       [] {
         std::string name = "rel.txtXXXXXX";
         return TFileWriter().CreateExclusive(name);
       }},
      {"search", [] { return !FindFiles(".", "*").empty(); }},
  };
  for (const auto& [name, operation] : operations) {
    EXPECT_FALSE(operation()) << name;
    EXPECT_EQ(ReadFile(dir / "rel.txt"), "old") << name;
  }
}

TEST(Files, FailedWritesAreReported) {
  TTempDir dir;
  {
    TFileWriter full;
    ASSERT_TRUE(full.Create("/dev/full"));
    EXPECT_TRUE(full.Write("buffered"));
    EXPECT_FALSE(full.Close());
  }
  {
    TFileWriter full;
    ASSERT_TRUE(full.Create("/dev/full"));
    EXPECT_FALSE(full.Write(std::string(1 << 20, 'x')));  // larger than the buffer: written at once
    EXPECT_FALSE(full.Write("more"));
    EXPECT_FALSE(full.Close());
  }
  {
    TFileSizeLimit limit(4096);
    TFileWriter big;
    ASSERT_TRUE(big.Create(dir / "big.txt"));
    EXPECT_TRUE(big.Write(std::string(10000, 'x')));
    EXPECT_FALSE(big.Close());
  }
  TFileWriter neverOpened;
  EXPECT_FALSE(neverOpened.Write("lost"));
  EXPECT_FALSE(neverOpened.Close());
  TFileWriter closed;
  ASSERT_TRUE(closed.Create(dir / "closed.txt"));
  EXPECT_TRUE(closed.Close());
  EXPECT_FALSE(closed.Write("after close"));
}

// Writes past a 4096-byte limit with the default SIGXFSZ disposition, as a freshly
// started program has it; ends the process with 0 when the failure was reported.
[[noreturn]] void WritePastSizeLimitAndExit(const std::string& path) {
  signal(SIGXFSZ, SIG_DFL);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  TFileWriter big;
  bool reported = big.Create(path) && big.Write(std::string(10000, 'x')) && !big.Close();
  std::_Exit(reported ? 0 : 1);
}

TEST(Files, FileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  TTempDir dir;
  EXPECT_EXIT(WritePastSizeLimitAndExit(dir / "big.txt"), ::testing::ExitedWithCode(0), "");
}

TEST(Files, WriterRefusesTheSourceByAnyNameWithoutTruncating) {
  TTempDir dir;
  const std::string source = dir / "source.txt";
  WriteFile(source, "precious");
  ASSERT_EQ(link(source.c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(symlink(source.c_str(), (dir / "soft.txt").c_str()), 0);
  TFileReader reader;
  ASSERT_TRUE(reader.Open(source));
  const TFileId id = reader.Id();
  // Any of several files is refused: the source and the run log.
  WriteFile(dir / "log.txt", "log");
  TFileReader log;
  ASSERT_TRUE(log.Open(dir / "log.txt"));
  const TFileId refused[] = {log.Id(), id};
  for (const char* name : {"source.txt", "hard.txt", "soft.txt", "log.txt"}) {
    TFileWriter writer;
    EXPECT_FALSE(writer.Create(dir / name, refused)) << name;
  }
  EXPECT_EQ(ReadFile(source), "precious");
  EXPECT_EQ(ReadFile(dir / "log.txt"), "log");
  TFileWriter other;
  EXPECT_TRUE(other.Create(dir / "other.txt", refused));
  EXPECT_TRUE(other.Close());
}

// A FIFO with nothing at its other end neither blocks the reader nor the writer: both
// refuse it at once.
TEST(Files, FifoIsRefusedWithoutWaiting) {
  TTempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  TFileReader reader;
  EXPECT_FALSE(reader.Open(dir / "pipe"));
  EXPECT_FALSE(reader.OpenForRewriting(dir / "pipe"));
  TFileWriter writer;
  EXPECT_FALSE(writer.Create(dir / "pipe"));
}

// The reader knows the end of a file by the size it had when opened only where a read
// ends there; what was added after the opening is read too.
TEST(Files, ReaderReadsWhatWasAddedAfterTheOpening) {
  TTempDir dir;
  const std::string path = dir / "growing.txt";
  WriteFile(path, "abc");
  TFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "def", 3), 3);
  close(fd);
  std::string read;
  char buffer[4];
  for (std::ptrdiff_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;)
    read.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(read, "abcdef");
}

// The writer replaces what a file held, whether it held more, nothing, or did not exist.
TEST(Files, WriterReplacesTheContent) {
  TTempDir dir;
  WriteFile(dir / "longer.txt", "an old content, longer than the new one");
  WriteFile(dir / "empty.txt", "");
  for (const char* name : {"longer.txt", "empty.txt", "new.txt"}) {
    TFileWriter writer;
    ASSERT_TRUE(writer.Create(dir / name)) << name;
    EXPECT_TRUE(writer.Write("new"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(dir / name), "new") << name;
  }
}

TEST(Files, FindFilesTakesRegularFilesByWildcardInByteOrder) {
  TTempDir dir;
  for (const char* name : {"b.txt", "a.txt", "B.txt", "a1.txt", "a22.txt", "\xC3\xA9.txt", "c.html", ".hidden.txt"})
    WriteFile(dir / name, name);
  ASSERT_EQ(mkdir((dir / "sub.txt").c_str(), 0755), 0);
  WriteFile(dir / "sub.txt/inner.txt", "");
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "dangling.txt").c_str()), 0);

  using TNames = std::vector<std::string>;
  const std::vector<std::pair<std::string, TNames>> cases = {
      {"*.txt", {"B.txt", "a.txt", "a1.txt", "a22.txt", "b.txt", "link.txt", "\xC3\xA9.txt"}},
      {"?.txt", {"B.txt", "a.txt", "b.txt", "\xC3\xA9.txt"}},  // "?" is one character, not one byte
      {"a?.txt", {"a1.txt"}},
      {"[ab].txt", {"a.txt", "b.txt"}},
      {"[!ab].txt", {"B.txt", "\xC3\xA9.txt"}},
      {"[A-Z]*", {"B.txt"}},
      {"A.TXT", {}},
      {"*.html", {"c.html"}},
      {"*", {"B.txt", "a.txt", "a1.txt", "a22.txt", "b.txt", "c.html", "link.txt", "\xC3\xA9.txt"}},
  };
  for (const auto& [filter, names] : cases) {
    EXPECT_EQ(FindFiles(dir.Path(), filter), names) << filter;
    EXPECT_EQ(FindFiles(dir.Path() + "/", filter), names) << filter;
  }
  EXPECT_TRUE(FindFiles(dir / "missing", "*").empty());
}

// ---- same-file mode ----

// Same-file mode on `source` with `content` as the new content: the working file is
// made, written and put in the source's place. `inBetween` runs while the working file
// is there, written out, with its path.
bool RewriteInPlace(const std::string& source, const std::string& content,
                    const std::function<void(const std::string&)>& inBetween = {}) {
  TFileReader reader;
  TFileWriter writer;
  TWorkingFile working;
  if (!reader.OpenForRewriting(source) || !working.Create(source, reader, writer)) return false;
  writer.Write(content);
  writer.Flush();
  if (inBetween) inBetween(working.Path());
  return working.Replace(reader);
}

const std::string OldContent = "old content, longer than the new one";

TEST(Files, WorkingFileIsANewHiddenFileOnlyItsOwnerMayRead) {
  TTempDir dir;
  const std::string source = dir / "notes.txt";
  WriteFile(source, OldContent);
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  // What others may have put there under the names a working file once had: a link to
  // someone's file, a hard link of another, an editor's backup.
  WriteFile(dir / "victim", "victim");
  WriteFile(dir / "other", "other");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / ".notes.txt~").c_str()), 0);
  ASSERT_EQ(link((dir / "other").c_str(), (dir / "notes.txt~").c_str()), 0);
  const std::vector<std::string> before = Listing(dir.Path());
  std::string seen;
  mode_t mode = 0;
  EXPECT_TRUE(RewriteInPlace(source, "new", [&](const std::string& working) {
    seen = working.substr(working.rfind('/') + 1);
    mode = StatOf(working).st_mode & 07777;
    EXPECT_EQ(working.substr(0, working.rfind('/')), dir.Path());
  }));
  EXPECT_TRUE(seen.starts_with(".notes.txt~")) << seen;
  EXPECT_EQ(seen.size(), std::string(".notes.txt~").size() + 6);
  EXPECT_EQ(mode, 0600u);
  EXPECT_EQ(ReadFile(source), "new");
  EXPECT_EQ(StatOf(source).st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFile(dir / "victim"), "victim");
  EXPECT_EQ(ReadFile(dir / "other"), "other");
  EXPECT_EQ(ReadFile(dir / "notes.txt~"), "other");
  EXPECT_TRUE(S_ISLNK(StatOf(dir / ".notes.txt~").st_mode));
  EXPECT_EQ(Listing(dir.Path()), before);
}

// The working file comes to be when the writer first writes out: a result dropped before
// then leaves the directory as it was. Where it cannot be made then (its folder went),
// the writer fails and the source stays.
TEST(Files, WorkingFileIsMadeAtTheFirstWriteOut) {
  TTempDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::string source = dir / "sub/notes.txt";
  WriteFile(source, OldContent);
  {
    TFileReader reader;
    TFileWriter writer;
    TWorkingFile working;
    ASSERT_TRUE(reader.OpenForRewriting(source) && working.Create(source, reader, writer));
    EXPECT_TRUE(writer.Write("new"));
    EXPECT_EQ(Listing(dir / "sub"), std::vector<std::string>{"notes.txt"});
    working.Remove();
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(Listing(dir / "sub"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(ReadFile(source), OldContent);

  TFileReader reader;
  TFileWriter writer;
  TWorkingFile working;
  ASSERT_TRUE(reader.OpenForRewriting(source) && working.Create(source, reader, writer));
  std::filesystem::rename(dir / "sub", dir / "moved");
  EXPECT_TRUE(writer.Write("new"));
  EXPECT_FALSE(writer.Flush());
  EXPECT_TRUE(writer.Failed());
  EXPECT_FALSE(working.Replace(reader));
  EXPECT_EQ(Listing(dir / "moved"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(ReadFile(dir / "moved/notes.txt"), OldContent);
}

TEST(Files, WorkingFileNameStaysWithinTheNameLimit) {
  TTempDir dir;
  // 126 two-byte characters and one more byte: the name is cut where a character begins.
  std::string name;
  for (int i = 0; i < 126; ++i) name += "\xC3\xA9";
  name += "x";
  ASSERT_EQ(name.size(), 253u);
  WriteFile(dir / name, OldContent);
  std::string working;
  EXPECT_TRUE(RewriteInPlace(dir / name, "new", [&](const std::string& path) { working = path; }));
  // 247 bytes of the name would fit, but the 247th begins no character.
  const std::string made = working.substr(working.rfind('/') + 1);
  EXPECT_EQ(made.size(), 254u);
  EXPECT_TRUE(made.starts_with("." + name.substr(0, 246) + "~")) << made;
  EXPECT_EQ(ReadFile(dir / name), "new");
}

TEST(Files, SameFileModeKeepsTheSourcesIdentity) {
  struct TCase {
    const char* Name;
    // Makes the source (holding OldContent) and returns its path.
    std::function<std::string(const TTempDir&)> MakeSource;
    std::function<void(const TTempDir&, const std::string&)> Check;
  };
  const std::vector<TCase> cases = {
      {"plain file: its permission bits, set-group bit included",
       [](const TTempDir& dir) {
         WriteFile(dir / "plain.txt", OldContent);
         EXPECT_EQ(chmod((dir / "plain.txt").c_str(), 02640), 0);
         return dir / "plain.txt";
       },
       [](const TTempDir&, const std::string& source) { EXPECT_EQ(StatOf(source).st_mode & 07777, 02640u); }},
      {"symbolic link to another directory: stays a link, the file it leads to is replaced there",
       [](const TTempDir& dir) {
         EXPECT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
         WriteFile(dir / "real/target.txt", OldContent);
         EXPECT_EQ(chmod((dir / "real/target.txt").c_str(), 0604), 0);
         EXPECT_EQ(symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
         return dir / "link.txt";
       },
       [](const TTempDir& dir, const std::string& source) {
         EXPECT_TRUE(S_ISLNK(StatOf(source).st_mode));
         EXPECT_EQ(ReadFile(dir / "real/target.txt"), "new");
         EXPECT_EQ(StatOf(dir / "real/target.txt").st_mode & 07777, 0604u);
         EXPECT_EQ(Listing(dir / "real"), std::vector<std::string>{"target.txt"});
       }},
      {"two hard links: both names see it, one file",
       [](const TTempDir& dir) {
         WriteFile(dir / "one.txt", OldContent);
         EXPECT_EQ(link((dir / "one.txt").c_str(), (dir / "two.txt").c_str()), 0);
         return dir / "one.txt";
       },
       [](const TTempDir& dir, const std::string& source) {
         EXPECT_EQ(ReadFile(dir / "two.txt"), "new");
         EXPECT_EQ(StatOf(source).st_ino, StatOf(dir / "two.txt").st_ino);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string source = c.MakeSource(dir);
    const std::vector<std::string> names = Listing(dir.Path());
    EXPECT_TRUE(RewriteInPlace(source, "new"));
    EXPECT_EQ(ReadFile(source), "new");
    EXPECT_EQ(Listing(dir.Path()), names);
    c.Check(dir, source);
  }
}

// The owner and group go with the content where the running user may give them: as
// root always.
TEST(Files, SameFileModeKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TTempDir dir;
  const std::string source = dir / "owned.txt";
  WriteFile(source, OldContent);
  ASSERT_EQ(chown(source.c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(source.c_str(), 04750), 0);
  EXPECT_TRUE(RewriteInPlace(source, "new"));
  EXPECT_EQ(StatOf(source).st_uid, 12345u);
  EXPECT_EQ(StatOf(source).st_gid, 23456u);
  EXPECT_EQ(StatOf(source).st_mode & 07777, 04750u);  // the set-user bit survives the change of owner
}

// A POSIX access ACL as the kernel stores it: the owner rw-, user 12345 r--, the group
// r--, mask r--, others ---.
std::string AccessAcl() {
  std::string acl;
  auto add32 = [&](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    add32(id);
  };
  add32(2);  // version
  entry(0x01, 6, 0xFFFFFFFF);
  entry(0x02, 4, 12345);
  entry(0x04, 4, 0xFFFFFFFF);
  entry(0x10, 4, 0xFFFFFFFF);
  entry(0x20, 0, 0xFFFFFFFF);
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? "<none>" : value.substr(0, static_cast<std::size_t>(n));
}

TEST(Files, SameFileModeKeepsExtendedAttributesAndAcls) {
  TTempDir dir;
  const std::string source = dir / "tagged.txt";
  WriteFile(source, OldContent);
  const std::string acl = AccessAcl();
  if (setxattr(source.c_str(), "user.origin", "scanner", 7, 0) != 0 ||
      setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system takes no extended attributes or ACLs: " << std::strerror(errno);
  // A default ACL on the directory gives every new file one; the source has its own.
  const std::string plain = dir / "plain.txt";
  WriteFile(plain, OldContent);
  ASSERT_EQ(setxattr(dir.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
  const mode_t mode = StatOf(source).st_mode & 07777;

  EXPECT_TRUE(RewriteInPlace(source, "new"));
  EXPECT_EQ(Attribute(source, "user.origin"), "scanner");
  EXPECT_EQ(Attribute(source, "system.posix_acl_access"), acl);
  EXPECT_EQ(StatOf(source).st_mode & 07777, mode);
  // The file without an ACL gets none from the directory's default.
  EXPECT_TRUE(RewriteInPlace(plain, "new"));
  EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "<none>");
}

// On every failure the working file goes and the source stays as it was.
TEST(Files, FailedSameFileModeLeavesTheSourceAndNoWorkingFile) {
  struct TCase {
    const char* Name;
    // Makes the source (holding OldContent) and returns its path.
    std::function<std::string(const TTempDir&)> MakeSource;
    std::string Content = "new";
    // Runs while the working file is there.
    std::function<void(const TTempDir&)> InBetween = {};
    // File size limits while the working file is written and while it takes the source's place.
    rlim_t WritingLimit = RLIM_INFINITY, ReplacingLimit = RLIM_INFINITY;
  };
  const std::vector<TCase> cases = {
      // Read-only by its mode bits, which the check honours for root too.
      {"no write permission",
       [](const TTempDir& dir) {
         WriteFile(dir / "readonly.txt", OldContent);
         EXPECT_EQ(chmod((dir / "readonly.txt").c_str(), 0444), 0);
         return dir / "readonly.txt";
       }},
      {"name leads to another file by now",
       [](const TTempDir& dir) {
         WriteFile(dir / "moved.txt", OldContent);
         return dir / "moved.txt";
       },
       "new",
       [](const TTempDir& dir) {
         WriteFile(dir / "other.txt", OldContent);
         EXPECT_EQ(rename((dir / "other.txt").c_str(), (dir / "moved.txt").c_str()), 0);
       }},
      {"new content past the file size limit",
       [](const TTempDir& dir) {
         WriteFile(dir / "big.txt", OldContent);
         return dir / "big.txt";
       },
       std::string(300000, 'n'),
       {},
       4096},
      // Copied back into the file itself, but the new content does not fit: the space is
      // taken before the first byte is overwritten.
      {"hard-linked, copy back past the file size limit",
       [](const TTempDir& dir) {
         WriteFile(dir / "linked.txt", OldContent);
         EXPECT_EQ(link((dir / "linked.txt").c_str(), (dir / "alias.txt").c_str()), 0);
         return dir / "linked.txt";
       },
       std::string(10000, 'n'),
       {},
       RLIM_INFINITY,
       4096},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string source = c.MakeSource(dir);
    const std::vector<std::string> names = Listing(dir.Path());
    {
      std::optional<TFileSizeLimit> limit;
      if (c.WritingLimit != RLIM_INFINITY) limit.emplace(c.WritingLimit);
      EXPECT_FALSE(RewriteInPlace(source, c.Content, [&](const std::string&) {
        limit.reset();
        if (c.ReplacingLimit != RLIM_INFINITY) limit.emplace(c.ReplacingLimit);
        if (c.InBetween) c.InBetween(dir);
      }));
    }
    EXPECT_EQ(ReadFile(source), OldContent);
    EXPECT_EQ(Listing(dir.Path()), names);
  }
}

// A run whose file another program replaced meanwhile (one that takes no turns, such as
// an editor) fails, also on its second try in the directory opened afresh: by then a third
// program's new file may have got the inode number of the file it read, which must not
// pass for that file (all their work would be lost).
TEST(Files, TheSecondTryNeverTakesANewFileForTheOneRead) {
  TTempDir dir;
  const std::string source = dir / "b.txt";
  WriteFile(source, "first");
  TReplacingDirectory kept;
  ASSERT_GE(kept.Open(dir.Path() + "/"), 0);
  TFileReader reader;
  TFileWriter writer;
  TWorkingFile working(&kept);
  ASSERT_TRUE(reader.OpenForRewriting(source));
  const ino_t read = reader.Id().Inode;
  ASSERT_TRUE(working.Create(source, reader, writer));
  writer.Write("computed from first");
  WriteFile(dir / ".second", "second");
  ASSERT_EQ(rename((dir / ".second").c_str(), source.c_str()), 0);
  bool tried = false;
  working.BeforeSecondTry = [&] {
    tried = true;
    // The third run's file takes the inode number of the file read where it is free:
    // files are made until one has it (or enough were made).
    std::vector<std::string> made;
    for (int i = 0; i < 1000; ++i) {
      made.push_back(dir / (".third" + std::to_string(i)));
      WriteFile(made.back(), "third");
      if (StatOf(made.back()).st_ino == read) break;
    }
    EXPECT_EQ(rename(made.back().c_str(), source.c_str()), 0);
    made.pop_back();
    for (const std::string& path : made) unlink(path.c_str());
  };
  EXPECT_FALSE(working.Replace(reader));
  EXPECT_TRUE(tried);
  EXPECT_EQ(ReadFile(source), "third");
}

// A run's turn at a file: taken at once where nobody holds the file (its status then
// taken afresh), "replaced" where its name leads to another file by the time the turn
// comes, and, while another holds it, a wait that ends at the limit or at a stop.
TEST(Files, TurnsAtAFile) {
  TTempDir dir;
  const std::string path = dir / "f.txt";
  enum class TOther { None, Holds, Replaced };
  const struct {
    const char* Name;
    TOther Other;
    bool Stop;
    TTurn Expected;
  } cases[] = {
      {"nobody else", TOther::None, false, TTurn::Taken},
      {"replaced meanwhile", TOther::Replaced, false, TTurn::Replaced},
      {"held past the limit", TOther::Holds, false, TTurn::TimedOut},
      {"held, and the run stops", TOther::Holds, true, TTurn::Stopped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(path, "content");
    TFileReader reader;
    ASSERT_TRUE(reader.OpenForRewriting(path));
    // A second name made after the opening: the turn knows the file as it is by then.
    ASSERT_EQ(link(path.c_str(), (dir / "second").c_str()), 0);
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (c.Other == TOther::Holds) {
      ASSERT_EQ(flock(other, LOCK_EX), 0);
    }
    if (c.Other == TOther::Replaced) {
      WriteFile(dir / ".new", "new");
      ASSERT_EQ(rename((dir / ".new").c_str(), path.c_str()), 0);
    }
    TReplacingDirectory directories;
    TTurnWait wait{.Limit = std::chrono::milliseconds(50), .Stop = [&] { return c.Stop; }};
    EXPECT_EQ(TakeTurn(reader, path, directories, wait), c.Expected);
    if (c.Expected == TTurn::Taken) {
      EXPECT_EQ(reader.Status().st_nlink, 2u);
    }
    if (c.Other == TOther::Holds && !c.Stop) {
      EXPECT_GE(wait.Waited, std::chrono::milliseconds(50));
    }
    close(other);
    unlink((dir / "second").c_str());
  }
}

// ---- copies into a file's own inode ----

// A copy into "into.txt" (two names, the old content) from its working file (the new
// content), as a killed run leaves it, with the record of it.
struct TLeftCopy {
  explicit TLeftCopy(const TTempDir& dir) : Dir(dir) {
    WriteFile(dir / "into.txt", OldContent);
    EXPECT_EQ(link((dir / "into.txt").c_str(), (dir / "alias.txt").c_str()), 0);
    WriteFile(dir / ".into.txt~Ab3dEf", "new");
    Fields = test::CopyRecordFields(dir.Path(), ".into.txt~Ab3dEf", "into.txt");
  }
  // Writes the record in its place, or at `path`.
  void Write(const std::string& path = "") const { test::WriteCopyRecord(path.empty() ? Record : path, Fields); }
  std::vector<TFinishedCopy> Finish() const {
    std::vector<TFinishedCopy> copies;
    EXPECT_TRUE(FinishCopies(Dir.Path(), copies));
    return copies;
  }

  const TTempDir& Dir;
  const std::string Record = Dir / ".qln~Zz9yX8.copy";
  std::vector<std::string> Fields;
};

TEST(Files, ACopyLeftByAKilledRunIsFinished) {
  TTempDir dir;
  TLeftCopy left(dir);
  left.Write();
  const std::vector<TFinishedCopy> copies = left.Finish();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].Done);
  EXPECT_EQ(copies[0].Into, dir / "into.txt");
  EXPECT_EQ(DescribeCopy(copies[0]),
            "Finished the copy into " + dir / "into.txt" + " that an earlier run left unfinished.");
  EXPECT_EQ(ReadFile(dir / "into.txt"), "new");
  EXPECT_EQ(ReadFile(dir / "alias.txt"), "new");
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"alias.txt", "into.txt"}));
  EXPECT_TRUE(left.Finish().empty());
}

// A run that takes a file finds the record of a copy into it by the file's inode number, with
// one look-up in its folder (held open or reached by its path); a record of another file
// beside it is left for that file, or for FinishCopies, which takes every record of the
// folder.
TEST(Files, ACopyIntoAFileIsFoundByTheFileItself) {
  const auto idOf = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return TFileId{st.st_dev, st.st_ino};
  };
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "in a folder held open" : "by its path");
    TTempDir dir;
    TLeftCopy left(dir);
    WriteFile(dir / "other.txt", OldContent);
    std::ostringstream name;
    name << ".qln~" << std::hex << idOf(dir / "into.txt").Inode << ".copy";
    left.Write(dir / name.str());
    const int folder = held ? open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    TFinishedCopy copy;
    EXPECT_FALSE(FinishCopyInto(dir / "other.txt", folder, idOf(dir / "other.txt"), copy));
    EXPECT_EQ(ReadFile(dir / "into.txt"), OldContent);
    ASSERT_TRUE(FinishCopyInto(dir / "into.txt", folder, idOf(dir / "into.txt"), copy));
    EXPECT_TRUE(copy.Done);
    EXPECT_EQ(copy.Into, dir / "into.txt");
    EXPECT_EQ(ReadFile(dir / "alias.txt"), "new");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"alias.txt", "into.txt", "other.txt"}));
    EXPECT_FALSE(FinishCopyInto(dir / "into.txt", folder, idOf(dir / "into.txt"), copy));
    if (held) close(folder);
  }
}

// Records planted by someone else, or pointing at files that are not the ones the copy
// was for, copy nothing; a record without its working file tells of a copy done.
TEST(Files, ACopyIsFinishedOnlyIntoTheFileItWasFor) {
  struct TCase {
    const char* Name;
    std::function<void(TLeftCopy&)> Plant;
    std::string Reason = "";  // empty: nothing reported unless it was done
    bool RecordStays = true;
    bool Done = false;
  };
  const std::vector<TCase> cases = {
      {"the record is a link to a record elsewhere",
       [](TLeftCopy& left) {
         left.Write(left.Dir / "elsewhere");
         EXPECT_EQ(symlink((left.Dir / "elsewhere").c_str(), left.Record.c_str()), 0);
       }},
      {"the name leads to another file now",
       [](TLeftCopy& left) {
         left.Write();
         WriteFile(left.Dir / "other", OldContent);
         EXPECT_EQ(rename((left.Dir / "other").c_str(), (left.Dir / "into.txt").c_str()), 0);
       },
       "the name leads to another file now"},
      {"the name is a link to the file now",
       [](TLeftCopy& left) {
         left.Write();
         EXPECT_EQ(unlink((left.Dir / "into.txt").c_str()), 0);
         EXPECT_EQ(symlink("alias.txt", (left.Dir / "into.txt").c_str()), 0);
       },
       "the name leads to another file now"},
      {"the working file is another file",
       [](TLeftCopy& left) {
         left.Write();
         WriteFile(left.Dir / "other", "planted");
         EXPECT_EQ(rename((left.Dir / "other").c_str(), (left.Dir / ".into.txt~Ab3dEf").c_str()), 0);
       },
       "its working file {dir}/.into.txt~Ab3dEf is not the one it was made from"},
      {"the working file is shorter than recorded",
       [](TLeftCopy& left) {
         left.Fields[4] = "4";
         left.Write();
       },
       "its working file {dir}/.into.txt~Ab3dEf is not the one it was made from"},
      // Its run was killed as it wrote it, before the copy began, or it was never one.
      {"the record is cut short",
       [](TLeftCopy& left) {
         left.Fields.pop_back();
         left.Write();
       },
       "", false},
      {"a name leads out of the directory",
       [](TLeftCopy& left) {
         left.Fields[5] = "../into.txt";
         left.Write();
       },
       "", false},
      {"the working file is gone: the copy was done",
       [](TLeftCopy& left) {
         left.Write();
         EXPECT_EQ(unlink((left.Dir / ".into.txt~Ab3dEf").c_str()), 0);
       },
       "", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TLeftCopy left(dir);
    c.Plant(left);
    const std::string into = ReadFile(dir / "into.txt");
    const std::vector<TFinishedCopy> copies = left.Finish();
    std::string reason = c.Reason;
    if (const std::size_t at = reason.find("{dir}"); at != std::string::npos) reason.replace(at, 5, dir.Path());
    if (c.Done) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_TRUE(copies[0].Done);
    } else if (reason.empty()) {
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_FALSE(copies[0].Done);
      EXPECT_EQ(copies[0].Reason, reason);
    }
    EXPECT_EQ(ReadFile(dir / "into.txt"), into);
    EXPECT_EQ(ReadFile(dir / "alias.txt"), OldContent);
    EXPECT_EQ(Exists(left.Record), c.RecordStays);
  }
}

// A record of another user is never acted on, nor is one with a second name.
TEST(Files, ACopyRecordOfAnotherUserIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user can be made by root alone";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a second name" : "another user's");
    TTempDir dir;
    TLeftCopy left(dir);
    left.Write();
    if (linked)
      ASSERT_EQ(link(left.Record.c_str(), (dir / "record").c_str()), 0);
    else
      ASSERT_EQ(chown(left.Record.c_str(), 12345, 12345), 0);
    EXPECT_TRUE(left.Finish().empty());
    EXPECT_EQ(ReadFile(dir / "into.txt"), OldContent);
    EXPECT_TRUE(Exists(left.Record));
  }
}

// Root may write any file by its mode bits, but not an immutable one: that source is
// not writable for root either, and stays as it was.
TEST(Files, ImmutableSourceIsNotWritableEvenForRoot) {
  TTempDir dir;
  const std::string source = dir / "fixed.txt";
  WriteFile(source, OldContent);
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool set =
      ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!set) {
    close(fd);
    GTEST_SKIP() << "the file cannot be made immutable here: " << std::strerror(errno);
  }
  const bool replaced = RewriteInPlace(source, "new");
  flags &= ~FS_IMMUTABLE_FL;
  EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
  close(fd);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(ReadFile(source), OldContent);
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"fixed.txt"});
}

// A listed entry that is a link is followed only when the running user or root owns it, also
// in a folder of another user: FindFiles lists every link to a file, and what becomes of it
// is decided as it is opened.
TEST(Files, AnEntryThatIsALinkIsFollowedOnlyWhenTheUserOrRootOwnsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user can be made by root alone";
  TTempDir dir, elsewhere;
  WriteFile(elsewhere / "secret.txt", "secret");
  WriteFile(dir / "plain.txt", "plain");
  ASSERT_EQ(symlink((elsewhere / "secret.txt").c_str(), (dir / "mine.txt").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere / "secret.txt").c_str(), (dir / "planted.txt").c_str()), 0);
  ASSERT_EQ(lchown((dir / "planted.txt").c_str(), 12345, 12345), 0);
  ASSERT_EQ(chown(dir.Path().c_str(), 12345, 12345), 0);
  EXPECT_EQ(FindFiles(dir.Path(), "*.txt"), (std::vector<std::string>{"mine.txt", "plain.txt", "planted.txt"}));
  const int folder = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const struct {
    const char* Name;
    const char* Content;  // nullptr: not opened, the link refused
    bool Link;
  } cases[] = {{"plain.txt", "plain", false}, {"mine.txt", "secret", true}, {"planted.txt", nullptr, true}};
  for (const auto& c : cases) {
    for (const bool rewriting : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (rewriting ? ", for rewriting" : ""));
      TFileReader reader;
      const TFolderEntry entry{folder, c.Name};
      EXPECT_EQ(rewriting ? reader.OpenForRewriting(entry) : reader.Open(entry), c.Content != nullptr);
      EXPECT_EQ(reader.LinkRefused(), c.Content == nullptr);
      EXPECT_EQ(reader.NameIsLink(), c.Link);
      if (!c.Content) continue;
      char bytes[16];
      const std::ptrdiff_t n = reader.Read(bytes, sizeof bytes);
      EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0))), c.Content);
      EXPECT_EQ(reader.Folder(), folder);
      EXPECT_EQ(reader.Name(), c.Name);
    }
  }
  close(folder);
}

}  // namespace
}  // namespace qln
