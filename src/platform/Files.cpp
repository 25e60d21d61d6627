#include "platform/Files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/Filecalls.h"

namespace qln {

using namespace filecalls;

namespace {

// The same by an absolute path.
int MakeExclusive(std::string& pathTemplate) {
  if (!IsAbsolutePath(pathTemplate)) return -1;
  return MakeExclusiveAt(AT_FDCWD, pathTemplate);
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

// Opens `path` for writing without truncating it, and refuses the files `refused`, so
// that a name leading to the source (or the run log) is refused before a byte is lost.
int OpenForWriting(const std::string& path, std::span<const TFileId> refused, struct stat& st) {
  ReportFileSizeLimitAsError();
  int fd = OpenNonBlocking(path, O_WRONLY | O_CREAT, st);
  if (fd >= 0 && std::find(refused.begin(), refused.end(), IdOf(st)) != refused.end()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool RegularFileExists(const std::string& path) {
  struct stat st;
  return IsAbsolutePath(path) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& one, const std::string& other) {
  struct stat a, b;
  return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && IdOf(a) == IdOf(b);
}

void ReportBrokenPipeAsError() { signal(SIGPIPE, SIG_IGN); }

// Writing past the file size limit raises SIGXFSZ, which ends the process by default:
// the run would stop without a word in its log. Ignored, the write fails with EFBIG
// and is reported like any other failed write.
void ReportFileSizeLimitAsError() {
  static const bool once = [] {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

std::string ErrorText(int error) {
  return error == EFBIG ? "the file size limit (ulimit -f) is reached" : std::strerror(error);
}

namespace {

// What the symbolic link `entry` says, where the running user or root owns it (read from
// the link itself, held open meanwhile). False where the entry is no link (errno as it was),
// or a link of another user (`opening` says so, errno ELOOP), or it cannot be read.
bool TrustedLink(const TFolderEntry& entry, std::string& leads, TEntryOpening& opening) {
  const int error = errno;
  TDescriptor link{::openat(entry.Folder, entry.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
  struct stat st;
  if (link.Fd < 0 || fstat(link.Fd, &st) != 0 || !S_ISLNK(st.st_mode)) {
    errno = error;
    return false;
  }
  opening.Link = true;
  if (st.st_uid != geteuid() && st.st_uid != 0) {
    opening.Refused = true;
    errno = ELOOP;
    return false;
  }
  leads.resize(PATH_MAX);
  const ssize_t size = readlinkat(link.Fd, "", leads.data(), leads.size());
  if (size < 0) return false;
  if (static_cast<std::size_t>(size) == leads.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  leads.resize(static_cast<std::size_t>(size));
  return true;
}

}  // namespace

int OpenEntry(const TFolderEntry& entry, int flags, TEntryOpening& opening) {
  opening = {};
  const int fd = ::openat(entry.Folder, entry.Name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  // A link fails with ELOOP, or with ENOTDIR where a folder is asked for.
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  std::string leads;
  if (!TrustedLink(entry, leads, opening)) return -1;
  // What a link says is relative to the folder it is in.
  return ::openat(entry.Folder, leads.c_str(), flags | O_CLOEXEC);
}

// ---- reading ----

TFileReader::~TFileReader() { Close(); }

void TFileReader::Reset(bool rewriting) {
  Close();
  Rewriting_ = rewriting;
  NameIsLink_ = false;
  LinkRefused_ = false;
  Writable_ = rewriting ? TWritable::Yes : TWritable::Unknown;
  Entry_ = {};
}

bool TFileReader::Open(const std::string& path) {
  Reset(false);
  return OpenWith(path, O_RDONLY);
}

bool TFileReader::Open(const TFolderEntry& entry) {
  Reset(false);
  return OpenEntryWith(entry, O_RDONLY);
}

bool TFileReader::OpenStream(int fd) {
  Reset(false);
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  if (fstat(own, &Status_) != 0) {
    ::close(own);
    return false;
  }
  Fd_ = own;
  Id_ = IdOf(Status_);
  // A stream's size says nothing of where it ends: only a read of nothing does.
  Status_.st_size = -1;
  Position_ = 0;
  Ended_ = false;
  return true;
}

bool TFileReader::OpenForRewriting(const std::string& path) {
  Reset(true);
  int noFollow = O_NOFOLLOW;
  return OpenWritable([&](int access) {
    while (!OpenWith(path, access | noFollow)) {
      if (errno != ELOOP || !noFollow) return false;
      noFollow = 0;
      NameIsLink_ = true;
    }
    return true;
  });
}

bool TFileReader::OpenForRewriting(const TFolderEntry& entry) {
  Reset(true);
  return OpenWritable([&](int access) { return OpenEntryWith(entry, access); });
}

bool TFileReader::OpenWritable(const std::function<bool(int access)>& open) {
  int access = O_RDWR;
  while (!open(access)) {
    if (access == O_RDWR && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // Not writable, as a look-up by name would have said (an immutable file for root too).
      access = O_RDONLY;
      Writable_ = TWritable::No;
    } else if (access == O_RDWR && (errno == ETXTBSY || errno == EAGAIN)) {
      // A program running from it, or a lease someone holds: the open cannot tell.
      access = O_RDONLY;
      Writable_ = TWritable::Unknown;
    } else {
      return false;
    }
  }
  return true;
}

bool TFileReader::OpenWith(const std::string& path, int flags) {
  struct stat st;
  return Take(OpenNonBlocking(path, flags, st), st);
}

bool TFileReader::OpenEntryWith(const TFolderEntry& entry, int flags) {
  TEntryOpening opening;
  const int fd = OpenEntry(entry, flags | O_NONBLOCK, opening);
  NameIsLink_ = opening.Link;
  LinkRefused_ = opening.Refused;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  if (!Take(fd, st)) return false;
  Entry_ = entry;
  return true;
}

bool TFileReader::Take(int fd, const struct stat& st) {
  if (fd < 0) return false;
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  // Read-ahead for a file of many blocks; a small one is read whole at once anyway.
  if (st.st_size > 1024 * 1024) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Fd_ = fd;
  Id_ = IdOf(st);
  Status_ = st;
  Position_ = 0;
  Ended_ = false;
  return true;
}

std::ptrdiff_t TFileReader::Read(char* buffer, std::size_t size) {
  if (Fd_ < 0) return -1;
  // A read short of what was asked that reaches the size the file had when it was opened
  // ended at its end: the read that would only say so is spared, so a small file takes one.
  if (Ended_) return 0;
  for (;;) {
    ssize_t n = ::read(Fd_, buffer, size);
    if (n >= 0) {
      if (Tee && n > 0) Tee->Write({buffer, static_cast<std::size_t>(n)});
      Position_ += n;
      Ended_ = static_cast<std::size_t>(n) < size && Position_ == Status_.st_size;
      return n;
    }
    if (errno != EINTR) return -1;
  }
}

bool TFileReader::Refresh() { return Fd_ >= 0 && Position_ == 0 && fstat(Fd_, &Status_) == 0; }

bool TFileReader::Rewind() {
  if (Fd_ < 0 || lseek(Fd_, 0, SEEK_SET) != 0) return false;
  Position_ = 0;
  Ended_ = false;
  return true;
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

bool TFileWriter::Create(const std::string& path, std::span<const TFileId> refused) {
  Close();
  Failed_ = false;
  Error_ = 0;
  struct stat st;
  int fd = OpenForWriting(path, refused, st);
  if (fd < 0) return false;
  // A file that is empty already is not truncated: on ext4 a truncation to nothing makes
  // the close write the whole new content out at once (its guard for files rewritten in
  // place), which a new file does not need.
  if (S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  Id_ = IdOf(st);
  return Open(fd);
}

bool TFileWriter::OpenStream(int fd, std::span<const TFileId> refused) {
  Close();
  Failed_ = false;
  Error_ = 0;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  // A terminal or a pipe may well be the one standard input reads too; a file may not.
  if (S_ISREG(st.st_mode) && std::find(refused.begin(), refused.end(), IdOf(st)) != refused.end()) {
    errno = EINVAL;
    return false;
  }
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  Id_ = IdOf(st);
  return Open(own);
}

bool TFileWriter::CreateExclusive(std::string& pathTemplate) {
  Close();
  Failed_ = false;
  Error_ = 0;
  // The file is new, so it is none of the files a writer refuses.
  const int fd = MakeExclusive(pathTemplate);
  if (fd < 0) return false;
  Id_ = TFileId{};
  return Open(fd);
}

void TFileWriter::CreateLater(std::function<int()> make) {
  Close();
  Failed_ = false;
  Error_ = 0;
  Id_ = TFileId{};
  Open(-1);
  Make_ = std::move(make);
}

bool TFileWriter::MakeNow() {
  Fd_ = std::exchange(Make_, nullptr)();
  if (Fd_ < 0) Fail();
  return !Failed_;
}

void TFileWriter::Fail() {
  if (!Failed_) Error_ = errno;
  Failed_ = true;
}

bool TFileWriter::Open(int fd) {
  if (!Buffer_) Buffer_ = new char[Capacity_];
  Used_ = 0;
  Room_ = Capacity_;
  Fd_ = fd;
  return true;
}

bool TFileWriter::Flush() {
  if (Make_) MakeNow();
  if (Used_ > 0 && !Failed_) {
    if (Hash) Hash->Update({Buffer_, Used_});
    if (!WriteAll(Fd_, Buffer_, Used_)) Fail();
  }
  Used_ = 0;
  return !Failed_;
}

bool TFileWriter::WriteSlow(std::string_view bytes) {
  if (!IsOpen()) {
    errno = EBADF;
    Fail();
    return false;
  }
  if (!Flush()) return false;
  if (bytes.size() >= Capacity_) {
    if (Hash) Hash->Update(bytes);
    if (!WriteAll(Fd_, bytes.data(), bytes.size())) Fail();
    return !Failed_;
  }
  if (!bytes.empty()) std::memcpy(Buffer_, bytes.data(), bytes.size());
  Used_ = bytes.size();
  return true;
}

bool TFileWriter::Close() {
  if (!IsOpen()) return !Failed_;
  Flush();
  if (Fd_ >= 0 && ::close(Fd_) != 0) Fail();
  Fd_ = -1;
  Room_ = 0;
  return !Failed_;
}

void TFileWriter::Discard() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  Make_ = nullptr;
  Used_ = 0;
  Room_ = 0;
}

// ---- whole files ----

bool DeleteFile(const std::string& path) { return IsAbsolutePath(path) && ::unlink(path.c_str()) == 0; }

// ---- streams ----

int OpenStream(const std::string& path) {
  if (!IsAbsolutePath(path)) {
    errno = ENOENT;
    return -1;
  }
  // A device is never opened (opening one may do something): the name is looked at first,
  // and what was opened is looked at again, as the name may lead elsewhere meanwhile.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  const auto streamable = [](const struct stat& status) { return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode); };
  if (!streamable(st)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !streamable(st)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool ReadStream(int fd, std::size_t limit, std::string& text) {
  text.clear();
  char buffer[65536];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool CopyFileInto(const std::string& from, int to) {
  TDescriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  return source.Fd >= 0 && CopyBytes(source.Fd, to) >= 0;
}

bool CopyContentInto(int from, int to) { return CopyBytes(from, to) >= 0; }

bool SamePlace(const std::string& one, const std::string& other) {
  struct stat a, b;
  const bool oneExists = stat(one.c_str(), &a) == 0, otherExists = stat(other.c_str(), &b) == 0;
  if (oneExists || otherExists) return oneExists && otherExists && IdOf(a) == IdOf(b);
  const std::size_t oneName = one.rfind('/') + 1, otherName = other.rfind('/') + 1;
  if (one.compare(oneName, std::string::npos, other, otherName) != 0) return false;
  const std::string oneDirectory = one.substr(0, oneName), otherDirectory = other.substr(0, otherName);
  if (stat(oneDirectory.c_str(), &a) == 0 && stat(otherDirectory.c_str(), &b) == 0) return IdOf(a) == IdOf(b);
  return std::filesystem::path(oneDirectory).lexically_normal() ==
         std::filesystem::path(otherDirectory).lexically_normal();
}

bool LinkWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0 || errno == EEXIST) return true;
  // A file system without hard links can still rename without replacing.
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

std::string ExecutableDirectory() {
  // Read once: the running program does not move, and a start asks several times.
  static const std::string directory = [] {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return std::string("./");
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
  }();
  return directory;
}

}  // namespace qln
