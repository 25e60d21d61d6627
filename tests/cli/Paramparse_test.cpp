/*
 * Checks two halves of reading a command line: joining an argument vector into one command text,
 * and parsing that text into a batch name, a profile name and a log path. Two tables pin each half
 * alone. The last test feeds the joined text straight to the parser, so the quoting that one side
 * adds must be what the other strips.
 */
#include "cli/Paramparseunit.h"

#include <vector>

#include "gtest/gtest.h"

namespace qln {
namespace {

// The three strings are what the outputs hold after the call, also for refused texts: "/b:My
// batch" gives Usage yet leaves "My" in the batch.
struct TParseCase {
  const char* Text;
  TParamsResult Result;
  const char* Batch;
  const char* Profile;
  const char* Log;
};

TEST(Paramparse, ReadsTheCommandTextSwitchBySwitch) {
  using enum TParamsResult;
  const TParseCase cases[] = {
      {"", Window, "", "", ""},
      {"/b", Usage, "", "", ""},
      {"/b:", Usage, "", "", ""},
      {"/b:Daily /l:/tmp/run.log", Run, "Daily", "", "/tmp/run.log"},
      {"/b:\"My batch\" /l:/tmp/run.log", Run, "My batch", "", "/tmp/run.log"},
      {"/l:/tmp/run.log /b:\"My batch\"", Run, "My batch", "", "/tmp/run.log"},
      {"/b:My batch", Usage, "My", "", ""},
      {"/B:Daily /L:/x.log", Run, "Daily", "", "/x.log"},
      {"/P:Solo", Run, "", "Solo", ""},
      {"/b:One /b:Two", Run, "Two", "", ""},
      {"/p:Solo /b:Daily", OnlyOneName, "", "Solo", ""},
      {"/b:Daily /p:Solo", OnlyOneName, "Daily", "", ""},
      {"/p: /b:Daily", Run, "Daily", "", ""},
      {"/l:/tmp/run.log", Run, "", "", "/tmp/run.log"},
      {"/b:Daily  /l:/x.log", Usage, "Daily", "", ""},
      {"/x:Daily", Usage, "", "", ""},
      {"Daily", Usage, "", "", ""},
      {"/b:\"\" /l:/x.log", Run, "", "", "/x.log"},
      {"/b:\"Daily", Run, "", "", ""},
      {"/b:\"My batch", Run, "", "", ""},
      // A quoted name directly followed by a switch: without a blank the rest is ignored,
      // with one the character after the quote is dropped and the rest is no switch.
      {"/b:\"Daily\"/l:/x.log", Run, "Daily", "", ""},
      {"/b:\"Daily\"/l:/x y.log", Usage, "Daily", "", ""},
      {"/b:\"My batch\"", Run, "My batch", "", ""},
      {"/b:O'Neil", Run, "O'Neil", "", ""},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starting from "old" shows that ParseParams overwrites all three outputs, even for an empty
    // text or a refused one.
    std::string batch = "old", profile = "old", log = "old";
    EXPECT_EQ(ParseParams(c.Text, batch, profile, log), c.Result);
    EXPECT_EQ(batch, c.Batch);
    EXPECT_EQ(profile, c.Profile);
    EXPECT_EQ(log, c.Log);
  }
}

TEST(Paramparse, JoinsArgumentsAsTheCommandLineCarriedThem) {
  const struct {
    std::vector<const char*> Args;
    const char* Text;
  } cases[] = {
      {{}, ""},
      {{"/b:Daily", "/l:/tmp/run.log"}, "/b:Daily /l:/tmp/run.log"},
      {{"/b:My batch", "/l:/tmp/my log.txt"}, "/b:\"My batch\" /l:\"/tmp/my log.txt\""},
      {{"/b:\"My batch\""}, "/b:\"My batch\""},
      {{"/b:My", "batch"}, "/b:My batch"},
      {{"My batch"}, "\"My batch\""},
      {{"/b:Daily", ""}, "/b:Daily \"\""},
  };
  for (const auto& c : cases) {
    // Element 0 is the program's name and stays out of the joined text, so a vector of one gives
    // "".
    std::vector<const char*> argv{"qln"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    EXPECT_EQ(CommandTextFromArguments(static_cast<int>(argv.size()), argv.data()), c.Text);
  }
}

TEST(Paramparse, ArgumentsWithBlanksReachTheParserWhole) {
  const char* argv[] = {"qln", "/l:/tmp/my log.txt", "/b:My batch"};
  std::string batch, profile, log;
  // The count 3 includes the program's name. Blanks end an unquoted value, so without added quotes
  // the log path would stop at "/tmp/my".
  EXPECT_EQ(ParseParams(CommandTextFromArguments(3, argv), batch, profile, log), TParamsResult::Run);
  EXPECT_EQ(batch, "My batch");
  EXPECT_EQ(log, "/tmp/my log.txt");
}

}  // namespace
}  // namespace qln
