// Where the real program keeps its settings: beside itself when a qln.dat is there,
// otherwise in the user's own data directory, made once from the delivered database.

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "gtest/gtest.h"
#include "platform/Settingsfile.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
namespace fs = std::filesystem;

// An installation's layout in a temporary directory: usr/bin/qln, the delivered database
// in usr/share/quillon, and a home directory of its own.
class TInstallation {
 public:
  TInstallation() {
    fs::create_directories(Dir / "usr/bin");
    fs::create_directory(Dir / "home");
    Qln = test::InstallQln(Dir / "usr/bin");
    // The program finds it from its own canonical place.
    Delivered = DeliveredDatabasePath(fs::canonical(Dir / "usr/bin").string() + "/");
    fs::create_directories(fs::path(Delivered).parent_path());
    test::MakeDeliveredDatabase(Delivered);
  }

  test::TRunResult Run(const std::vector<std::string>& args, std::vector<std::string> environment = {}) const {
    environment.insert(environment.begin(), {"HOME=" + Home, "XDG_DATA_HOME"});
    return test::RunProgram(Qln, args, Dir.Path(), environment);
  }
  std::set<std::string> InHome() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Home)) names.insert(entry.path().string());
    return names;
  }

  test::TTempDir Dir;
  const std::string Home = Dir / "home";
  const std::string PerUser = Home + "/.local/share/quillon/qln.dat";
  std::string Qln;
  std::string Delivered;
};

unsigned Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Settingslocation, FirstStartCopiesTheDeliveredDatabaseOnceAndKeepsUsingIt) {
  TInstallation installation;
  test::TRunResult result = installation.Run({"--list"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr, "");
  ASSERT_TRUE(test::Exists(installation.PerUser));
  EXPECT_EQ(ReadFile(installation.PerUser), ReadFile(installation.Delivered));
  // Private to the user, and nothing of the making is left beside it.
  const std::string home = installation.Home;
  EXPECT_EQ(installation.InHome(), (std::set<std::string>{home + "/.local", home + "/.local/share",
                                                          home + "/.local/share/quillon", installation.PerUser}));
  for (const char* directory : {"/.local", "/.local/share", "/.local/share/quillon"})
    EXPECT_EQ(Mode(home + directory), 0700u) << directory;
  EXPECT_EQ(Mode(installation.PerUser), 0600u);

  // The user's settings are used from then on, also without the delivered file.
  test::MakeDatabaseWithTables(installation.PerUser);
  test::WriteFile(installation.Dir / "source.txt", "text\r\n");
  const int profile = test::AddCopyProfile(installation.PerUser, "Copy");
  test::AddSourceTarget(installation.PerUser, profile,
                        {.Source = installation.Dir / "source.txt", .Target = installation.Dir / "target.txt"});
  test::AddBatch(installation.PerUser, "Mine", {profile});
  fs::remove(installation.Delivered);
  result = installation.Run({"--list"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stdout, "batch\tMine\nprofile\tCopy\n");
  result = installation.Run({"/b:Mine", "/l:" + installation.Dir / "run.log"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(ReadFile(installation.Dir / "target.txt"), "text\r\n");

  // The user's own settings are as safe from the log file as the ones beside the program.
  const std::string settings = ReadFile(installation.PerUser);
  result = installation.Run({"/b:Mine", "/l:" + installation.PerUser});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_EQ(result.Stderr, "Refused log file " + installation.PerUser + ": it is the settings database\n");
  EXPECT_EQ(ReadFile(installation.PerUser), settings);
}

TEST(Settingslocation, TheDatabaseBesideTheExecutableWins) {
  TInstallation installation;
  const std::string beside = installation.Dir / "usr/bin/qln.dat";
  test::MakeDatabaseWithTables(beside);
  test::AddBatch(beside, "Beside", {});
  const test::TRunResult result = installation.Run({"--list"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(result.Stdout, "batch\tBeside\n");
  EXPECT_TRUE(installation.InHome().empty());
}

TEST(Settingslocation, XdgDataHomeIsUsedWhenAbsolute) {
  const struct {
    const char* Value;
    const char* Expected;  // below the installation's directory
  } cases[] = {
      {"{dir}/data", "data/quillon/qln.dat"},
      {"data", "home/.local/share/quillon/qln.dat"},
      {"", "home/.local/share/quillon/qln.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    TInstallation installation;
    std::string value = c.Value;
    if (value.starts_with("{dir}")) value.replace(0, 5, installation.Dir.Path());
    const test::TRunResult result = installation.Run({"--list"}, {"XDG_DATA_HOME=" + value});
    EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
    EXPECT_TRUE(test::Exists(installation.Dir / c.Expected));
  }
}

TEST(Settingslocation, AnExistingPerUserFileIsUsedAsFoundAndNeverReplaced) {
  const struct {
    const char* Name;
    std::string Content;
    std::string Problem;  // after "qln: settings database <path>: "
  } cases[] = {
      {"an empty file", "", "Incorrect database identification."},
      {"not a database at all", "plain text\n", "step: file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstallation installation;
    fs::create_directories(fs::path(installation.PerUser).parent_path());
    test::WriteFile(installation.PerUser, c.Content);
    test::TRunResult result = installation.Run({"--list"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "qln: settings database " + installation.PerUser + ": " + c.Problem + "\n");
    result = installation.Run({"/b:Daily", "/l:" + installation.Dir / "run.log"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(ReadFile(installation.Dir / "run.log"), "DBX error occured.\r\n");
    EXPECT_EQ(ReadFile(installation.PerUser), c.Content);
  }
}

TEST(Settingslocation, ASettingsDatabaseThatCannotBeMadeIsAClearError) {
  TInstallation installation;
  const std::string log = installation.Dir / "run.log";
  fs::remove(installation.Delivered);
  const std::string missing = "qln: cannot create the settings database " + installation.PerUser +
                              ": the delivered database " + installation.Delivered + " is missing\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list"}, {"/b:Daily", "/l:" + log}}) {
    const test::TRunResult result = installation.Run(args);
    EXPECT_EQ(result.ExitStatus, 1) << args[0];
    EXPECT_EQ(result.Stdout, "") << args[0];
    EXPECT_EQ(result.Stderr, missing) << args[0];
  }
  EXPECT_FALSE(test::Exists(log));
  EXPECT_TRUE(installation.InHome().empty());
  // What needs no settings does not ask for them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"/l:" + log}})
    EXPECT_EQ(installation.Run(args).ExitStatus, 0) << args[0];

  // A home directory that cannot hold one.
  TInstallation blocked;
  test::WriteFile(blocked.Dir / "file", "");
  const test::TRunResult result = blocked.Run({"--list"}, {"HOME=" + blocked.Dir / "file"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(result.Stderr, "qln: cannot create the settings database " + blocked.Dir / "file" +
                               "/.local/share/quillon/qln.dat: cannot create the directory " + blocked.Dir / "file" +
                               ": Not a directory\n");
}

}  // namespace
}  // namespace qln
