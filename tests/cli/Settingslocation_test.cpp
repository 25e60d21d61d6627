// Where the real program keeps its settings: beside itself when a qln.dat is there,
// otherwise in the user's own data directory, made once from the delivered database.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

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

// A user who runs qln, and another who would like to change the rules that user's runs
// apply. Only root can run a program as someone else and give files away.
constexpr uid_t Victim = 12345;
constexpr uid_t Other = 23456;

// Runs qln of `installation` as Victim, whose home directory it is.
test::TRunResult RunAsVictim(const TInstallation& installation, const std::vector<std::string>& args,
                             std::vector<std::string> environment = {}) {
  std::vector<std::string> all = {"--reuid=" + std::to_string(Victim), "--regid=" + std::to_string(Victim),
                                  "--clear-groups", installation.Qln};
  all.insert(all.end(), args.begin(), args.end());
  environment.insert(environment.begin(), {"HOME=" + installation.Home, "XDG_DATA_HOME"});
  return test::RunProgram("/usr/bin/setpriv", all, "/", environment);
}

// An installation whose home belongs to Victim, who may reach it and the program.
void HandOverToVictim(const TInstallation& installation) {
  fs::permissions(installation.Dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
  ASSERT_EQ(chown(installation.Home.c_str(), Victim, Victim), 0);
}

void MakeDirectory(const std::string& path, uid_t owner, fs::perms mode) {
  fs::create_directories(path);
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
}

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
    EXPECT_TRUE(ReadFile(installation.Dir / "run.log")
                    .starts_with("DBX error occured.\r\nSettings database " + installation.PerUser + ": "));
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

// Settings in other users' hands: a directory on the way to qln.dat that another user
// owns, or may write to, or a link of theirs on the way, is refused with its path and
// the reason, and nothing is made there. A sticky directory of root's, such as /tmp, and
// a link of the user's own are fine.
TEST(Settingslocation, SettingsInOtherUsersHandsAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  using fs::perms;
  const perms open = perms::all, shared = perms::all | perms::sticky_bit, own = perms::owner_all,
              readable =
                  perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
  const struct {
    const char* Name;
    // Makes what the case needs below the installation's directory `dir` (the home is
    // dir/home); the XDG_DATA_HOME to use ("" for none) and the directory refused with
    // its reason ("" for none).
    std::function<void(const std::string& dir)> Make;
    std::string DataHome;
    std::string Refused;
    std::string Reason;
    bool Existing = false;  // the user's qln.dat is there already
  } cases[] = {
      {"XDG_DATA_HOME a link planted by another user",
       [&](const std::string& dir) {
         MakeDirectory(dir + "/theirs", Other, open);
         fs::create_symlink(dir + "/theirs", dir + "/planted");
         ASSERT_EQ(lchown((dir + "/planted").c_str(), Other, Other), 0);
       },
       "planted", "planted", "it is a link of another user"},
      {"a directory another user made first",
       [&](const std::string& dir) { MakeDirectory(dir + "/first", Other, open); }, "first", "first",
       "it belongs to another user"},
      {"another user's directory that only they may write to",
       [&](const std::string& dir) { MakeDirectory(dir + "/theirs", Other, readable); }, "theirs", "theirs",
       "it belongs to another user"},
      {"another user's quillon directory, mode 0777",
       [&](const std::string& dir) { MakeDirectory(dir + "/home/.local/share/quillon", Other, open); }, "",
       "home/.local/share/quillon", "it belongs to another user"},
      {"the user's own quillon directory, mode 0777",
       [&](const std::string& dir) { MakeDirectory(dir + "/home/.local/share/quillon", Victim, open); }, "",
       "home/.local/share/quillon", "others may write to it"},
      {"the user's own quillon directory, mode 1777, qln.dat in it",
       [&](const std::string& dir) {
         MakeDirectory(dir + "/home/.local/share/quillon", Victim, shared);
         test::MakeDeliveredDatabase(dir + "/home/.local/share/quillon/qln.dat");
       },
       "", "home/.local/share/quillon", "others may write to it", true},
      {"a link of the user's own into a sticky directory of root's",
       [&](const std::string& dir) {
         MakeDirectory(dir + "/tmp", 0, shared);
         MakeDirectory(dir + "/tmp/data", Victim, own);
         fs::create_symlink(dir + "/tmp/data", dir + "/home/data");
         ASSERT_EQ(lchown((dir + "/home/data").c_str(), Victim, Victim), 0);
       },
       "home/data", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstallation installation;
    HandOverToVictim(installation);
    const std::string dir = installation.Dir.Path();
    c.Make(dir);
    const std::string dataHome = c.DataHome.empty() ? installation.Home + "/.local/share" : dir + "/" + c.DataHome;
    const std::string settings = dataHome + "/quillon/qln.dat";
    const std::vector<std::string> environment = {"XDG_DATA_HOME=" + dataHome};
    const test::TRunResult result = RunAsVictim(installation, {"--list"}, environment);
    if (c.Refused.empty()) {
      EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
      EXPECT_TRUE(test::Exists(settings));
      continue;
    }
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Stderr, std::string("qln: ") + (c.Existing ? "cannot use" : "cannot create") +
                                 " the settings database " + settings + ": refused the directory " + dir + "/" +
                                 c.Refused + ": " + c.Reason + "\n");
    EXPECT_EQ(test::Exists(settings), c.Existing);
    // An unattended run is refused alike, before its log is made.
    const test::TRunResult run =
        RunAsVictim(installation, {"/b:Daily", "/l:" + installation.Home + "/run.log"}, environment);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Stderr, result.Stderr);
    EXPECT_FALSE(test::Exists(installation.Home + "/run.log"));
  }
}

