#include "engine/pass/Trypass.h"

#include <string>
#include <vector>

#include "engine/pass/Diffsink.h"
#include "engine/pass/Profileprocunit.h"
#include "gtest/gtest.h"
#include "store/Maindatamoduleunit.h"
#include "support/Linerules.h"
#include "support/Randomprofile.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;

// From a diff's first hunk on: what a preview and a try show alike, whatever the header
// says of the files.
std::string Hunks(const std::string& diff) {
  const std::size_t first = diff.find("\n@@ ");
  return first == std::string::npos ? std::string() : diff.substr(first + 1);
}

// The rules of `settings` stored as a profile of their own with the one row `source` ->
// `target` in `coding`: its key.
int StoreProfile(TMainDataModule& store, const std::string& db, const TProfileSettings& settings,
                 const std::string& source, const std::string& target, int coding) {
  static int made = 0;
  const int id = test::AddCopyProfile(db, "Tried " + std::to_string(++made));
  test::AddSourceTarget(db, id, {.Source = source, .Coding = coding, .Target = target});
  EXPECT_TRUE(store.ChangeRange(TProfileId(id), settings.Range));
  for (int t = TriggerA; t <= TriggerD; ++t)
    EXPECT_TRUE(store.ChangeTrigger(store.SQLQuery, TProfileId(id), t, settings.Triggers[static_cast<std::size_t>(t)]));
  EXPECT_TRUE(store.ChangeSelection(TProfileId(id), settings.Selection));
  EXPECT_TRUE(store.ChangeAction(TProfileId(id), settings.Action));
  return id;
}

// A run's counts line for the four counts of a try.
std::string CountsLine(const TFileCounts& counts) {
  return "Lines in file: " + std::to_string(counts.Lines) + ",  Lines in range: " + std::to_string(counts.InRange) +
         ",  Selected: " + std::to_string(counts.Selected) + ",  Modified: " + std::to_string(counts.Modified);
}

// Random rules of every kind over random text in every coding: a try writes what the
// run of a profile holding the rules writes into the target of a file holding the text,
// counts what it logs, and shows the hunks its preview shows.
TEST(TryPass, WritesWhatTheRunWritesAndShowsWhatThePreviewShows) {
  test::TTempDir dir;
  const std::string db = dir / "qln.dat";
  test::MakeDatabaseWithTables(db);
  TMainDataModule store(db);
  test::TRandomProfiles profiles(45);
  test::TRandomText random(45);
  for (int round = 0; round < 36; ++round) {
    const int coding = test::EveryCoding[round % 4];
    SCOPED_TRACE(testing::Message() << "round " << round << " coding " << coding);
    TProfileSettings rules = profiles.Entry("P").Settings;
    // Random selections mostly choose nothing: a third of the rounds choose every line
    // in range, a third of those take the whole file.
    if (round % 3 != 2) rules.Selection.SELallLines = 1;
    if (round % 3 == 0) rules.Range.RNGfull = 1;
    // Text that reads as it is written: what a sample holds is characters.
    std::string raw;
    for (int line = 0; line < 40; ++line) raw += random.Line(coding, true);
    std::u16string text;
    DecodeText(coding, raw, text);
    std::string file;
    EncodeText(coding, text, file);
    const std::string source = dir / "source", target = dir / "target";
    WriteFile(source, file);
    const int id = StoreProfile(store, db, rules, source, target, coding);

    const TTryOutcome tried = TryRules(rules, {.Text = text, .Coding = coding});
    ASSERT_TRUE(tried.Failure.empty()) << tried.Failure;

    test::TRecordingMemo memo;
    TRunLog log(&memo, nullptr);
    TProfileProc run;
    ASSERT_TRUE(run.Load(store.SQLQuery, TProfileId(id), {.Log = log}, nullptr, 100000));
    ASSERT_TRUE(run.Run());
    EXPECT_TRUE(ReadFile(target) == tried.Written);
    ASSERT_GE(memo.Lines.size(), 3u);
    EXPECT_EQ(memo.Lines[2], CountsLine(tried.Counts));
    EXPECT_EQ(tried.Marks.size(), static_cast<std::size_t>(tried.Counts.Lines));

    std::string previewed;
    TDiffSink preview([&previewed](std::string_view piece) { previewed.append(piece); });
    TRunLog previewLog(nullptr, nullptr);
    test::ExecSql(db, "DELETE FROM sourcetargets WHERE SATprofileID = " + std::to_string(id));
    test::AddSourceTarget(db, id, {.Source = source, .Coding = coding, .Same = true});
    TProfileProc previewRun;
    ASSERT_TRUE(
        previewRun.Load(store.SQLQuery, TProfileId(id), {.Log = previewLog, .Preview = &preview}, nullptr, 100000));
    ASSERT_TRUE(previewRun.Run());
    EXPECT_EQ(Hunks(previewed), Hunks(tried.Diff));
    EXPECT_EQ(tried.Diff.empty(), tried.Written == file);
  }
}

