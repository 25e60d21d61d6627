/*
 * Replaces or removes a file only while its name still leads to the inode the caller expects, and
 * makes new names beside a path, as a hard link or as a full copy. The rename and the removal hold
 * an exclusive flock on the directory from the identity check to the change, so runs taking the
 * same lock cannot slip in between.
 */
#include "platform/Putback.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace qln {

namespace {

// The directory of `path`, open and locked against replacements in it while this lives.
class TLockedDirectory {
 public:
  explicit TLockedDirectory(const std::string& path)
      : Fd_(::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        Name_(path.substr(path.rfind('/') + 1)) {
    // Waits while another run holds the lock; closing the descriptor in the destructor releases
    // it.
    if (Fd_ >= 0) flock(Fd_, LOCK_EX);
  }
  ~TLockedDirectory() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  TLockedDirectory(const TLockedDirectory&) = delete;
  TLockedDirectory& operator=(const TLockedDirectory&) = delete;

  int Fd() const { return Fd_; }
  const std::string& Name() const { return Name_; }
  // The name leads to the regular file `id`; nothing has the name, where `id` is nothing.
  bool Leads(const std::optional<TFileId>& id) const {
    struct stat st;
    if (fstatat(Fd_, Name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return !id && errno == ENOENT;
    // A symbolic link is not followed, so it fails here even when it leads to the file.
    if (id && S_ISREG(st.st_mode) && TFileId{st.st_dev, st.st_ino} == *id) return true;
    errno = ESTALE;
    return false;
  }

 private:
  int Fd_;
  std::string Name_;
};

}  // namespace

bool LinkBeside(int fromDirectory, const std::string& fromName, const std::string& path, std::string& made) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = WorkingTemplate(path, NAME_MAX);
    // sizeof counts the closing NUL, so the index runs over 63 - 1 = 62 characters. A name already
    // taken (EEXIST) is drawn afresh, up to 100 times.
    for (std::size_t i = made.size() - 6; i < made.size(); ++i) made[i] = Letters[random() % (sizeof Letters - 1)];
    if (linkat(fromDirectory, fromName.c_str(), AT_FDCWD, made.c_str(), 0) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool RenameInPlaceOf(int fromDirectory, const std::string& fromName, const std::string& to,
                     const std::optional<TFileId>& current) {
  const TLockedDirectory directory(to);
  if (directory.Fd() < 0 || !directory.Leads(current)) return false;
  // Where nothing had the name, the kernel refuses one taken since the check, even by a process
  // that ignores the lock.
  return renameat2(fromDirectory, fromName.c_str(), directory.Fd(), directory.Name().c_str(),
                   current ? 0 : RENAME_NOREPLACE) == 0;
}

bool RemoveIfStill(const std::string& path, const TFileId& current) {
  const TLockedDirectory directory(path);
  return directory.Fd() >= 0 && directory.Leads(current) && unlinkat(directory.Fd(), directory.Name().c_str(), 0) == 0;
}

bool CopyBeside(int from, const std::string& path, mode_t mode, uid_t owner, gid_t group, std::string& made) {
  made = WorkingTemplate(path, NAME_MAX);
  const int fd = mkostemp(made.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Owner first: giving it clears the set-user and set-group bits, which the mode brings back.
  [[maybe_unused]] const int owned = fchown(fd, owner, group);
  // The mask drops the file type: 0104755 becomes 04755. fsync comes last, so it covers content,
  // attributes and mode.
  const bool copied =
      CopyContentInto(from, fd) && CopyFileAttributes(from, fd) && fchmod(fd, mode & 07777) == 0 && fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (copied && closed) return true;
  // Kept because unlink may overwrite the errno the caller reads.
  const int error = errno;
  ::unlink(made.c_str());
  errno = error;
  return false;
}

}  // namespace qln
