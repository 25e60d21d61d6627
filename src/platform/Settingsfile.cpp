#include "platform/Settingsfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace qln {

namespace {

// Where the build installs the delivered database, relative to the bin directory.
constexpr std::string_view DeliveredFromBin = QLN_DELIVERED_FROM_BIN;

std::string BesideExecutable() { return ExecutableDirectory() + "qln.dat"; }

std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory.push_back('/');
  return directory;
}

// $HOME when it is absolute, else the home directory of the user's account; empty when
// neither is known.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// The base directory an XDG variable names when it is absolute, else `home` + `fallback`
// (with its "/"); empty when neither is absolute.
std::string XdgBase(const char* variable, const std::string& home, const char* fallback) {
  if (variable && variable[0] == '/') return WithSlash(variable);
  if (!home.empty() && home[0] == '/') return WithSlash(home) + fallback;
  return {};
}

// `what` and the reason of the failure that set errno.
std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

// Why the directory `st` tells of may not lead to the user's settings, as OpenSSH refuses
// a key file: someone else could put other rules in place. Empty when it may. Root's
// directories are the system's; a sticky one (such as /tmp) lets nobody else replace
// what the user keeps in it. A directory the user's own group may write counts as the
// user's (a group of the user's own, as Debian makes for every user).
std::string UnsafeDirectory(const struct stat& st) {
  if (!OwnedByUserOrRoot(st)) return "it belongs to another user";
  const bool othersWrite = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != getegid());
  if (othersWrite && !(st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0)) return "others may write to it";
  return "";
}

// Calls `each` with every directory on the way to `directory`, from the root on, and
// stops where it returns false; false then.
template <class TEach>
bool ForEachDirectoryOnTheWay(const std::string& directory, TEach each) {
  for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    if (!each(end == std::string::npos ? directory : directory.substr(0, end))) return false;
    if (end == std::string::npos) return true;
  }
}

// The directory `part`, whose status is `st`, is safe (else `failure` says why).
bool SafeDirectory(const std::string& part, const struct stat& st, std::string& failure) {
  const std::string unsafe = UnsafeDirectory(st);
  if (!unsafe.empty()) failure = "refused the directory " + part + ": " + unsafe;
  return unsafe.empty();
}

// Every directory of the way the links to `directory` (which exists) lead is safe.
bool SafeRealPath(const std::string& directory, std::string& failure) {
  const std::unique_ptr<char, decltype(&free)> real(realpath(directory.c_str(), nullptr), free);
  if (!real) {
    failure = Failure("cannot find the directory " + directory);
    return false;
  }
  return ForEachDirectoryOnTheWay(real.get(), [&](const std::string& part) {
    struct stat st;
    if (stat(part.c_str(), &st) == 0) return SafeDirectory(part, st, failure);
    failure = Failure("cannot find the directory " + part);
    return false;
  });
}

// Makes `directory` and each missing parent, private to the user (mode 0700), and checks
// every directory on the way, as written and where a link on the way leads: a link of
// another user, or a directory UnsafeDirectory refuses, fails with its path and why.
bool MakeSafeDirectories(const std::string& directory, std::string& failure) {
  return ForEachDirectoryOnTheWay(directory, [&](const std::string& part) {
    struct stat st;
    if (lstat(part.c_str(), &st) != 0 &&
        ((mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) || lstat(part.c_str(), &st) != 0)) {
      failure = Failure("cannot create the directory " + part);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      if (OwnedByUserOrRoot(st)) return SafeRealPath(part, failure);
      failure = "refused the directory " + part + ": it is a link of another user";
      return false;
    }
    if (S_ISDIR(st.st_mode)) return SafeDirectory(part, st, failure);
    errno = ENOTDIR;
    failure = Failure("cannot create the directory " + part);
    return false;
  });
}

// The folder `folder`, one of qln's own, lets nobody else read or enter it: it holds the
// contents runs replaced, secrets among them. One of the user's own that is empty is made
// so; any other is refused (else `failure` says why). A group of the user's own counts as
// the user's, as for writing.
bool KeptFromOthers(const std::string& folder, std::string& failure) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    failure = Failure("cannot find the directory " + folder);
    return false;
  }
  const mode_t others = (S_IROTH | S_IXOTH) | (st.st_gid != getegid() ? S_IRGRP | S_IXGRP : 0);
  if ((st.st_mode & others) == 0) return true;
  std::error_code error;
  if (st.st_uid == geteuid() && std::filesystem::is_empty(folder, error) && !error && chmod(folder.c_str(), 0700) == 0)
    return true;
  failure = "refused the directory " + folder + ": others may read it";
  return false;
}

// Why the delivered database cannot be copied (empty when it can): a copy of a damaged
// one would be kept for ever, and every start would fail on it.
std::string DeliveredProblem(const std::string& delivered, const TDatabaseCheck& check) {
  if (!RegularFileExists(delivered)) return "the delivered database " + delivered + " is missing";
  const std::string problem = check ? check(delivered) : std::string();
  return problem.empty() ? problem : "the delivered database " + delivered + " is no settings database: " + problem;
}

