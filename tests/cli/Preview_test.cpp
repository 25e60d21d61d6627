// qln --preview: the unified diff of what a run would write, checked against the run
// itself with GNU patch, and a preview that writes nothing and fails as the run fails.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Paramparseunit.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "store/Settings.h"
#include "support/Linerules.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// The text of a file as the preview shows it: UTF-8 as it is, other codings converted to
// UTF-8 without their byte order mark, a byte left over after UTF-16 code units as U+FFFD.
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
  if ((coding == CodingUtf16LE || coding == CodingUtf16BE) && body.size() % 2 != 0) text += u'\uFFFD';
  std::string shown;
  EncodeText(CodingUtf8, text, shown);
  return shown;
}

// One file of a preview's diff: the comment lines before its header, the target (from
// its "+++ " line, or from the comment that stands alone), and all of its text.
struct TFileDiff {
  std::string Comments;
  std::string Target;
  std::string Text;
  bool Hunks = false;
};

// The counts of the lines a hunk header "@@ -a[,b] +c[,d] @@" gives (none given: 1).
std::pair<long, long> HunkCounts(const std::string& header) {
  const auto count = [&](char sign) {
    const std::size_t comma = header.find_first_of(", ", header.find(sign, 3));
    return header[comma] == ',' ? std::stol(header.substr(comma + 1)) : 1L;
  };
  return {count('-'), count('+')};
}

// The files of a diff, read as patch reads it: a hunk runs as far as its counts say, so
// a removed line that begins "-- " is no header.
std::vector<TFileDiff> SplitByFile(const std::string& diff) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < diff.size(); at = end) {
    end = std::min(diff.find('\n', at), diff.size() - 1) + 1;
    lines.push_back(diff.substr(at, end - at));
  }
  std::vector<TFileDiff> files;
  constexpr std::string_view alone = "; the rules change nothing in ";
  for (std::size_t n = 0; n < lines.size();) {
    TFileDiff& file = files.emplace_back();
    std::size_t cut = std::string::npos;
    for (; n < lines.size() && lines[n].starts_with("# ") && cut == std::string::npos; ++n) {
      cut = lines[n].find(alone);
      file.Comments += lines[n];
      file.Text += lines[n];
    }
    if (cut != std::string::npos) {
      // It stands for the whole file.
      file.Target = lines[n - 1].substr(0, cut);
      file.Target.erase(0, file.Target.find('/'));
      continue;
    }
    EXPECT_TRUE(n + 1 < lines.size() && lines[n].starts_with("--- ") && lines[n + 1].starts_with("+++ "))
        << "no header at line " << n << " of\n"
        << diff.substr(0, 4096);
    if (n + 1 >= lines.size()) break;
    file.Target = lines[n + 1].substr(4, lines[n + 1].size() - 5);
    file.Text += lines[n] + lines[n + 1];
    for (n += 2; n < lines.size() && lines[n].starts_with("@@ -");) {
      file.Hunks = true;
      auto [oldCount, newCount] = HunkCounts(lines[n]);
      file.Text += lines[n++];
      while (n < lines.size() && (oldCount > 0 || newCount > 0 || lines[n].starts_with('\\'))) {
        const char sign = lines[n][0];
        oldCount -= sign == ' ' || sign == '-';
        newCount -= sign == ' ' || sign == '+';
        file.Text += lines[n++];
      }
      EXPECT_TRUE(oldCount == 0 && newCount == 0) << file.Text;
    }
    EXPECT_TRUE(file.Hunks) << file.Text;
  }
  return files;
}

