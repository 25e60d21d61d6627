// Where the settings database lives; the copy of the delivered database on a first start
// is shown with the real program in tests/cli/Settingslocation_test.cpp.

#include "platform/Settingsfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

// An absolute XDG value wins, and the home is then not needed; a null, empty or relative one falls
// back to .local/share under the home. That fallback needs an absolute home in turn: with "" and
// "ann" the result is empty, not a path relative to the current directory.
TEST(Settingsfile, PerUserDatabaseFollowsXdgDataHome) {
  const struct {
    const char* Name;
    const char* XdgDataHome;
    std::string Home;
    std::string Expected;
  } cases[] = {
      {"unset", nullptr, "/home/ann", "/home/ann/.local/share/quillon/qln.dat"},
      {"absolute", "/data/ann", "/home/ann", "/data/ann/quillon/qln.dat"},
      {"absolute with a slash at the end", "/data/ann/", "/home/ann", "/data/ann/quillon/qln.dat"},
      {"empty", "", "/home/ann", "/home/ann/.local/share/quillon/qln.dat"},
      {"relative", "data", "/home/ann", "/home/ann/.local/share/quillon/qln.dat"},
      {"home with a slash at the end", nullptr, "/home/ann/", "/home/ann/.local/share/quillon/qln.dat"},
      {"home is the root", nullptr, "/", "/.local/share/quillon/qln.dat"},
      {"absolute, no home", "/data/ann", "", "/data/ann/quillon/qln.dat"},
      {"no home", nullptr, "", ""},
      {"relative home", "", "ann", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PerUserDatabasePath(c.XdgDataHome, c.Home), c.Expected) << c.Name;
}

// The same fallback as for the database, but the result names a directory and keeps a slash at its
// end, the form in which the tests below hand it to PrepareHistoryDirectory. A base of
// "/state/ann/" must not lead to a double slash.
TEST(Settingsfile, PerUserHistoryFollowsXdgStateHome) {
  const struct {
    const char* XdgStateHome;
    std::string Home;
    std::string Expected;
  } cases[] = {
      {nullptr, "/home/ann", "/home/ann/.local/state/quillon/history/"},
      {"/state/ann", "/home/ann", "/state/ann/quillon/history/"},
      {"/state/ann/", "", "/state/ann/quillon/history/"},
      {"", "/home/ann", "/home/ann/.local/state/quillon/history/"},
      {"state", "/home/ann", "/home/ann/.local/state/quillon/history/"},
      {nullptr, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PerUserHistoryPath(c.XdgStateHome, c.Home), c.Expected) << (c.XdgStateHome ? c.XdgStateHome : "unset");
}

TEST(Settingsfile, WindowStateFollowsXdgConfigHome) {
  const struct {
    const char* XdgConfigHome;
    std::string Home;
    std::string Expected;
  } cases[] = {
      {nullptr, "/home/ann", "/home/ann/.config/quillon/window.conf"},
      {"/config/ann/", "/home/ann", "/config/ann/quillon/window.conf"},
      {"config", "/home/ann", "/home/ann/.config/quillon/window.conf"},
      {nullptr, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PerUserWindowStatePath(c.XdgConfigHome, c.Home), c.Expected)
        << (c.XdgConfigHome ? c.XdgConfigHome : "unset");
}

// The history directory is made private, and refused where others may change what it holds.
TEST(Settingsfile, HistoryDirectoryIsMadePrivateAndRefusedWhereOthersMayWrite) {
  test::TTempDir dir;
  std::string message;
  const std::string history = dir / "state/quillon/history/";
  ASSERT_TRUE(PrepareHistoryDirectory(history, message)) << message;
  struct stat st;
  ASSERT_EQ(stat(history.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The parent is opened up, not the history directory: whoever may write to state/quillon could
  // rename the history directory and put another in its place. The next call gets a path that was
  // accepted a moment ago, so the modes have to be looked at again on a directory that already
  // exists.
  ASSERT_EQ(chmod((dir / "state/quillon").c_str(), 0777), 0);
  EXPECT_FALSE(PrepareHistoryDirectory(history, message));
  EXPECT_NE(message.find("refused the directory " + dir / "state/quillon: others may write to it"), std::string::npos)
      << message;
  EXPECT_FALSE(PrepareHistoryDirectory("relative/history/", message));
}

// The folders qln makes for the history, found open to others' reading, are made private
// where they are the user's and empty, and refused otherwise: the kept contents would be
// readable by every user.
TEST(Settingsfile, HistoryDirectoryOthersMayReadIsMadePrivateOrRefused) {
  const struct {
    const char* Name;
    mode_t Quillon, History;
    // False in the last row although quillon is not empty there: it holds the history directory
    // itself, which is enough to have it refused rather than made private.
    bool Holding;         // the history directory holds a file
    const char* Refused;  // the folder refused, "" when it is used
  } cases[] = {
      {"history readable, empty", 0700, 0755, false, ""},
      {"history readable, holding a file", 0700, 0755, true, "quillon/history"},
      {"history enterable by others", 0700, 0701, true, "quillon/history"},
      {"history the user's group's", 0700, 0750, true, ""},
      {"quillon readable, holding the history", 0755, 0700, false, "quillon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    const std::string history = dir / "state/quillon/history/";
    std::filesystem::create_directories(history);
    if (c.Holding) test::WriteFile(history + "history.db", "");
    ASSERT_EQ(chmod((dir / "state/quillon").c_str(), c.Quillon), 0);
    ASSERT_EQ(chmod(history.c_str(), c.History), 0);
    // A new directory can take its group from its parent, and the 0750 row is about the user's own
    // group, so the group is set outright.
    ASSERT_EQ(chown(history.c_str(), geteuid(), getegid()), 0);
    std::string message;
    const bool used = PrepareHistoryDirectory(history, message);
    EXPECT_EQ(used, *c.Refused == '\0') << message;
    struct stat st;
    ASSERT_EQ(stat(history.c_str(), &st), 0);
    if (used) {
      // Only the bits of others must be gone: 0755 & 007 is 5 and has to become 0, while 0750
      // gives 0 already and may keep its group bits.
      EXPECT_EQ(st.st_mode & 007, 0u);
    } else {
      // The / binds tighter than the +, so the refused folder's full path is built first. Mode
      // 0701 lets others enter but not list, and still gets the text about reading.
      EXPECT_EQ(message, "cannot use the history directory " + history + ": refused the directory " +
                             dir / ("state/" + std::string(c.Refused)) + ": others may read it");
    }
  }
}

TEST(Settingsfile, DeliveredDatabaseLiesInTheInstallationsDataDirectory) {
  const std::string delivered = DeliveredDatabasePath("/opt/quillon/bin/");
  EXPECT_TRUE(delivered.starts_with("/opt/quillon/")) << delivered;
  EXPECT_TRUE(delivered.ends_with("/quillon/qln.dat")) << delivered;
  // A path like /opt/quillon/bin/../share/quillon/qln.dat would pass both checks above; the step
  // up from bin/ has to be resolved in the text.
  EXPECT_EQ(delivered.find(".."), std::string::npos) << delivered;
}

}  // namespace
}  // namespace qln
