#pragma once
// What the file units (Files, Fileattributes, Workingfile, Copyrecords, Folders) share of
// the system's calls, for their sources alone: nothing outside them includes it.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "platform/Files.h"

namespace qln::filecalls {

// Writes all `size` bytes of `data`, again where a write was interrupted; false when one fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// The identity of the file whose status is `st`.
inline TFileId IdOf(const struct stat& st) { return TFileId{st.st_dev, st.st_ino}; }

// Creates a new file that nothing had the name of, mode 0600, in the folder `at` (AT_FDCWD:
// `nameTemplate` is a whole path), and puts the name made there: its descriptor, or -1 (errno
// set). The template's last six "X" become random letters and digits. It is created with
// O_EXCL: an existing name, a link included, fails, and another is tried.
int MakeExclusiveAt(int at, std::string& nameTemplate);

// A descriptor closed on every way out.
struct TDescriptor {
  int Fd = -1;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  // False when the close reports an earlier write as failed.
  bool Close() {
    int fd = Fd;
    Fd = -1;
    return ::close(fd) == 0;
  }
  // The descriptor, no longer closed here.
  int Release() {
    int fd = Fd;
    Fd = -1;
    return fd;
  }
};

// Writes the whole content of `from` to `to` from its start; the number of bytes, or -1
// when a read or write failed.
off_t CopyBytes(int from, int to);

// The directory part of `path`, with its "/".
inline std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The name of `path` in its directory.
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folder at `path`, open to look up and make names in; -1 (errno set) when it cannot be.
int OpenFolder(const std::string& path);

// The name `path` leads to the file `id`, and it is a regular file.
// `path` is relative to the directory `at` (AT_FDCWD: the working directory).
bool LeadsTo(int at, const std::string& path, const TFileId& id);

}  // namespace qln::filecalls