// The file of `files` whose target is `target`; none: nullptr.
const TFileDiff* FileOf(const std::vector<TFileDiff>& files, const std::string& target) {
  const auto file = std::find_if(files.begin(), files.end(), [&](const TFileDiff& f) { return f.Target == target; });
  return file == files.end() ? nullptr : &*file;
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
  // the preview showed it) and returns the result.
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

// Random profiles of every action over random files of every kind (UTF-16 of odd length
// too), into targets that are there (with another content, or with the source's) and
// targets that are not, and
// one row that rewrites its source: GNU patch applied to each source (as the preview shows
// it) with its file's diff gives, byte for byte, what the run then writes; a file listed
// by its comment alone comes out of the run as its source; a file the preview leaves out
// comes out of the run as it was. A second preview after the run lists none of the targets.
TEST_F(PreviewTest, PatchWithThePreviewGivesWhatTheRunWrites) {
  test::TRandomText text(29);
  fs::create_directory(Dir / "out");
  struct TRow {
    std::string Source, Target;
    int Coding;
  };
  std::vector<TRow> rows;
  for (const TFileKind& kind : FileKinds) {
    test::AddSourceTarget(Db, ProfileId,
                          {.Source = Dir / kind.Name, .Coding = kind.Coding, .Target = Dir / "out/" + kind.Name});
    rows.push_back({Dir / kind.Name, Dir / "out/" + kind.Name, kind.Coding});
  }
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "same", .Coding = CodingUtf8, .Same = true});
  rows.push_back({Dir / "same", Dir / "same", CodingUtf8});
  for (unsigned round = 0; round < 42; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::TRandomRules rules(round);
    Sql(rules.Statements() + "UPDATE actions SET ACTindex = " + std::to_string(round % 21));
    std::vector<std::string> before;  // each row's target before the run
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const TFileKind* kind = row < std::size(FileKinds) ? &FileKinds[row] : nullptr;
      std::string content = kind ? kind->Mark : "";
      // Files of well-formed lines are longer, so that their changes lie apart.
      const int lines = static_cast<int>(text.Random() % (kind && kind->Lossless ? 80 : 24));
      for (int n = 0; n < lines; ++n) content += text.Line(rows[row].Coding, kind && kind->Lossless);
      // Now and then UTF-16 of odd length.
      if (kind && (kind->Coding == CodingUtf16LE || kind->Coding == CodingUtf16BE) && text.Random() % 3 == 0)
        content += 'z';
      WriteFile(rows[row].Source, content);
      if (!kind) {
        before.push_back(content);
        continue;
      }
      // The target is not there, holds another content, or the source's.
      switch ((round + row) % 3) {
        case 0:
          fs::remove(rows[row].Target);
          break;
        case 1:
          WriteFile(rows[row].Target, "an earlier target\n");
          break;
        default:
          WriteFile(rows[row].Target, content);
      }
      before.push_back(test::Exists(rows[row].Target) ? ReadFile(rows[row].Target) : "");
    }
    std::vector<bool> existed;
    for (const TRow& row : rows) existed.push_back(test::Exists(row.Target));

    const test::TRunResult preview = Preview();
    EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
    const auto files = SplitByFile(preview.Stdout);
    ASSERT_EQ(Run(), 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const TRow& r = rows[row];
      SCOPED_TRACE(r.Target);
      const std::string written = ReadFile(r.Target);
      const TFileDiff* file = FileOf(files, r.Target);
      if (!file) {
        EXPECT_EQ(written, before[row]);
        continue;
      }
      const bool same = r.Source == r.Target;
      const std::string what = same ? "" : existed[row] ? "# replaces the existing target" : "# new target";
      if (!file->Hunks) {
        EXPECT_EQ(file->Comments, what + " " + r.Target + "; the rules change nothing in " + r.Source + "\n");
        EXPECT_EQ(written, ReadFile(r.Source));
        continue;
      }
      EXPECT_TRUE(file->Comments.starts_with(same ? "" : what + "\n")) << file->Comments;
      const std::string source = same ? before[row] : ReadFile(r.Source);
      EXPECT_EQ(Patched(AsShown(source, r.Coding), file->Text), AsShown(written, r.Coding));
    }
    for (const TFileDiff& file : SplitByFile(Preview().Stdout)) EXPECT_EQ(file.Target, Dir / "same");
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
  const std::string change = "\n@@ -1,2 +1,2 @@\n-one a\n+one A\n two\n";
  EXPECT_EQ(preview.Stdout,
            "# replaces the existing target\n--- " + Dir / "site/a.txt" + "\n+++ " + Dir / "site/out/a.txt" + change +
                "# replaces the existing target\n--- " + Dir / "site/a.txt" + "\n+++ " + Dir / "site/out/a.txt" +
                change + "# new target\n--- " + Dir / "site/b.txt" + "\n+++ " + Dir / "site/out/b.txt" + change +
                "--- " + Dir / "same.txt" + "\n+++ " + Dir / "same.txt" + "\n@@ -1 +1 @@\n-a line\r\n+A line\r\n" +
                "# new target\n--- " + Dir / "tree/deep/c.txt" + "\n+++ " + Dir / "treeout/deep/c.txt" +
                "\n@@ -1 +1 @@\n-a\n+A\n");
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
    const char* Summary = "0 files would change, 0 lines modified, 1 file failed.";
  } cases[] = {
      {"missing source", {.Source = Dir / "gone.txt", .Target = Dir / "out/gone.txt"}, "Error: Source file no exists."},
      {"no target directory, nor its parent",
       {.Source = Dir / "here.txt", .Target = Dir / "none/deeper/here.txt"},
       "Error: Opening target file error."},
      {"same file not writable",
       {.Source = Dir / "locked.txt", .Same = true},
       "Error: Copying to target file error.",
       true,
       "1 file would change, 1 line modified, 1 file failed."},  // the diff was shown before the failure
      {"same file not writable, nothing to write",
       {.Source = Dir / "kept.txt", .Same = true},
       nullptr,
       false,
       "0 files would change, 0 lines modified."},
      {"all well",
       {.Source = Dir / "here.txt", .Target = Dir / "out/here.txt"},
       nullptr,
       false,
       "0 files would change, 0 lines modified."},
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
    EXPECT_EQ(preview.Stderr, failure + "Preview: " + c.Summary + "\n");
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
// A target location that is missing and whose parent is there (a new row's "output/") is
// made by the run before its first file goes there, which the log says; the preview says
// the run would make it, before the first file's diff, and makes nothing.
TEST_F(PreviewTest, AMissingTargetFolderIsMadeByTheRunAndNamedByThePreview) {
  fs::create_directories(Dir / "site");
  WriteFile(Dir / "site/a.txt", "a\n");
  WriteFile(Dir / "site/b.txt", "b\n");
  test::AddSourceTarget(Db, ProfileId,
                        {.IsDir = true, .Source = Dir / "site/", .Filter = "*.txt", .Target = Dir / "site/output/"});
  Sql("UPDATE actions SET ACTindex = 9, ACTreplace = '!'");
  const test::TRunResult preview = Preview();
  EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
  EXPECT_TRUE(preview.Stdout.starts_with("# makes the target folder " + Dir / "site/output/\n# new target\n--- " +
                                         Dir / "site/a.txt\n"))
      << preview.Stdout;
  EXPECT_EQ(preview.Stdout.find("# makes the target folder", 1), std::string::npos);
  EXPECT_FALSE(test::Exists(Dir / "site/output"));
  EXPECT_EQ(Run(), 0);
  const std::string log = ReadFile(Dir / "run.log");
  EXPECT_NE(log.find("Open profile: Rules\r\nMade target folder: " + Dir / "site/output/\r\nSOURCE: "),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(Dir / "site/output/b.txt"), "b!\n");
}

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
  const std::string head = "# replaces the existing target\n--- " + Dir / "every" + "\n+++ " + Dir / "every.out" +
                           "\n@@ -1,200000 +1,200000 @@\n";
  EXPECT_EQ(parts[0].Text.substr(0, head.size()), head);
  EXPECT_TRUE(parts[2].Comments == "# new target\n" && parts[2].Target == Dir / "new/some");
  ASSERT_EQ(Run(), 0);
  // Compared whole: a report of where such files differ would take more memory than is there.
  EXPECT_TRUE(Patched(every, parts[0].Text) == ReadFile(Dir / "every.out"));
  EXPECT_TRUE(Patched(some, parts[1].Text) == ReadFile(Dir / "some.out"));
  EXPECT_TRUE(Patched(some, parts[2].Text) == ReadFile(Dir / "new/some"));
}

