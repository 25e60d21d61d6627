#include "engine/history/Undoforecast.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

// What the question foresees for a file of a run, from the file's status: only a file
// that is still, by kind, presence and size, what the run left comes back (or goes, when
// the run created it); anything else stays and says why.
TEST(UndoforecastTest, OnlyAFileAsTheRunLeftItIsTakenBack) {
  test::TTempDir dir;
  const std::string written = "written\n";
  test::WriteFile(dir / "file", written);
  test::WriteFile(dir / "longer", written + "more");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  struct TCase {
    const char* Name;
    bool Existed;
    const char* Kept;
    bool WrittenExists;
    TUndoOutcome Expected;
  };
  const TCase cases[] = {
      {"file", true, "r1-1", true, TUndoOutcome::Restored},       // as the run left it
      {"file", false, "", true, TUndoOutcome::Removed},           // the run created it
      {"file", true, "", true, TUndoOutcome::NotKept},            // over the size limit
      {"longer", true, "r1-1", true, TUndoOutcome::Changed},      // written to since
      {"gone", true, "r1-1", true, TUndoOutcome::Changed},        // removed since
      {"gone", true, "r1-1", false, TUndoOutcome::Restored},      // the run had removed it
      {"file", true, "r1-1", false, TUndoOutcome::Changed},       // made again since
      {"link", true, "r1-1", true, TUndoOutcome::Changed},        // a link in its place
      {"folder", true, "r1-1", true, TUndoOutcome::Changed},      // a folder in its place
      {"file/below", true, "r1-1", true, TUndoOutcome::Failed},   // cannot be looked at
      {"file", true, "/etc/shadow", true, TUndoOutcome::Failed},  // no name of the history's own
      {"file", true, "../r1-1", true, TUndoOutcome::Failed},
      {"file", true, "r2-1", true, TUndoOutcome::Failed},  // another run's
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THistoryFile file;
    file.Run = 1;
    file.Path = dir / c.Name;
    file.Existed = c.Existed;
    file.Kept = c.Kept;
    file.WrittenExists = c.WrittenExists;
    file.WrittenSize = static_cast<std::int64_t>(written.size());
    const TUndoFile foreseen = ForeseeUndo(file);
    EXPECT_EQ(foreseen.Path, file.Path);
    EXPECT_EQ(foreseen.Outcome, c.Expected);
    EXPECT_EQ(foreseen.Reason.empty(), c.Expected != TUndoOutcome::Failed);
  }
}

TEST(UndoforecastTest, EachFileIsOneLineOfTheQuestion) {
  EXPECT_EQ(DescribeForeseenUndo({"/a/b.txt", TUndoOutcome::Restored, ""}, 7), "Restore /a/b.txt");
  EXPECT_EQ(DescribeForeseenUndo({"/a/new.txt", TUndoOutcome::Removed, ""}, 7), "Remove /a/new.txt (run 7 created it)");
  EXPECT_EQ(DescribeForeseenUndo({"/a/c.txt", TUndoOutcome::Changed, ""}, 7), "Leave /a/c.txt: changed since run 7");
  EXPECT_EQ(DescribeForeseenUndo({"/a/d.txt", TUndoOutcome::Failed, "Not a directory"}, 7),
            "Leave /a/d.txt: cannot be put back: Not a directory");
}

}  // namespace
}  // namespace qln
