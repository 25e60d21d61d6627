#include "platform/Filecalls.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

namespace qln::filecalls {

namespace {

// A random number for the names of new files, from a generator the kernel's randomness
// seeds once a thread (splitmix64): a name made with O_EXCL is unique whatever it holds, so
// the randomness only makes it hard to guess, and no name costs a system call for it.
std::uint64_t NextRandom() {
  thread_local std::uint64_t state = [] {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
      seed = static_cast<std::uint64_t>(clock()) ^ (static_cast<std::uint64_t>(getpid()) << 32);
    return seed;
  }();
  std::uint64_t z = state += 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int MakeExclusiveAt(int at, std::string& nameTemplate) {
  constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t Random = 6;
  if (!nameTemplate.ends_with("XXXXXX")) {
    errno = EINVAL;
    return -1;
  }
  ReportFileSizeLimitAsError();
  char* const random = nameTemplate.data() + nameTemplate.size() - Random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = NextRandom();
    for (std::size_t k = 0; k < Random; ++k, bits /= Letters.size()) random[k] = Letters[bits % Letters.size()];
    const int fd = ::openat(at, nameTemplate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

off_t CopyBytes(int from, int to) {
  constexpr std::size_t Block = 256 * 1024;
  auto buffer = std::make_unique_for_overwrite<char[]>(Block);
  off_t copied = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.get(), Block, copied);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return copied;
    if (!WriteAll(to, buffer.get(), static_cast<std::size_t>(n))) return -1;
    copied += n;
  }
}

int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool LeadsTo(int at, const std::string& path, const TFileId& id) {
  struct stat st;
  return fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && IdOf(st) == id;
}

}  // namespace qln::filecalls