// Every file whose content the run would change is listed and counted: a target the run
// replaces or makes while the rules change nothing in its source, by its comment line
// alone; an empty source that makes an empty target; a result without a line, into a
// target that is there and one that is not. A target that already holds the result is
// left out, and so are the lines modified in it. Every diff printed is taken by patch and
// gives what the run writes.
TEST_F(PreviewTest, EveryFileTheRunWouldChangeIsListed) {
  fs::create_directory(Dir / "out");
  WriteFile(Dir / "source.txt", "the source\n");
  WriteFile(Dir / "out/replaced.txt", "precious old target\n");
  WriteFile(Dir / "out/kept.txt", "the source\n");
  WriteFile(Dir / "empty.txt", "");
  WriteFile(Dir / "lines.txt", "one\ntwo\n");
  WriteFile(Dir / "out/emptied.txt", "an old line\n");
  WriteFile(Dir / "out/empty-already.txt", "");
  for (const auto& [source, target] :
       {std::pair{"source.txt", "out/replaced.txt"}, std::pair{"source.txt", "out/kept.txt"},
        std::pair{"empty.txt", "out/empty.txt"}})
    test::AddSourceTarget(Db, ProfileId, {.Source = Dir / source, .Target = Dir / target});
  const int remove = test::AddCopyProfile(Db, "Remove");
  for (const char* target : {"out/emptied.txt", "out/emptied-new.txt", "out/empty-already.txt"})
    test::AddSourceTarget(Db, remove, {.Source = Dir / "lines.txt", .Target = Dir / target});
  Sql("UPDATE actions SET ACTindex = 1 WHERE ACTprofileID = " + std::to_string(remove));
  test::AddBatch(Db, "All", {ProfileId, remove});

  const test::TRunResult preview = Preview("/b:All");
  EXPECT_EQ(preview.ExitStatus, 0);
  EXPECT_EQ(preview.Stderr, "Preview: 4 files would change, 4 lines modified.\n");
  const std::string removed = "\n@@ -1,2 +0,0 @@\n-one\n-two\n";
  EXPECT_EQ(preview.Stdout, "# replaces the existing target " + Dir / "out/replaced.txt" +
                                "; the rules change nothing in " + Dir / "source.txt" + "\n# new target " +
                                Dir / "out/empty.txt" + "; the rules change nothing in " + Dir / "empty.txt" +
                                "\n# replaces the existing target\n--- " + Dir / "lines.txt" + "\n+++ " +
                                Dir / "out/emptied.txt" + removed + "# new target\n--- " + Dir / "lines.txt" +
                                "\n+++ " + Dir / "out/emptied-new.txt" + removed);
  const auto files = SplitByFile(preview.Stdout);
  ASSERT_EQ(Run("/b:All"), 0);
  for (const TFileDiff& file : files) {
    SCOPED_TRACE(file.Target);
    if (file.Hunks)
      EXPECT_EQ(Patched(ReadFile(Dir / "lines.txt"), file.Text), ReadFile(file.Target));
    else
      EXPECT_EQ(ReadFile(file.Target), file.Target.ends_with("empty.txt") ? "" : "the source\n");
  }
}

