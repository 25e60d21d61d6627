#include "platform/Settingsfile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// `what` and the reason of the failure that set errno.
std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes `directory` and each missing parent, private to the user (mode 0700).
bool MakeDirectories(const std::string& directory, std::string& failure) {
  for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
    const std::string part = directory.substr(0, end);
    struct stat st;
    if (mkdir(part.c_str(), 0700) != 0 && !(stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      // A name taken by something else than a directory.
      if (errno == EEXIST) errno = ENOTDIR;
      failure = Failure("cannot create the directory " + part);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

// Copies `delivered` to `target` through a hidden file beside it, so that the name never
// carries a half-made database and a file that took the name meanwhile stays as it is.
bool CopyDelivered(const std::string& delivered, const std::string& target, std::string& failure) {
  if (!RegularFileExists(delivered)) {
    failure = "the delivered database " + delivered + " is missing";
    return false;
  }
  const std::string directory = target.substr(0, target.rfind('/'));
  if (!MakeDirectories(directory, failure)) return false;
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
  std::string dataHome;
  if (xdgDataHome && xdgDataHome[0] == '/')
    dataHome = WithSlash(xdgDataHome);
  else if (!home.empty() && home[0] == '/')
    dataHome = WithSlash(home) + ".local/share/";
  else
    return {};
  return dataHome + "quillon/qln.dat";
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

bool PrepareSettingsDatabase(std::string& message) {
  const std::string path = SettingsDatabasePath();
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return true;
  if (path == BesideExecutable()) {
    message = "no settings database: " + path + " does not exist, and no home directory is known to keep one in";
    return false;
  }
  std::string failure;
  if (CopyDelivered(DeliveredDatabasePath(ExecutableDirectory()), path, failure)) return true;
  message = "cannot create the settings database " + path + ": " + failure;
  return false;
}

}  // namespace qln
