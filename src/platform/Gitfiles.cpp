/*
 * Finds two sources of git's ignore rules: the repository's info/exclude, returned as an open
 * descriptor, and the user's excludes file, returned as a path. The first is reached by following
 * git's files from the worktree's descriptor, without running git. The second asks git for its
 * setting and falls back to the environment. Descriptors opened on the way are closed here; the
 * caller owns the one returned.
 */
#include "platform/Gitfiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

extern char** environ;

namespace qln {

namespace {

// O_NONBLOCK keeps the open from waiting for a writer where the name is a named pipe;
// ReadWholeFile then rejects it as not regular.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The first line of a small file that names a path (".git", "commondir"), without its end.
bool ReadPathFile(int dirFd, const char* name, std::string& line) {
  const int fd = openat(dirFd, name, ReadFlags);
  if (fd < 0 || !ReadWholeFile(fd, line)) return false;
  line.resize(std::min(line.size(), line.find_first_of("\r\n")));
  return !line.empty();
}

// Opens the folder `path` (relative to `dirFd`, or absolute).
int OpenFolder(int dirFd, const std::string& path) {
  return openat(dirFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Runs git with `arguments`, no input and its errors discarded; what it writes (at most
// 64 KiB) goes to `output`. Its exit status, or -1 where it could not be run.
int RunGit(const char* const* arguments, std::string& output) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "git", &actions, nullptr, const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the loop, or the read would never see the end of the
  // output.
  close(pipeFds[1]);
  if (spawned == 0) {
    char block[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Output past the limit is still read but dropped, so git does not block on a full pipe.
      if (output.size() < 64 * 1024) output.append(block, static_cast<std::size_t>(n));
    }
  }
  close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Takes over `fd` and closes it on success and failure alike.
bool ReadWholeFile(int fd, std::string& content) {
  content.clear();
  struct stat st;
  bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (read) {
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    for (;;) {
      // The size from fstat is only a first guess. With 10 bytes read of 10, the buffer grows to
      // 4106, the next read gives 0, and it shrinks back to 10.
      if (used == content.size()) content.resize(used + 4096);
      const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        read = n == 0;
        break;
      }
      used += static_cast<std::size_t>(n);
    }
    content.resize(used);
  }
  // close may change errno, so the read's own error is kept across it.
  const int error = errno;
  close(fd);
  errno = error;
  return read;
}

int OpenRepositoryExcludes(int worktreeFd) {
  struct stat st;
  if (fstatat(worktreeFd, ".git", &st, 0) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return openat(worktreeFd, ".git/info/exclude", ReadFlags);
  constexpr std::string_view Prefix = "gitdir: ";
  std::string gitdir;
  if (!ReadPathFile(worktreeFd, ".git", gitdir) || !gitdir.starts_with(Prefix)) return -1;
  const int gitFd = OpenFolder(worktreeFd, gitdir.substr(Prefix.size()));
  if (gitFd < 0) return -1;
  std::string common;
  // Without a "commondir" the git folder itself is used; dup gives both cases a descriptor of
  // their own to close.
  const int commonFd = ReadPathFile(gitFd, "commondir", common) ? OpenFolder(gitFd, common) : dup(gitFd);
  close(gitFd);
  if (commonFd < 0) return -1;
  const int fd = openat(commonFd, "info/exclude", ReadFlags);
  close(commonFd);
  return fd;
}

std::string UserExcludesFile(const std::string& worktree) {
  const char* const arguments[] = {"git",    "-C",    worktree.c_str(),    "config",
                                   "--path", "--get", "core.excludesFile", nullptr};
  std::string configured;
  const int status = RunGit(arguments, configured);
  if (status == 0) {
    while (configured.ends_with('\n')) configured.pop_back();
    // A setting that is present but empty gives an empty path, not the default. A relative one is
    // appended directly, so `worktree` must end in "/".
    if (configured.empty() || configured.starts_with('/')) return configured;
    return worktree + configured;
  }
  // Not set (1), or no git to ask: git's own default.
  const char* const config = getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/git/ignore";
  const char* const home = getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/git/ignore";
  return {};
}

}  // namespace qln