// "Insert line before" and "Insert line after" over a file of ten lines: each line
// selected shows as context beside exactly one added line, and no line as removed.
TEST_F(PreviewTest, AnInsertedLineIsTheOnlyChange) {
  std::string source;
  const std::set<int> selected = {2, 3, 7, 10};
  for (int n = 1; n <= 10; ++n) source += "line " + std::to_string(n) + (selected.contains(n) ? " x\n" : "\n");
  WriteFile(Dir / "ten.txt", source);
  WriteFile(Dir / "ten.out", "");
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "ten.txt", .Target = Dir / "ten.out"});
  for (const int action : {ActInsertLineBefore, ActInsertLineAfter}) {
    SCOPED_TRACE(action);
    Sql("UPDATE selections SET SELallLines = 0, SELuseContain = 1, SELcontainPtrn = 'x';"
        "UPDATE actions SET ACTindex = " +
        std::to_string(action) + ", ACTreplace = 'new'");
    const test::TRunResult preview = Preview();
    EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
    const auto files = SplitByFile(preview.Stdout);
    ASSERT_EQ(files.size(), 1u);
    int added = 0, removed = 0;
    std::istringstream lines(files[0].Text);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("+++ ") || line.starts_with("--- ")) continue;
      removed += line.starts_with('-');
      if (!line.starts_with('+')) continue;
      ++added;
      EXPECT_EQ(line, "+new\r");
    }
    EXPECT_EQ(added, 4);
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Patched(source, files[0].Text), ReadFile(Dir / "ten.out"));
  }
}