// A qln.dat that is a link is followed only when it is the user's own: one planted by
// another user never makes SQLite create or open the file it names.
TEST(Settingslocation, ASettingsLinkIsFollowedOnlyWhenItIsTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  for (const uid_t owner : {Other, Victim}) {
    SCOPED_TRACE(owner == Other ? "another user's link" : "the user's own link");
    TInstallation installation;
    HandOverToVictim(installation);
    const std::string quillon = installation.Home + "/.local/share/quillon";
    MakeDirectory(installation.Home + "/.local", Victim, fs::perms::owner_all);
    MakeDirectory(installation.Home + "/.local/share", Victim, fs::perms::owner_all);
    MakeDirectory(quillon, Victim, fs::perms::owner_all);
    const std::string elsewhere = installation.Home + "/elsewhere.dat";
    fs::create_symlink(elsewhere, installation.PerUser);
    ASSERT_EQ(lchown(installation.PerUser.c_str(), owner, owner), 0);
    const test::TRunResult result = RunAsVictim(installation, {"--list"});
    if (owner == Other) {
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_EQ(result.Stderr,
                "qln: cannot use the settings database " + installation.PerUser + ": it is a link of another user\n");
      EXPECT_FALSE(test::Exists(elsewhere));
    } else {
      // SQLite makes an empty database, which holds no batches and no profiles.
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_TRUE(result.Stderr.ends_with(": Incorrect database identification.\n")) << result.Stderr;
      EXPECT_TRUE(test::Exists(elsewhere));
    }
  }
}

// A qln.dat that is no file a database can be in: the run's log says "DBX error occured."
// as before and then which file and why, and standard error says the same, as --list does.
TEST(Settingslocation, AnUnusableSettingsFileIsNamedInTheLogAndOnStandardError) {
  const struct {
    const char* Name;
    std::function<void(const std::string& path)> Make;
  } cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a directory", [](const std::string& path) { fs::create_directory(path); }},
      {"a link to /dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstallation installation;
    fs::create_directories(fs::path(installation.PerUser).parent_path());
    c.Make(installation.PerUser);
    const std::string log = installation.Dir / "run.log";
    const test::TRunResult result = installation.Run({"/b:Daily", "/l:" + log});
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string named = "settings database " + installation.PerUser + ": ";
    EXPECT_TRUE(result.Stderr.starts_with("qln: " + named)) << result.Stderr;
    EXPECT_EQ(std::count(result.Stderr.begin(), result.Stderr.end(), '\n'), 1) << result.Stderr;
    const std::string logged = ReadFile(log);
    EXPECT_TRUE(logged.starts_with("DBX error occured.\r\nS" + named.substr(1))) << logged;
    // The same reason in both.
    EXPECT_NE(logged.find(result.Stderr.substr(5 + named.size(), result.Stderr.size() - 6 - named.size())),
              std::string::npos)
        << logged;
  }
}

// A home directory the user may not write to says so ("Permission denied"), not what a
// later look at the missing directory found.
TEST(Settingslocation, AReadOnlyHomeGivesItsRealReason) {
  TInstallation installation;
  const bool root = geteuid() == 0;
  if (root) HandOverToVictim(installation);
  ASSERT_EQ(chmod(installation.Home.c_str(), 0555), 0);
  const test::TRunResult result = root ? RunAsVictim(installation, {"--list"}) : installation.Run({"--list"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(result.Stderr, "qln: cannot create the settings database " + installation.PerUser +
                               ": cannot create the directory " + installation.Home + "/.local: Permission denied\n");
}

// A delivered database that is empty or damaged is refused with its path before it is
// copied: a copy would be kept for ever, and every later start would fail.
TEST(Settingslocation, ADamagedDeliveredDatabaseIsNeverCopied) {
  const struct {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"empty", ""},
      {"not a database", "plain text, long enough to be taken for a header by nobody\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInstallation installation;
    test::WriteFile(installation.Delivered, c.Content);
    const test::TRunResult result = installation.Run({"--list"});
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string refused = "qln: cannot create the settings database " + installation.PerUser +
                                ": the delivered database " + installation.Delivered + " is no settings database: ";
    EXPECT_TRUE(result.Stderr.starts_with(refused)) << result.Stderr;
    EXPECT_FALSE(test::Exists(installation.PerUser));
    EXPECT_EQ(ReadFile(installation.Delivered), c.Content);
  }
}

}  // namespace
}  // namespace qln
