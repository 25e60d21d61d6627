#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qln {

namespace {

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

TFileId IdOf(const struct stat& st) { return TFileId{st.st_dev, st.st_ino}; }

// Writing past the file size limit raises SIGXFSZ, which ends the process by default:
// the run would stop without a word in its log. Ignored, the write fails with EFBIG
// and is reported like any other failed write. A handler someone installed is kept.
void ReportFileSizeLimitAsError() {
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
}

// Opens without blocking on a FIFO that has no other end (it is refused afterwards as
// a special file, or fails at once), then makes the descriptor blocking again. A
// regular file is left as it is: the flag does nothing to its reads and writes, and
// two system calls a file count when thousands of small files are rewritten.
int OpenNonBlocking(const std::string& path, int flags, struct stat& st) {
  if (!IsAbsolutePath(path)) return -1;
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  if (S_ISREG(st.st_mode)) return fd;
  int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens `path` for writing without truncating it, and refuses the file `mustDiffer`
// names, so that a name leading to the source is refused before a byte of it is lost.
int OpenForWriting(const std::string& path, const TFileId* mustDiffer, struct stat& st) {
  ReportFileSizeLimitAsError();
  int fd = OpenNonBlocking(path, O_WRONLY | O_CREAT, st);
  if (fd >= 0 && mustDiffer && IdOf(st) == *mustDiffer) {
    ::close(fd);
    return -1;
  }
  return fd;
}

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
};

// Takes the space for `size` bytes before the first byte is overwritten: a full disk or
// a file size limit then fails with the old content still whole.
// A file system that cannot reserve space gets the copy without the reservation.
bool Reserve(int fd, off_t oldSize, off_t size) {
  if (size <= oldSize || fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  [[maybe_unused]] int undone = ftruncate(fd, oldSize);
  return false;
}

// Writes the rest of `reader` to `fd`; the number of bytes, or -1 when a read or write failed.
off_t CopyBytes(TFileReader& reader, int fd) {
  constexpr std::size_t Block = 256 * 1024;
  auto buffer = std::make_unique<char[]>(Block);
  off_t copied = 0;
  for (;;) {
    std::ptrdiff_t n = reader.Read(buffer.get(), Block);
    if (n < 0) return -1;
    if (n == 0) return copied;
    if (!WriteAll(fd, buffer.get(), static_cast<std::size_t>(n))) return -1;
    copied += n;
  }
}

// File names are UTF-8 whatever locale the process runs in, so wildcards match in
// C.UTF-8 while it lives: "?" is one character, "[...]" ranges go by code point, and
// the result is the same with and without a window.
class TUtf8Matching {
 public:
  TUtf8Matching() : Locale_(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{})) {
    if (Locale_) Previous_ = uselocale(Locale_);
  }
  ~TUtf8Matching() {
    if (!Locale_) return;
    uselocale(Previous_);
    freelocale(Locale_);
  }
  TUtf8Matching(const TUtf8Matching&) = delete;
  TUtf8Matching& operator=(const TUtf8Matching&) = delete;

 private:
  locale_t Locale_;
  locale_t Previous_ = LC_GLOBAL_LOCALE;
};

// A regular file, links followed; the entry's type spares the look-up where it is known.
bool IsRegularEntry(const std::string& base, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  return stat((base + entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool RegularFileExists(const std::string& path) {
  struct stat st;
  return IsAbsolutePath(path) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- reading ----

TFileReader::~TFileReader() { Close(); }

bool TFileReader::Open(const std::string& path) {
  Close();
  struct stat st;
  int fd = OpenNonBlocking(path, O_RDONLY, st);
  if (fd < 0) return false;
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Read-ahead for a file of many blocks; a small one is read whole at once anyway.
  if (st.st_size > 1024 * 1024) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Fd_ = fd;
  Id_ = IdOf(st);
  Size_ = st.st_size;
  return true;
}

std::ptrdiff_t TFileReader::Read(char* buffer, std::size_t size) {
  if (Fd_ < 0) return -1;
  for (;;) {
    ssize_t n = ::read(Fd_, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

void TFileReader::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
}

// ---- writing ----

TFileWriter::~TFileWriter() {
  Close();
  delete[] Buffer_;
}

bool TFileWriter::Create(const std::string& path, const TFileId* mustDiffer) {
  Close();
  Failed_ = false;
  struct stat st;
  int fd = OpenForWriting(path, mustDiffer, st);
  if (fd < 0) return false;
  // A file that is empty already is not truncated: on ext4 a truncation to nothing makes
  // the close write the whole new content out at once (its guard for files rewritten in
  // place), which a new file does not need.
  if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  if (!Buffer_) Buffer_ = new char[Capacity_];
  Used_ = 0;
  Room_ = Capacity_;
  Fd_ = fd;
  return true;
}

bool TFileWriter::Flush() {
  if (Used_ > 0 && !Failed_ && !WriteAll(Fd_, Buffer_, Used_)) Failed_ = true;
  Used_ = 0;
  return !Failed_;
}

bool TFileWriter::WriteSlow(std::string_view bytes) {
  if (Fd_ < 0) {
    Failed_ = true;
    return false;
  }
  if (!Flush()) return false;
  if (bytes.size() >= Capacity_) {
    if (!WriteAll(Fd_, bytes.data(), bytes.size())) Failed_ = true;
    return !Failed_;
  }
  if (!bytes.empty()) std::memcpy(Buffer_, bytes.data(), bytes.size());
  Used_ = bytes.size();
  return true;
}

bool TFileWriter::Close() {
  if (Fd_ < 0) return !Failed_;
  Flush();
  if (::close(Fd_) != 0) Failed_ = true;
  Fd_ = -1;
  Room_ = 0;
  return !Failed_;
}

// ---- whole files ----

bool DeleteFile(const std::string& path) { return IsAbsolutePath(path) && ::unlink(path.c_str()) == 0; }

bool CopyFileContent(const std::string& from, const std::string& to) {
  TFileReader reader;
  if (!reader.Open(from)) return false;
  TFileId fromId = reader.Id();
  struct stat st;
  TDescriptor target{OpenForWriting(to, &fromId, st)};
  if (target.Fd < 0) return false;
  const bool regular = S_ISREG(st.st_mode);
  if (regular && !Reserve(target.Fd, st.st_size, reader.Size())) return false;
  off_t copied = CopyBytes(reader, target.Fd);
  if (copied < 0) return false;
  // Overwritten in place, so a longer old content is cut off at the end.
  if (regular && ftruncate(target.Fd, copied) != 0) return false;
  return target.Close();
}

bool ReplaceFileContent(const std::string& working, const std::string& source) {
  struct stat link;
  struct stat st;
  if (!IsAbsolutePath(working) || !IsAbsolutePath(source) || lstat(source.c_str(), &link) != 0 ||
      stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  // A source without write permission keeps its content, as a read-only file would.
  if (!(st.st_mode & S_IWUSR) || access(source.c_str(), W_OK) != 0) return false;
  if (S_ISLNK(link.st_mode) || st.st_nlink > 1) {
    if (!CopyFileContent(working, source)) return false;
    return DeleteFile(working);
  }
  // Keeping the owner and group needs the right to; without it the content still goes in.
  // The owner goes first: changing it clears the set-user and set-group bits.
  [[maybe_unused]] int owned = chown(working.c_str(), st.st_uid, st.st_gid);
  if (chmod(working.c_str(), st.st_mode & 07777) != 0) return false;
  return ::rename(working.c_str(), source.c_str()) == 0;
}

// ---- directories ----

std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter) {
  std::vector<std::string> names;
  if (!IsAbsolutePath(directory) || filter.empty()) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return names;
  std::string base = directory;
  if (base.back() != '/') base.push_back('/');
  TUtf8Matching utf8;
  while (dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' || fnmatch(filter.c_str(), name, 0) != 0 || !IsRegularEntry(base, *entry)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool LinkWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0 || errno == EEXIST) return true;
  // A file system without hard links can still rename without replacing.
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "./";
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace qln
