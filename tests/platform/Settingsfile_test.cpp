// Where the settings database lives; the copy of the delivered database on a first start
// is shown with the real program in tests/cli/Settingslocation_test.cpp.

#include "platform/Settingsfile.h"

#include "gtest/gtest.h"

namespace qln {
namespace {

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

TEST(Settingsfile, DeliveredDatabaseLiesInTheInstallationsDataDirectory) {
  const std::string delivered = DeliveredDatabasePath("/opt/quillon/bin/");
  EXPECT_TRUE(delivered.starts_with("/opt/quillon/")) << delivered;
  EXPECT_TRUE(delivered.ends_with("/quillon/qln.dat")) << delivered;
  EXPECT_EQ(delivered.find(".."), std::string::npos) << delivered;
}

}  // namespace
}  // namespace qln
