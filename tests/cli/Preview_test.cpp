// qln --preview: the unified diff of what a run would write, checked against the run
// itself with GNU patch, and a preview that writes nothing and fails as the run fails.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Paramparseunit.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "support/Linerules.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// The text of a file as the preview shows it: UTF-8 as it is, other codings converted to
// UTF-8 without their byte order mark.
std::string AsShown(const std::string& bytes, int coding) {
  if (coding == CodingUtf8) return bytes;
  std::string_view body = bytes;
  if (coding == CodingUtf16LE || coding == CodingUtf16BE) {
    if (body.starts_with("\xFF\xFE")) coding = CodingUtf16LE;
    if (body.starts_with("\xFE\xFF")) coding = CodingUtf16BE;
    if (body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF")) body.remove_prefix(2);
  }
  std::u16string text;
  DecodeText(coding, body, text);
  std::string shown;
  EncodeText(CodingUtf8, text, shown);
  return shown;
}

// The diff of each file, by the target path its "+++ " line names.
std::vector<std::pair<std::string, std::string>> SplitByFile(const std::string& diff) {
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t next = diff.find("\n--- ", at + 1);
    const std::size_t coding = diff.find("\n# coding: ", at + 1);
    if (coding < next) next = coding;
    const std::string part = diff.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    const std::size_t plus = part.find("+++ ") + 4;
    files.emplace_back(part.substr(plus, part.find('\n', plus) - plus), part);
    at = next == std::string::npos ? diff.size() : next + 1;
  }
  return files;
}

class PreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    test::MakeDatabaseWithTables(Db);
    ProfileId = test::AddCopyProfile(Db, "Rules");
    Qln = test::InstallQln(Dir.Path());
  }
  void Sql(const std::string& sql) { test::ExecSql(Db, sql); }
  test::TRunResult Preview(const std::string& nameSwitch = "/p:Rules") {
    return test::RunProgram(Qln, {"--preview", nameSwitch});
  }
  int Run(const std::string& nameSwitch = "/p:Rules") {
    return test::RunProgram(Qln, {nameSwitch, "/l:" + Dir / "run.log"}).ExitStatus;
  }
  // Applies the part of `diff` for one file with GNU patch to `original` (the file as
  // the preview showed it) and returns the result. The diff of a target made from nothing
  // applies to an empty file, which patch would otherwise not overwrite.
  std::string Patched(const std::string& original, const std::string& part) {
    WriteFile(Dir / "patch.in", original);
    WriteFile(Dir / "patch.diff", part);
    const test::TRunResult result = test::RunProgram(
        "/usr/bin/patch", {"--binary", "-f", "-s", "-o", Dir / "patch.out", Dir / "patch.in", Dir / "patch.diff"});
    EXPECT_EQ(result.ExitStatus, 0) << result.Stdout << result.Stderr << part.substr(0, 4096);
    return ReadFile(Dir / "patch.out");
  }

  test::TTempDir Dir;
  std::string Db = Dir / "qln.dat";
  int ProfileId = 0;
  std::string Qln;
};

// The files of one round: each with its coding, the byte order mark it starts with and
// whether its lines are well formed.
struct TFileKind {
  const char* Name;
  int Coding;
  const char* Mark;
  bool Lossless;
};
constexpr TFileKind FileKinds[] = {{"utf8", CodingUtf8, "", false},
                                   {"utf8-marked", CodingUtf8, "\xEF\xBB\xBF", false},
                                   {"utf8-clean", CodingUtf8, "", true},
                                   {"ansi", CodingAnsi, "", false},
                                   {"utf16le", CodingUtf16LE, "\xFF\xFE", false},
                                   {"utf16be", CodingUtf16BE, "", false}};

// Random profiles over random files of every kind: GNU patch applied to each source (as
// the preview shows it) with the preview's diff gives, byte for byte, the target the run
// then writes; files the preview leaves out come out of the run as they were. Some targets
// are there before (a diff from the source), one is not (a diff from nothing), and one
// row rewrites its source in place.
TEST_F(PreviewTest, PatchWithThePreviewGivesWhatTheRunWrites) {
  test::TRandomText text(29);
  fs::create_directory(Dir / "out");
  std::vector<std::pair<std::string, int>> rows;  // target, coding
  for (const TFileKind& kind : FileKinds) {
    test::AddSourceTarget(Db, ProfileId,
                          {.Source = Dir / kind.Name, .Coding = kind.Coding, .Target = Dir / "out/" + kind.Name});
    rows.emplace_back(Dir / "out/" + kind.Name, kind.Coding);
  }
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "same", .Coding = CodingUtf8, .Same = true});
  rows.emplace_back(Dir / "same", CodingUtf8);
  for (unsigned round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::TRandomRules rules(round);
    Sql(rules.Statements());
    std::vector<std::string> shownSources;
    for (const TFileKind& kind : FileKinds) {
      std::string content = kind.Mark;
      // Files of well-formed lines are longer, so that their changes lie apart.
      const int lines = static_cast<int>(text.Random() % (kind.Lossless ? 80 : 24));
      for (int n = 0; n < lines; ++n) content += text.Line(kind.Coding, kind.Lossless);
      WriteFile(Dir / kind.Name, content);
      // Every other round one target is not there yet.
      const std::string target = Dir / "out/" + kind.Name;
      if (round % 2 == 0 && kind.Coding == CodingUtf8 && kind.Lossless)
        fs::remove(target);
      else
        WriteFile(target, "an earlier target\n");
      shownSources.push_back(AsShown(content, kind.Coding));
    }
    std::string same;
    for (int n = static_cast<int>(text.Random() % 12); n > 0; --n) same += text.Line(CodingUtf8);
    WriteFile(Dir / "same", same);
    shownSources.push_back(same);

    const test::TRunResult preview = Preview();
    EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
    const auto parts = SplitByFile(preview.Stdout);
    ASSERT_EQ(Run(), 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const auto& [target, coding] = rows[row];
      SCOPED_TRACE(target);
      const std::string written = AsShown(ReadFile(target), coding);
      const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == target; });
      if (part == parts.end()) {
        EXPECT_EQ(written, shownSources[row]);
        continue;
      }
      const bool created = part->second.find("--- /dev/null\n") != std::string::npos;
      EXPECT_EQ(Patched(created ? "" : shownSources[row], part->second), written);
    }
  }
}