// Copies `delivered` to `target` through a hidden file beside it, so that the name never
// carries a half-made database and a file that took the name meanwhile stays as it is.
bool CopyDelivered(const std::string& delivered, const std::string& target, std::string& failure) {
  const std::string directory = target.substr(0, target.rfind('/'));
  std::string temporary = directory + "/.qln.dat.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    failure = Failure("cannot create a file in " + directory);
    return false;
  }
  // On disk before it takes the name: a crash must not leave an empty file there, which
  // would be used as found from then on.
  bool made = CopyFileInto(delivered, fd) && fsync(fd) == 0;
  if (!made) failure = Failure("cannot copy " + delivered);
  close(fd);
  if (made && !LinkWithoutReplacing(temporary, target)) {
    failure = Failure("cannot give it its name");
    made = false;
  }
  unlink(temporary.c_str());
  return made;
}

}  // namespace

std::string SettingsDatabasePath() {
  std::string beside = BesideExecutable();
  if (RegularFileExists(beside)) return beside;
  std::string perUser = PerUserDatabasePath(std::getenv("XDG_DATA_HOME"), HomeDirectory());
  return perUser.empty() ? beside : perUser;
}

std::string PerUserDatabasePath(const char* xdgDataHome, const std::string& home) {
  const std::string dataHome = XdgBase(xdgDataHome, home, ".local/share/");
  return dataHome.empty() ? dataHome : dataHome + "quillon/qln.dat";
}

std::string HistoryDirectoryPath(std::string* why) {
  if (why) why->clear();
  if (RegularFileExists(BesideExecutable())) {
    // A portable layout on a read-only medium, or installed by another user, still runs.
    std::string beside = ExecutableDirectory() + "history/";
    const bool there = access(beside.c_str(), F_OK) == 0;
    if (faccessat(AT_FDCWD, there ? beside.c_str() : ExecutableDirectory().c_str(), W_OK | X_OK, AT_EACCESS) == 0)
      return beside;
    if (why) *why = "the folder beside " + BesideExecutable() + " cannot be written";
  }
  return PerUserHistoryPath(std::getenv("XDG_STATE_HOME"), HomeDirectory());
}

std::string PerUserHistoryPath(const char* xdgStateHome, const std::string& home) {
  const std::string stateHome = XdgBase(xdgStateHome, home, ".local/state/");
  return stateHome.empty() ? stateHome : stateHome + "quillon/history/";
}

namespace {

// Makes `directory`, the user's own directory of `what`, as PrepareHistoryDirectory says.
bool PrepareUserDirectory(const std::string& directory, const char* what, std::string& message) {
  std::string failure;
  const std::string path = directory.substr(0, directory.find_last_not_of('/') + 1);
  if (!IsAbsolutePath(directory))
    failure = "no home directory is known to keep it in";
  else if (MakeSafeDirectories(path, failure) && KeptFromOthers(path, failure) &&
           (!path.ends_with("/quillon/history") || KeptFromOthers(path.substr(0, path.rfind('/')), failure)))
    return true;
  message = std::string("cannot use the ") + what + " directory " + directory + ": " + failure;
  return false;
}

}  // namespace

bool PrepareHistoryDirectory(const std::string& directory, std::string& message) {
  return PrepareUserDirectory(directory, "history", message);
}

std::string WindowStatePath() { return PerUserWindowStatePath(std::getenv("XDG_CONFIG_HOME"), HomeDirectory()); }

std::string PerUserWindowStatePath(const char* xdgConfigHome, const std::string& home) {
  const std::string configHome = XdgBase(xdgConfigHome, home, ".config/");
  return configHome.empty() ? configHome : configHome + "quillon/window.conf";
}

bool PrepareWindowStateDirectory(const std::string& path, std::string& message) {
  return PrepareUserDirectory(path.substr(0, path.rfind('/') + 1), "window state", message);
}

std::string DeliveredDatabasePath(const std::string& executableDirectory) {
  std::string directory = WithSlash(executableDirectory);
  std::string_view rest = DeliveredFromBin;
  for (; rest.starts_with("../") && directory.size() > 1; rest.remove_prefix(3)) {
    directory.pop_back();
    directory.erase(directory.rfind('/') + 1);
  }
  return directory + std::string(rest);
}

bool FollowSettingsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == geteuid();
}

bool PrepareSettingsDatabase(std::string& message, const TDatabaseCheck& deliveredCheck) {
  const std::string path = SettingsDatabasePath();
  struct stat st;
  const bool exists = lstat(path.c_str(), &st) == 0;
  if (path == BesideExecutable()) {
    if (exists) return true;
    message = "no settings database: " + path + " does not exist, and no home directory is known to keep one in";
    return false;
  }
  const std::string delivered = DeliveredDatabasePath(ExecutableDirectory());
  std::string failure = exists ? std::string() : DeliveredProblem(delivered, deliveredCheck);
  if (failure.empty()) MakeSafeDirectories(path.substr(0, path.rfind('/')), failure);
  if (failure.empty() && exists && S_ISLNK(st.st_mode) && !FollowSettingsLink(path))
    failure = "it is a link of another user";
  if (failure.empty() && (exists || CopyDelivered(delivered, path, failure))) return true;
  message =
      (exists ? "cannot use the settings database " : "cannot create the settings database ") + path + ": " + failure;
  return false;
}

}  // namespace qln
