#include "platform/Putback.h"
#include "platform/Fileattributes.h"
#include "platform/Workingfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace qln {

namespace {

// The folder `fd` locked against replacements in it while this lives.
class TLockedFolder {
 public:
  explicit TLockedFolder(int fd) : Fd_(fd) { flock(Fd_, LOCK_EX); }
  ~TLockedFolder() { flock(Fd_, LOCK_UN); }
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;

  // `name` leads to the regular file `id`; nothing has the name, where `id` is nothing.
  bool Leads(const std::string& name, const std::optional<TFileId>& id) const {
    struct stat st;
    if (fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return !id && errno == ENOENT;
    if (id && S_ISREG(st.st_mode) && TFileId{st.st_dev, st.st_ino} == *id) return true;
    errno = ESTALE;
    return false;
  }

 private:
  int Fd_;
};

// Puts a hidden name beside `name` (as a working file's) in `made` and calls `make` with it
// until it made the name (true) or failed otherwise than for a name taken.
template <class TMake>
bool MakeHidden(const std::string& name, std::string& made, TMake make) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = WorkingTemplate(name, NAME_MAX);
    for (std::size_t i = made.size() - 6; i < made.size(); ++i) made[i] = Letters[random() % (sizeof Letters - 1)];
    if (make()) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

int OpenFolderOf(const std::string& path, const std::optional<TFileId>& expected) {
  const int fd = ::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || !expected) return fd;
  if (fstat(fd, &st) == 0 && TFileId{st.st_dev, st.st_ino} == *expected) return fd;
  ::close(fd);
  errno = ESTALE;
  return -1;
}

bool LinkBeside(int fromDirectory, const std::string& fromName, int folder, const std::string& name,
                std::string& made) {
  return MakeHidden(name, made, [&] { return linkat(fromDirectory, fromName.c_str(), folder, made.c_str(), 0) == 0; });
}

bool RenameInPlaceOf(int fromDirectory, const std::string& fromName, int folder, const std::string& name,
                     const std::optional<TFileId>& current) {
  const TLockedFolder locked(folder);
  return locked.Leads(name, current) &&
         renameat2(fromDirectory, fromName.c_str(), folder, name.c_str(), current ? 0 : RENAME_NOREPLACE) == 0;
}

bool RemoveIfStill(int folder, const std::string& name, const TFileId& current) {
  const TLockedFolder locked(folder);
  return locked.Leads(name, current) && unlinkat(folder, name.c_str(), 0) == 0;
}

bool CopyBeside(int from, int folder, const std::string& name, mode_t mode, uid_t owner, gid_t group,
                std::string& made) {
  int fd = -1;
  if (!MakeHidden(name, made, [&] {
        fd = openat(folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
      }))
    return false;
  // Owner first: giving it clears the set-user and set-group bits, which the mode brings back.
  [[maybe_unused]] const int owned = fchown(fd, owner, group);
  const bool copied =
      CopyContentInto(from, fd) && CopyFileAttributes(from, fd) && fchmod(fd, mode & 07777) == 0 && fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (copied && closed) return true;
  const int error = errno;
  unlinkat(folder, made.c_str(), 0);
  errno = error;
  return false;
}

}  // namespace qln
