#include "engine/pass/Filesink.h"

#include <string>

#include "engine/pass/Profileprocunit.h"
#include "gtest/gtest.h"
#include "support/Linerules.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;

// Whether a file's result is its own content, byte for byte, is known from the pass
// itself: for random rules over random files of every coding, in blocks of a run's size
// and in blocks of a few bytes, the pass says the file differs exactly when the target it
// wrote differs from the source.
TEST(FilesinkTest, ThePassTellsWhetherTheResultIsTheSourceItself) {
  test::TRulesDatabase db;
  test::TRandomText text(31);
  const std::string source = db.Dir / "source", target = db.Dir / "target";
  int differing = 0, same = 0;
  for (unsigned round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    db.Exec(test::TRandomRules(round).Statements());
    const int coding = test::EveryCoding[round % std::size(test::EveryCoding)];
    std::string content = round % 7 == 0 ? "\xEF\xBB\xBF" : round % 11 == 0 ? "\xFF\xFE" : "";
    for (int n = static_cast<int>(text.Random() % 12); n > 0; --n) content += text.Line(coding, round % 2 == 0);
    if (round % 13 == 0) content += "x";  // an odd byte at the end of UTF-16
    WriteFile(source, content);
    TProfileProc proc;
    proc.BlockSize = round % 3 == 0 ? 6 : proc.BlockSize;
    ASSERT_TRUE(proc.Load(db.Query, TProfileId(db.ProfileId), {db.Log}, nullptr, 100000));
    ASSERT_TRUE(proc.ProcessFile(source, target, false, false, "", false, "", coding));
    const bool differs = ReadFile(target) != content;
    EXPECT_EQ(proc.WrittenDiffers(), differs);
    ++(differs ? differing : same);
  }
  // Both answers are met often.
  EXPECT_GT(same, 20);
  EXPECT_GT(differing, 20);
}

}  // namespace
}  // namespace qln