// Everything under `dir`: each file's path, bytes, mode and time of last change.
std::vector<std::string> Snapshot(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    files.push_back(entry.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                    "." + std::to_string(st.st_mtim.tv_nsec) +
                    (entry.is_regular_file() ? " " + ReadFile(entry.path()) : ""));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A preview of rows of every kind (a target there before, one made from nothing, same-file
// mode, a directory row) writes nothing: no target, no working file, no log, and qln.dat
// stays as it was, bytes and time.
TEST_F(PreviewTest, APreviewWritesNothing) {
  fs::create_directories(Dir / "site/out");
  for (const char* name : {"a.txt", "b.txt"}) WriteFile(Dir / "site/" + name, "one a\ntwo\n");
  WriteFile(Dir / "site/out/a.txt", "earlier\n");
  WriteFile(Dir / "same.txt", "a line\r\n");
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "site/a.txt", .Target = Dir / "site/out/a.txt"});
  test::AddSourceTarget(Db, ProfileId,
                        {.IsDir = true, .Source = Dir / "site/", .Filter = "*.txt", .Target = Dir / "site/out/"});
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "same.txt", .Same = true});
  // A row that takes subfolders: the run would make the target's folder, the preview not.
  fs::create_directories(Dir / "tree/deep");
  WriteFile(Dir / "tree/deep/c.txt", "a\n");
  fs::create_directory(Dir / "treeout");
  test::AddSourceTarget(
      Db, ProfileId,
      {.IsDir = true, .Subfolders = true, .Source = Dir / "tree/", .Filter = "*.txt", .Target = Dir / "treeout/"});
  Sql("UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
  const std::vector<std::string> before = Snapshot(Dir.Path());
  const test::TRunResult preview = Preview();
  EXPECT_EQ(preview.ExitStatus, 0);
  EXPECT_EQ(preview.Stderr, "Preview: 5 files would change, 5 lines modified.\n");
  EXPECT_EQ(preview.Stdout, "--- " + Dir / "site/a.txt" + "\n+++ " + Dir / "site/out/a.txt" +
                                "\n@@ -1,2 +1,2 @@\n-one a\n+one A\n two\n"
                                "--- " +
                                Dir / "site/a.txt" + "\n+++ " + Dir / "site/out/a.txt" +
                                "\n@@ -1,2 +1,2 @@\n-one a\n+one A\n two\n"
                                "--- /dev/null\n+++ " +
                                Dir / "site/out/b.txt" +
                                "\n@@ -0,0 +1,2 @@\n+one A\n+two\n"
                                "--- " +
                                Dir / "same.txt" + "\n+++ " + Dir / "same.txt" +
                                "\n@@ -1 +1 @@\n-a line\r\n+A line\r\n"
                                "--- /dev/null\n+++ " +
                                Dir / "treeout/deep/c.txt" + "\n@@ -0,0 +1 @@\n+A\n");
  EXPECT_EQ(Snapshot(Dir.Path()), before);
}

