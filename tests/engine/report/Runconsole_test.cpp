// What an unattended run says besides its log: the JSON lines' texts, the progress line
// kept within the terminal, and the summary's wording. (The real qln runs them in
// tests/cli/Messages_test.cpp.)

#include <cstdio>
#include <memory>

#include "engine/report/Jsonline.h"
#include "engine/report/Progressline.h"
#include "engine/report/Runconsole.h"
#include "gtest/gtest.h"

namespace qln {
namespace {

TEST(Runconsole, JsonTextsAreEscapedAndAlwaysValidUtf8) {
  const struct {
    std::string Value;
    std::string Json;
  } cases[] = {
      {"/srv/www/a b.html", R"("/srv/www/a b.html")"},
      {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
      {"tab\tcr\rlf\n", R"("tab\tcr\rlf\n")"},
      {std::string("nul\0esc\x1b del\x7f", 13), R"("nul\u0000esc\u001b del)"
                                                "\x7f\""},
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xC2\x85", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xC2\x85\""},
      // Bytes of no character: each one U+FFFD.
      {"a\xFF\xC3(z\xED\xA0\x80", "\"a\xEF\xBF\xBD\xEF\xBF\xBD(z\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    TJsonLine json;
    json.Text("k", c.Value);
    EXPECT_EQ(json.Line(), "{\"k\":" + c.Json + "}\n") << c.Value;
  }
  TJsonLine all;
  all.Text("type", "file").Number("n", -12).Bool("b", true).Null("z").TextOrNull("e", "").TextOrNull("f", "x");
  EXPECT_EQ(all.Line(), R"({"type":"file","n":-12,"b":true,"z":null,"e":null,"f":"x"})"
                        "\n");
}

TEST(Runconsole, ProgressTextKeepsWithinTheTerminal) {
  const std::string path = "/srv/www/caf\xC3\xA9/index.html";  // 24 columns, after 25 of counts
  const struct {
    int Columns;
    std::string Text;
  } cases[] = {
      {80, "3 of 12 files, 4.5 MB/s: /srv/www/caf\xC3\xA9/index.html"},
      {50, "3 of 12 files, 4.5 MB/s: /srv/www/caf\xC3\xA9/index.html"},
      // The last column stays free; a path cut keeps its end, at a character's start.
      {49, "3 of 12 files, 4.5 MB/s: .../www/caf\xC3\xA9/index.html"},
      {41, "3 of 12 files, 4.5 MB/s: ...\xC3\xA9/index.html"},
      {40, "3 of 12 files, 4.5 MB/s: .../index.html"},
      {29, "3 of 12 files, 4.5 MB/s: "},
      {10, "3 of 12 f"},
  };
  for (const auto& c : cases) EXPECT_EQ(TProgressLine::Text(3, 12, path, 4.49, c.Columns), c.Text) << c.Columns;
}

// The run as the console hears it, told through its report calls.
struct TConsoleRun {
  TConsoleRun() : Err(std::tmpfile(), std::fclose), Console(nullptr, Err.get(), {.Terminal = false}) {
    Console.Begin(true, "Daily");
  }
  void File(const std::string& source, std::int64_t modified, bool done = true) {
    Console.FileStarted(source, source + ".out");
    const TFileCounts counts{.Lines = 10, .InRange = 10, .Selected = 5, .Modified = modified};
    Console.FileEnded(done ? &counts : nullptr, done, modified > 0);
  }
  std::string Said() const {
    std::rewind(Err.get());
    std::string text;
    for (int c; (c = std::fgetc(Err.get())) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }
  std::unique_ptr<std::FILE, decltype(&std::fclose)> Err;
  TRunConsole Console;
};

TEST(Runconsole, SummarySaysWhatRanAndTheFirstFailure) {
  {
    TConsoleRun run;
    run.Console.ProfileStarted("Web");
    for (int i = 0; i < 215; ++i) run.File("/s/" + std::to_string(i), i < 184 ? 1 : 0);
    run.File("/s/big", 1000);
    run.Console.Recorded(31);
    EXPECT_EQ(run.Console.Summary(true, false), "Done: 216 files, 1,184 lines modified, 0 failed (run 31).");
    EXPECT_EQ(run.Said(), "");
  }
  {
    TConsoleRun run;
    run.Console.ProfileStarted("Web");
    run.File("/s/a", 1);
    run.Console.FileStarted("/s/b", "/t/b");
    run.Console.Failed("Error: Opening target file error.", "/t/b", "Permission denied");
    run.Console.FileEnded(nullptr, false, false);
    EXPECT_EQ(run.Console.Summary(false, false), "Failed: 1 file, 1 line modified, 1 failed: /t/b: Permission denied.");
    EXPECT_EQ(run.Said(), "qln: Web: Error: Opening target file error. /t/b: Permission denied\n");
  }
  {
    // A failure outside any file, in words of the log; the file in progress for a line
    // that names none.
    TConsoleRun run;
    run.Console.ProfileStarted("Web");
    run.Console.Failed("Error: Action parameters are empty. Profile: Web", "", "");
    run.Console.FileStarted("/s/c\x1b[2J", "/t/c");
    run.Console.Failed("Error: Source file no exists.", "", "");
    EXPECT_EQ(run.Console.Summary(false, false),
              "Failed: 0 files, 0 lines modified: Error: Action parameters are empty. Profile: Web.");
    EXPECT_EQ(run.Said(), "qln: Web: Error: Action parameters are empty. Profile: Web\n"
                          "qln: Web: Error: Source file no exists. /s/c\\x1b[2J\n");
  }
  {
    TConsoleRun run;
    run.Console.Failed("Batch name no exist.", "", "");
    run.File("/s/a", 2, false);
    EXPECT_EQ(run.Console.Summary(false, true), "Stopped: 0 files, 0 lines modified, 0 failed.");
    EXPECT_EQ(run.Said(), "qln: no batch named 'Daily' (qln --list shows them)\n");
  }
}

}  // namespace
}  // namespace qln