// The diff in colour, as git colours one: where --color says always, or by default where
// standard output is a terminal and NO_COLOR is not set; plain otherwise.
TEST_F(PreviewTest, TheDiffIsInColourOnATerminal) {
  WriteFile(Dir / "page.txt", "one a\ntwo\n");
  WriteFile(Dir / "page.out", "");
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "page.txt", .Target = Dir / "page.out"});
  Sql("UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
  const std::string plain = "# replaces the existing target\n--- " + Dir / "page.txt" + "\n+++ " + Dir / "page.out" +
                            "\n@@ -1,2 +1,2 @@\n-one a\n+one A\n two\n";
  const std::string coloured =
      "\033[1m# replaces the existing target\033[m\n\033[1m--- " + Dir / "page.txt" + "\033[m\n\033[1m+++ " +
      Dir / "page.out" + "\033[m\n\033[36m@@ -1,2 +1,2 @@\033[m\n\033[31m-one a\033[m\n\033[32m+one A\033[m\n two\n";
  const struct {
    std::vector<std::string> Options;
    bool Terminal;
    std::vector<std::string> Environment;
    bool Coloured;
  } cases[] = {
      {{}, false, {}, false},
      {{"--color=always"}, false, {}, true},
      {{"--color"}, false, {}, true},
      {{}, true, {"NO_COLOR"}, true},
      {{"--color=auto"}, true, {"NO_COLOR="}, true},
      {{}, true, {"NO_COLOR=1"}, false},
      {{"--color=never"}, true, {"NO_COLOR"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Options) + (c.Terminal ? " on a terminal " : " ") +
                 testing::PrintToString(c.Environment));
    std::vector<std::string> args = {"--preview"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back("/p:Rules");
    if (!c.Terminal) {
      const test::TRunResult preview = test::RunProgram(Qln, args, "", c.Environment);
      EXPECT_EQ(preview.ExitStatus, 0) << preview.Stderr;
      EXPECT_EQ(preview.Stdout, c.Coloured ? coloured : plain);
      continue;
    }
    // On a terminal of its own, whose line ends come back as CR LF.
    std::string command = Qln;
    for (const std::string& arg : args) command += " " + arg;
    const test::TRunResult preview =
        test::RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, "", c.Environment);
    EXPECT_EQ(preview.ExitStatus, 0) << preview.Stdout;
    std::string shown = preview.Stdout;
    for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "\n");
    EXPECT_NE(shown.find(c.Coloured ? coloured : plain), std::string::npos) << shown;
  }
  const test::TRunResult refused = test::RunProgram(Qln, {"--preview", "--color=sometimes", "/p:Rules"});
  EXPECT_EQ(refused.ExitStatus, 2);
  EXPECT_EQ(refused.Stderr, "qln: --color takes auto, always or never\n");
  EXPECT_EQ(refused.Stdout, "");
}

// Bytes the run keeps as they were read show as it writes them: the byte left over at the
// end of UTF-16 of odd length, in the last line, as context where no rule changes that
// line; a line not valid in its coding, with the run's warning among the messages, which
// fails no file; a file a directory row leaves out as no text, not at all.
TEST_F(PreviewTest, BytesTheRunKeepsShowAsItWritesThem) {
  WriteFile(Dir / "odd.txt", std::string("a\0\n\0b\0z", 7));
  WriteFile(Dir / "latin.txt", "d\xE9j\xE0 a\n");
  fs::create_directories(Dir / "dir/out");
  WriteFile(Dir / "dir/picture.txt", std::string("a\0\x01\x02", 4));
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "odd.txt", .Coding = CodingUtf16LE, .Target = Dir / "odd.out"});
  test::AddSourceTarget(Db, ProfileId, {.Source = Dir / "latin.txt", .Target = Dir / "latin.out"});
  test::AddSourceTarget(Db, ProfileId,
                        {.IsDir = true, .Source = Dir / "dir/", .Filter = "*.txt", .Target = Dir / "dir/out/"});
  Sql("UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
  const test::TRunResult preview = Preview();
  EXPECT_EQ(preview.ExitStatus, 0);
  EXPECT_EQ(preview.Stdout, "# new target\n# coding: UTF-16 LE\n--- " + Dir / "odd.txt" + "\n+++ " + Dir / "odd.out" +
                                "\n@@ -1,2 +1,2 @@\n-a\n+A\n b\xEF\xBF\xBD\n\\ No newline at end of file\n"
                                "# new target\n--- " +
                                Dir / "latin.txt" + "\n+++ " + Dir / "latin.out" +
                                "\n@@ -1 +1 @@\n-d\xE9j\xE0 a\n+d\xE9j\xE0 A\n");
  const std::string kept = " lines are not valid ", rest = "; lines no rule changed are kept as they were.\n";
  EXPECT_EQ(preview.Stderr, "qln: " + Dir / "odd.txt" + ": Warning: 1" + kept + "UTF-16 LE" + rest +
                                "qln: " + Dir / "latin.txt" + ": Warning: 1" + kept + "UTF-8" + rest +
                                "Preview: 2 files would change, 2 lines modified.\n");
  ASSERT_EQ(Run(), 0);
  const auto files = SplitByFile(preview.Stdout);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(Patched(AsShown(ReadFile(Dir / "odd.txt"), CodingUtf16LE), files[0].Text),
            AsShown(ReadFile(Dir / "odd.out"), CodingUtf16LE));
  EXPECT_EQ(ReadFile(Dir / "odd.out"), std::string("A\0\n\0b\0z", 7));
  EXPECT_EQ(Patched(ReadFile(Dir / "latin.txt"), files[1].Text), ReadFile(Dir / "latin.out"));
  EXPECT_FALSE(test::Exists(Dir / "dir/out/picture.txt"));
}

}  // namespace
}  // namespace qln
