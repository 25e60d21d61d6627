#include "platform/Files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::Exists;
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
  explicit TWorkingDirectory(const std::string& dir) : Old_(get_current_dir_name()) { EXPECT_EQ(chdir(dir.c_str()), 0); }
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
      {"copy into", [&] { return CopyFileContent(dir / "rel.txt~", "rel.txt"); }},
      {"copy from", [&] { return CopyFileContent("rel.txt~", dir / "rel.txt"); }},
      {"replace", [] { return ReplaceFileContent("rel.txt~", "rel.txt"); }},
      {"replace from", [&] { return ReplaceFileContent("rel.txt~", dir / "rel.txt"); }},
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
  for (const char* name : {"source.txt", "hard.txt", "soft.txt"}) {
    TFileWriter writer;
    EXPECT_FALSE(writer.Create(dir / name, &id)) << name;
    EXPECT_EQ(ReadFile(source), "precious") << name;
  }
  TFileWriter other;
  EXPECT_TRUE(other.Create(dir / "other.txt", &id));
  EXPECT_TRUE(other.Close());
}

// A FIFO with nothing at its other end neither blocks the reader nor the writer: both
// refuse it at once.
TEST(Files, FifoIsRefusedWithoutWaiting) {
  TTempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  TFileReader reader;
  EXPECT_FALSE(reader.Open(dir / "pipe"));
  TFileWriter writer;
  EXPECT_FALSE(writer.Create(dir / "pipe"));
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

// A working file "<source>~" holding the new content, as same-file mode leaves it.
std::string PrepareWorking(const std::string& source, const std::string& content) {
  WriteFile(source + "~", content);
  return source + "~";
}

TEST(Files, ReplaceFileContentKeepsTheSourcesIdentity) {
  struct TCase {
    const char* Name;
    // Makes the source (holding "old content, longer than the new one") and returns its path.
    std::function<std::string(const TTempDir&)> MakeSource;
    std::function<void(const TTempDir&, const std::string&)> Check;
  };
  const std::string old = "old content, longer than the new one";
  const std::vector<TCase> cases = {
      {"plain file: takes its permission bits",
       [&](const TTempDir& dir) {
         WriteFile(dir / "plain.txt", old);
         EXPECT_EQ(chmod((dir / "plain.txt").c_str(), 0640), 0);
         return dir / "plain.txt";
       },
       [](const TTempDir&, const std::string& source) { EXPECT_EQ(StatOf(source).st_mode & 07777, 0640u); }},
      {"symbolic link: stays a link, its target changes",
       [&](const TTempDir& dir) {
         WriteFile(dir / "target.txt", old);
         EXPECT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
         return dir / "link.txt";
       },
       [](const TTempDir& dir, const std::string& source) {
         EXPECT_TRUE(S_ISLNK(StatOf(source).st_mode));
         EXPECT_EQ(ReadFile(dir / "target.txt"), "new");
       }},
      {"two hard links: both names change, same file",
       [&](const TTempDir& dir) {
         WriteFile(dir / "one.txt", old);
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
    EXPECT_TRUE(ReplaceFileContent(PrepareWorking(source, "new"), source));
    EXPECT_EQ(ReadFile(source), "new");
    EXPECT_FALSE(Exists(source + "~"));
    c.Check(dir, source);
  }
}

TEST(Files, ReplaceLeavesSourceAsItWasWhenItCannotBeWritten) {
  TTempDir dir;
  // Read-only by its mode bits (the tests run as root, who could write it anyway).
  const std::string readOnly = dir / "readonly.txt";
  WriteFile(readOnly, "old");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_FALSE(ReplaceFileContent(PrepareWorking(readOnly, "new"), readOnly));
  EXPECT_EQ(ReadFile(readOnly), "old");
  EXPECT_EQ(StatOf(readOnly).st_mode & 07777, 0444u);

  // Copied into in place, but the new content does not fit under the file size limit.
  const std::string linked = dir / "linked.txt";
  WriteFile(linked, "old");
  ASSERT_EQ(link(linked.c_str(), (dir / "alias.txt").c_str()), 0);
  const std::string working = PrepareWorking(linked, std::string(10000, 'n'));
  TFileSizeLimit limit(4096);
  EXPECT_FALSE(ReplaceFileContent(working, linked));
  EXPECT_EQ(ReadFile(linked), "old");
}

TEST(Files, CopyFileContentWritesIntoTheExistingFile) {
  TTempDir dir;
  const std::string from = dir / "from.txt";
  const std::string to = dir / "to.txt";
  WriteFile(from, "short");
  WriteFile(to, "a longer old content");
  ASSERT_EQ(chmod(to.c_str(), 0600), 0);
  const ino_t inode = StatOf(to).st_ino;
  EXPECT_TRUE(CopyFileContent(from, to));
  EXPECT_EQ(ReadFile(to), "short");
  EXPECT_EQ(StatOf(to).st_ino, inode);
  EXPECT_EQ(StatOf(to).st_mode & 07777, 0600u);

  // Into itself through another name: refused, nothing lost.
  ASSERT_EQ(link(from.c_str(), (dir / "same.txt").c_str()), 0);
  EXPECT_FALSE(CopyFileContent(from, dir / "same.txt"));
  EXPECT_EQ(ReadFile(from), "short");
}

}  // namespace
}  // namespace qln