// What fails in a run fails in its preview, with the run log's words on standard error
// (after the source's name, where a file failed) and the run's exit status; a malformed
// command line and a log file are refused with 2.
TEST_F(PreviewTest, FailuresAndExitStatusesAreTheRunsOwn) {
  fs::create_directory(Dir / "out");
  WriteFile(Dir / "here.txt", "a\n");
  WriteFile(Dir / "out/here.txt", "a\n");  // the run would not change it: not shown
  WriteFile(Dir / "locked.txt", "a\n");
  chmod((Dir / "locked.txt").c_str(), 0444);
  WriteFile(Dir / "kept.txt", "a\n");
  chmod((Dir / "kept.txt").c_str(), 0444);
  const struct {
    const char* Name;
    test::TSourceTargetRow Row;
    const char* Logged;
    // The rule changes every line ("!" at its end), else none.
    bool Changes = false;
    const char* Summary = "0 files would change, 0 lines modified";  // the diff was shown before the failure
  } cases[] = {
      {"missing source", {.Source = Dir / "gone.txt", .Target = Dir / "out/gone.txt"}, "Error: Source file no exists."},
      {"no target directory",
       {.Source = Dir / "here.txt", .Target = Dir / "none/here.txt"},
       "Error: Opening target file error."},
      {"same file not writable",
       {.Source = Dir / "locked.txt", .Same = true},
       "Error: Copying to target file error.",
       true,
       "1 file would change, 1 line modified"},
      {"same file not writable, nothing to write", {.Source = Dir / "kept.txt", .Same = true}, nullptr},
      {"all well", {.Source = Dir / "here.txt", .Target = Dir / "out/here.txt"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int id = test::AddCopyProfile(Db, c.Name);
    test::AddSourceTarget(Db, id, c.Row);
    if (c.Changes) Sql("UPDATE actions SET ACTindex = 9, ACTreplace = '!' WHERE ACTprofileID = " + std::to_string(id));
    const test::TRunResult preview = Preview(std::string("/p:") + c.Name);
    const int run = Run(std::string("/p:") + c.Name);
    EXPECT_EQ(preview.ExitStatus, run);
    EXPECT_EQ(run, c.Logged ? 1 : 0);
    const std::string failure = c.Logged ? "qln: " + c.Row.Source + ": " + c.Logged + "\n" : "";
    EXPECT_EQ(preview.Stderr, failure + "Preview: " + c.Summary + ".\n");
    if (c.Logged) {
      EXPECT_NE(ReadFile(Dir / "run.log").find(std::string(c.Logged) + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(preview.Stdout, "");
    }
  }
  const test::TRunResult unknown = Preview("/p:Nobody");
  EXPECT_EQ(unknown.ExitStatus, Run("/p:Nobody"));
  EXPECT_EQ(unknown.Stderr, "qln: Profile name no exist.\nPreview: 0 files would change, 0 lines modified.\n");
  const std::string usage = std::string("qln --preview: ") + ParamsSyntaxText + "\n";
  const struct {
    std::vector<std::string> Args;
    std::string Stderr;
  } refusals[] = {
      {{"--preview"}, usage},
      {{"--preview", "/x:Rules"}, usage},
      {{"--preview", "/p:Rules", "/b:Rules"}, std::string(OnlyOneNameText) + "\n"},
      {{"--preview", "/p:Rules", "/l:" + Dir / "preview.log"}, "qln: a preview writes no log: /l: is refused\n"},
  };
  for (const auto& c : refusals) {
    const test::TRunResult refused = test::RunProgram(Qln, c.Args);
    EXPECT_EQ(refused.ExitStatus, 2) << c.Args.back();
    EXPECT_EQ(refused.Stderr, c.Stderr) << c.Args.back();
    EXPECT_EQ(refused.Stdout, "");
  }
  EXPECT_FALSE(test::Exists(Dir / "preview.log"));
}

// Every line of a file of several MB changes, and of another every 10th: their diffs are
// too large to hold, so each file is passed twice and its hunks go out as they are made;
// patch still gives what the run writes, also for a target made from nothing.
TEST_F(PreviewTest, LargeDiffsGoOutWhole) {
  std::string every, some;
  for (int n = 0; n < 200000; ++n) {
    every += "line " + std::to_string(n) + " holds a\r\n";
    some += n % 10 == 0 ? "a line to change\n" : "line " + std::to_string(n) + "\n";
  }
  WriteFile(Dir / "every", every);
  WriteFile(Dir / "some", some);
  WriteFile(Dir / "every.out", "");
  WriteFile(Dir / "some.out", "");
  fs::create_directory(Dir / "new");
  for (const char* name : {"every", "some"})
    test::AddSourceTarget(Db, ProfileId, {.Source = Dir / name, .Target = Dir / name + std::string(".out")});
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "some", .Target = Dir / "new/some"});
  Sql("UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'the'");
  const test::TRunResult preview = Preview();
  ASSERT_EQ(preview.ExitStatus, 0) << preview.Stderr;
  EXPECT_EQ(preview.Stderr, "Preview: 3 files would change, 240000 lines modified.\n");
  const auto parts = SplitByFile(preview.Stdout);
  ASSERT_EQ(parts.size(), 3u);
  const std::string head = "--- " + Dir / "every" + "\n+++ " + Dir / "every.out" + "\n@@ -1,200000 +1,200000 @@\n";
  EXPECT_EQ(parts[0].second.substr(0, head.size()), head);
  ASSERT_EQ(Run(), 0);
  // Compared whole: a report of where such files differ would take more memory than is there.
  EXPECT_TRUE(Patched(every, parts[0].second) == ReadFile(Dir / "every.out"));
  EXPECT_TRUE(Patched(some, parts[1].second) == ReadFile(Dir / "some.out"));
  EXPECT_TRUE(Patched("", parts[2].second) == ReadFile(Dir / "new/some"));
}

}  // namespace
}  // namespace qln