// Each line's marks say what the range took, what the selection chose of it and what the
// action changed; a diff too large to hold is made again as a preview makes it.
TEST(TryPass, MarksSayWhatBecameOfEachLine) {
  TProfileSettings rules;
  rules.Range = {.RNGlines = 1, .RNGuseTo = 1, .RNGfromLine = 2, .RNGtoLine = 4};
  rules.Selection = {.SELuseContain = 1, .SELcontainPtrn = u"x"};
  rules.Action = {.ACTpattern = u"x", .ACTreplace = u"y", .ACTindex = ActReplacePattern};
  // In range from line 2 to 4; "xx" is selected and changed; "y" is selected by nothing.
  const TTryOutcome tried = TryRules(rules, {.Text = u"x\nxx\ny\nax\nx\n"});
  constexpr std::uint8_t Changed = MarkInRange | MarkSelected | MarkModified;
  EXPECT_EQ(tried.Marks, (std::vector<std::uint8_t>{0, Changed, MarkInRange, Changed, 0}));
  EXPECT_EQ(tried.Written, "x\nyx\ny\nay\nx\n");
  EXPECT_EQ(CountsLine(tried.Counts), "Lines in file: 5,  Lines in range: 3,  Selected: 2,  Modified: 2");
  EXPECT_EQ(tried.Diff, "--- sample\n+++ result\n@@ -1,5 +1,5 @@\n x\n-xx\n+yx\n y\n-ax\n+ay\n x\n");

  // Every line changed: a diff of more than the sink holds at once.
  rules.Range = {.RNGfull = 1};
  rules.Selection = {.SELallLines = 1};
  rules.Action = {.ACTreplace = u"> ", .ACTindex = ActInsertAtStart};
  std::u16string text;
  for (int line = 0; line < 60000; ++line) text += u"line " + Utf8ToUtf16(std::to_string(line)) + u"\n";
  const TTryOutcome large = TryRules(rules, {.Text = text});
  ASSERT_GT(large.Diff.size(), TDiffSink::HoldLimit);
  EXPECT_TRUE(large.Diff.starts_with("--- sample\n+++ result\n@@ -1,60000 +1,60000 @@\n-line 0\n-line 1\n"));
  EXPECT_EQ(large.Marks.size(), 60000u);
  EXPECT_EQ(large.Counts.Modified, 60000);
}

// Lines end in CR LF where the sample says so, in its coding; a stop asked for ends the
// try with nothing to show.
TEST(TryPass, TakesTheSamplesCodingAndLineEndsAndStopsWhenAsked) {
  TProfileSettings rules;
  rules.Range = {.RNGfull = 1};
  rules.Selection = {.SELallLines = 1};
  rules.Action = {.ACTreplace = u"!", .ACTindex = ActInsertAtEnd};
  const TTryOutcome utf16 = TryRules(rules, {.Text = u"\uFEFFé\nb", .Coding = CodingUtf16BE, .CrLf = true});
  EXPECT_EQ(utf16.Written, std::string("\xFE\xFF\0\xE9\0!\0\r\0\n\0b\0!", 14));
  EXPECT_EQ(utf16.Marks.size(), 2u);
  const TTryOutcome ansi = TryRules(rules, {.Text = u"€\n", .Coding = CodingAnsi});
  EXPECT_EQ(ansi.Written, "\x80!\n");
  EXPECT_TRUE(ansi.Diff.starts_with("# coding: ANSI (Windows-1252)\n--- sample\n+++ result\n")) << ansi.Diff;

  TStopRequest stop;
  stop.Request();
  const TTryOutcome stopped = TryRules(rules, {.Text = u"a\n"}, &stop);
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_TRUE(stopped.Diff.empty());
  EXPECT_TRUE(stopped.Failure.empty());
}

// A file is read as a source of the row's coding: its byte order mark tells UTF-16's byte
// order, CR LF line ends are said once, a longer file gives its whole lines in the limit,
// and what is no text, no regular file or not there is refused with its path and reason.
TEST(TryPass, SamplesAreReadAsSourcesOfTheirCoding) {
  test::TTempDir dir;
  const struct {
    const char* Name;
    std::string Bytes;
    int Coding;
    std::u16string Text;
    bool CrLf = false;
    bool Cut = false;
  } cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xC3\xA9\n\xFF", CodingUtf8, u"\uFEFF\u00E9\n\uFFFD"},
      {"CR LF, a lone CR kept", "a\r\nb\rc\r\n", CodingAnsi, u"a\nb\rc\n", true},
      {"UTF-16 LE by its mark in a BE row",
       std::string("\xFF\xFE"
                   "a\0\n\0",
                   6),
       CodingUtf16BE, u"\uFEFFa\n"},
      {"ANSI", "\x80\x81\n", CodingAnsi, u"\u20AC\u0081\n"},
      {"longer than the limit", "one\ntwo\nthree", CodingUtf8, u"one\ntwo\n", false, true},
      {"UTF-16 longer than the limit", std::string("a\0\n\0b\0\n\0c\0d\0", 12), CodingUtf16LE, u"a\nb\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / "sample";
    WriteFile(path, c.Bytes);
    const TSampleRead read = ReadSample(path, c.Coding, 10);
    EXPECT_EQ(read.Problem, "");
    EXPECT_EQ(Utf16ToUtf8(read.Sample.Text), Utf16ToUtf8(c.Text));
    EXPECT_EQ(read.Sample.Coding, c.Coding);
    EXPECT_EQ(read.Sample.CrLf, c.CrLf);
    EXPECT_EQ(read.Cut, c.Cut);
  }
  WriteFile(dir / "binary", std::string("a\0b", 3));
  EXPECT_EQ(ReadSample(dir / "binary", CodingUtf8).Problem, dir / "binary" + ": holds no text in UTF-8");
  EXPECT_EQ(ReadSample(dir / "missing", CodingUtf8).Problem, dir / "missing" + ": not a regular file");
  EXPECT_EQ(ReadSample(dir.Path(), CodingUtf8).Problem, dir.Path() + ": not a regular file");
}

}  // namespace
}  // namespace qln
