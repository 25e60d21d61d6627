#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/Utf8matching.h"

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

// Creates a new file that nothing had the name of, mode 0600, in the folder `at` (AT_FDCWD:
// `nameTemplate` is a whole path), and puts the name made there: its descriptor, or -1 (errno
// set). The template's last six "X" become random letters and digits. It is created with
// O_EXCL: an existing name, a link included, fails, and another is tried.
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

// Takes the space for `size` bytes before the first byte is overwritten: a full disk or
// a file size limit then fails with the old content still whole.
// A file system that cannot reserve space gets the copy without the reservation.
bool Reserve(int fd, off_t oldSize, off_t size) {
  if (size <= oldSize || fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  [[maybe_unused]] int undone = ftruncate(fd, oldSize);
  return false;
}

// Writes the whole content of `from` to `to` from its start; the number of bytes, or -1
// when a read or write failed.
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

// Whether a failed attribute call failed for want of a right or of support, as giving
// the owner fails without the right: then the content still goes in without it.
bool NotAllowed(int error) { return error == EPERM || error == EACCES || error == ENOTSUP; }

// The names of the extended attributes of `fd`, each ended by NUL; false on a failure
// other than a file system without them.
bool AttributeNames(int fd, std::string& names) {
  names.clear();
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size <= 0) return size == 0 || errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: one was added meanwhile
  }
}

// The names of a list from AttributeNames, one after the other.
std::vector<std::string_view> EachName(const std::string& names) {
  std::vector<std::string_view> each;
  for (const char* name = names.c_str(); name < names.c_str() + names.size(); name += each.back().size() + 1)
    each.emplace_back(name);
  return each;
}

// Gives `to` the extended attributes of `from` (ACLs are among them) and only those: one
// `to` got from its directory (a default ACL) but `from` lacks is removed again.
bool CopyAttributes(int from, int to) {
  std::string names, present, value;
  if (!AttributeNames(from, names) || !AttributeNames(to, present)) return false;
  const std::vector<std::string_view> wanted = EachName(names);
  for (std::string_view name : EachName(present))
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(to, name.data()) != 0 &&
        errno != ENODATA && !NotAllowed(errno))
      return false;
  for (std::string_view name : wanted) {
    ssize_t size = fgetxattr(from, name.data(), nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(from, name.data(), value.data(), value.size());
    }
    if (size < 0) {
      if (errno == ENODATA || NotAllowed(errno)) continue;  // gone meanwhile, or not ours to read
      return false;
    }
    if (fsetxattr(to, name.data(), value.data(), static_cast<std::size_t>(size), 0) != 0 && !NotAllowed(errno))
      return false;
  }
  return true;
}

// The directory part of `path`, with its "/".
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The name of `path` in its directory.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The folder at `path`, open to look up and make names in; -1 (errno set) when it cannot be.
int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The name `path` finally leads to through symbolic links, also where nothing has that
// name yet (a link to a file still to be made, as opening it to create would follow it);
// empty (errno set) when it cannot be told.
std::string FinalName(std::string path) {
  std::string to(PATH_MAX, '\0');
  for (int hops = 0; hops < 40; ++hops) {
    const ssize_t size = readlink(path.c_str(), to.data(), to.size());
    if (size < 0) return errno == EINVAL || errno == ENOENT ? path : std::string();  // EINVAL: no link
    const std::string_view leads(to.data(), static_cast<std::size_t>(size));
    path = leads.starts_with('/') ? std::string(leads) : DirectoryOf(path) + std::string(leads);
  }
  errno = ELOOP;
  return {};
}

// The bits the umask takes from a new file's mode. Read, not set and set back: the umask
// is the process's, and a moment's other one would go to the files other threads make.
mode_t ReadUmask() {
  TDescriptor status{::open("/proc/self/status", O_RDONLY | O_CLOEXEC)};
  char text[4096];
  const ssize_t size = status.Fd >= 0 ? ::read(status.Fd, text, sizeof text - 1) : -1;
  if (size > 0) {
    text[size] = '\0';
    if (const char* line = std::strstr(text, "\nUmask:"))
      return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8));
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The umask, read once, when the first new file is put in place: qln never sets its own, and a
// reading costs the kernel a whole status report.
mode_t CurrentUmask() {
  static const mode_t mask = ReadUmask();
  return mask;
}

// Renames `from` to `to`, both in the directory `at`, only while nothing has that name: a
// file someone made meanwhile is never replaced. Where the file system cannot rename so,
// the name is looked at first, while other runs keep out of the directory.
bool RenameToFreeName(int at, const std::string& from, const std::string& to) {
  if (renameat2(at, from.c_str(), at, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  if (at != AT_FDCWD) flock(at, LOCK_EX);
  struct stat st;
  const bool renamed = fstatat(at, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
                       renameat(at, from.c_str(), at, to.c_str()) == 0;
  if (at != AT_FDCWD) flock(at, LOCK_UN);
  return renamed;
}

// The name `path` leads to the file `id`, and it is a regular file.
// `path` is relative to the directory `at` (AT_FDCWD: the working directory).
bool LeadsTo(int at, const std::string& path, const TFileId& id) {
  struct stat st;
  return fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && IdOf(st) == id;
}

// Renames `working` over `name`, both in the directory `at`, while that name still leads
// to the file `read`, still open as `source` (closed here).
bool ReplaceRead(int at, const std::string& working, const std::string& name, TFileReader& source,
                 const TFileId& read) {
  if (at != AT_FDCWD) flock(at, LOCK_EX);
  bool replaced = LeadsTo(at, name, read);
  // Closed before the rename: ext4 keeps a file that is replaced while open as an orphan
  // until it is closed, at the cost of two journal updates. Its name still holds it.
  if (replaced) source.Close();
  replaced = replaced && ::renameat(at, working.c_str(), at, name.c_str()) == 0;
  if (at != AT_FDCWD) flock(at, LOCK_UN);
  return replaced;
}

// What a directory row makes of an entry of the open folder `folder`: a regular file, a
// folder, or a symbolic link to either (the rule for links is kept as the link is opened);
// anything else is nothing to it. The entry's type spares the look-up where it is known.
enum class TEntryKind : unsigned char { Other, File, Folder };

TEntryKind KindOf(int folder, const dirent& entry) {
  if (entry.d_type == DT_REG) return TEntryKind::File;
  if (entry.d_type == DT_DIR) return TEntryKind::Folder;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return TEntryKind::Other;
  struct stat st;
  if (fstatat(folder, entry.d_name, &st, 0) != 0) return TEntryKind::Other;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  return TEntryKind::Other;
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

// ---- same-file mode ----

namespace {

// Takes the exclusive lock of the open file `fd`, waiting while another holds it, as long as
// `wait` allows. A file system without such locks counts as taken.
TTurn LockForTurn(int fd, TTurnWait& wait) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return TTurn::Taken;
  const auto start = std::chrono::steady_clock::now();
  // Short pauses at first: most turns are a small file's rewrite.
  std::chrono::microseconds pause(200);
  TTurn turn = TTurn::Taken;
  for (;;) {
    const auto waited = wait.Waited + (std::chrono::steady_clock::now() - start);
    if (wait.Stop && wait.Stop()) {
      turn = TTurn::Stopped;
      break;
    }
    if (waited >= wait.Limit) {
      turn = TTurn::TimedOut;
      break;
    }
    const timespec pauseTime{0, static_cast<long>(pause.count()) * 1000};
    nanosleep(&pauseTime, nullptr);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) break;
  }
  wait.Waited += std::chrono::steady_clock::now() - start;
  return turn;
}

}  // namespace

TTurn TakeTurn(TFileReader& file, const std::string& finalPath, TReplacingDirectory& directories, TTurnWait& wait,
               int folder) {
  const TTurn locked = LockForTurn(file.Descriptor(), wait);
  if (locked != TTurn::Taken) return locked;
  // The run before may have replaced the file just now: its name is looked at while no
  // replacement in its directory goes on (one holds the directory's lock from its last
  // look at the name to the rename).
  const std::size_t nameStart = finalPath.rfind('/') + 1;
  const auto leads = [&] {
    const int directory = folder >= 0 ? folder : directories.Open(finalPath.substr(0, nameStart));
    if (directory < 0) return LeadsTo(AT_FDCWD, finalPath, file.Id());
    flock(directory, LOCK_SH);
    const bool found = LeadsTo(directory, finalPath.substr(nameStart), file.Id());
    flock(directory, LOCK_UN);
    return found;
  };
  // A directory kept open since an earlier file may have been replaced under its name
  // meanwhile: then it is opened afresh.
  const bool kept = folder < 0 && directories.IsOpen();
  if ((leads() || (kept && (directories.Close(), leads()))) && file.Refresh()) return TTurn::Taken;
  // Replaced again and again, by something that takes no turns: as good as held.
  return ++wait.Replaced < 1000 ? TTurn::Replaced : TTurn::TimedOut;
}

bool TWorkingFile::Create(const std::string& sourcePath, TFileReader& source, TFileWriter& writer) {
  Remove();
  Turn_ = TTurn::Taken;
  Folder_ = -1;
  Name_.clear();
  Placed_ = {};
  if (!IsAbsolutePath(sourcePath)) return false;
  New_ = !source.IsOpen();
  if (New_) {
    Final_ = source.NameIsLink() ? FinalName(sourcePath) : sourcePath;
    if (Final_.empty()) return false;
  } else {
    if (!source.Rewriting()) return false;
    Final_ = sourcePath;
    if (source.NameIsLink()) {
      // A listed link leads on from the folder it was listed in, held open.
      const std::string link =
          source.Folder() >= 0 ? "/proc/self/fd/" + std::to_string(source.Folder()) + "/" + source.Name() : sourcePath;
      const std::unique_ptr<char, decltype(&free)> resolved(realpath(link.c_str(), nullptr), free);
      if (!resolved) return false;
      Final_ = resolved.get();
    } else if (source.Folder() >= 0) {
      Folder_ = source.Folder();
      Name_ = source.Name();
    }
    TTurnWait ownWait;
    TReplacingDirectory ownDirectory;
    Turn_ = TakeTurn(source, Final_, Directory_ ? *Directory_ : ownDirectory, Wait_ ? *Wait_ : ownWait, Folder_);
    if (Turn_ != TTurn::Taken || (source.Status().st_nlink > 1 && !FinishCopyLeft(source))) return false;
  }
  Writer_ = &writer;
  writer.CreateLater([this] { return Make(); });
  return true;
}

int TWorkingFile::Make() {
  // In a folder held open, by the name there; else by the whole path.
  const bool held = Folder_ >= 0;
  const int at = held ? Folder_ : AT_FDCWD;
  const std::string& file = held ? Name_ : Final_;
  std::string name = WorkingTemplate(file, NAME_MAX);
  int fd = held || IsAbsolutePath(name) ? MakeExclusiveAt(at, name) : -1;
  if (fd < 0) {
    // A file system with shorter names than usual.
    const long limit = errno != ENAMETOOLONG ? -1
                       : held                ? fpathconf(Folder_, _PC_NAME_MAX)
                                             : pathconf(DirectoryOf(Final_).c_str(), _PC_NAME_MAX);
    if (limit <= 0 || static_cast<std::size_t>(limit) >= NAME_MAX) return -1;
    name = WorkingTemplate(file, static_cast<std::size_t>(limit));
    fd = MakeExclusiveAt(at, name);
    if (fd < 0) return -1;
  }
  Path_ = held ? DirectoryOf(Final_) + name : name;
  Working_ = std::move(name);
  return fd;
}

bool TWorkingFile::Replace(TFileReader& source) {
  // The flush makes the working file where everything written still sits in the buffer.
  if (!Writer_ || !Writer_->Flush()) return false;
  struct stat working;
  if (fstat(Writer_->Descriptor(), &working) != 0) return false;
  Placed_ = IdOf(working);
  if (New_)
    return fchmod(Writer_->Descriptor(), 0666 & ~CurrentUmask()) == 0 && Writer_->Close() && PutInPlace(nullptr);
  const struct stat& st = source.Status();
  const int from = source.Descriptor();
  // A source without write permission keeps its content, as a read-only file would.
  const bool writable = source.Writable() == TWritable::Unknown
                            ? faccessat(AT_FDCWD, Final_.c_str(), W_OK, AT_EACCESS) == 0
                            : source.Writable() == TWritable::Yes;
  if (!(st.st_mode & S_IWUSR) || !writable) {
    // The reason, for whoever says why.
    if (writable || source.Writable() == TWritable::No) errno = EACCES;
    return false;
  }
  if (st.st_nlink > 1) {
    Placed_ = source.Id();
    return CopyBack(source);
  }
  const int fd = Writer_->Descriptor();
  // Keeping the owner and group needs the right to; without it the content still goes in.
  // The owner goes first: changing it clears the set-user and set-group bits and a file
  // capability, which the attributes and the mode then bring back.
  [[maybe_unused]] const int owned = fchown(fd, st.st_uid, st.st_gid);
  if (!CopyAttributes(from, fd) || fchmod(fd, st.st_mode & 07777) != 0 || !Writer_->Close()) return false;
  return PutInPlace(&source);
}

bool TWorkingFile::PutInPlace(TFileReader* source) {
  // Runs in one directory take turns at the replacement, so the name surely leads to the
  // file that was read until it is replaced: a run that read a file another one replaced
  // meanwhile fails, instead of undoing that run's work. (Where the file system has no
  // locks, the check alone stands.)
  const TFileId read = source ? source->Id() : TFileId{};
  if (Folder_ >= 0) return Rename(Folder_, Name_, source, read);
  TReplacingDirectory own;
  TReplacingDirectory& directories = Directory_ ? *Directory_ : own;
  // A directory kept open since an earlier file may have been replaced under its name
  // meanwhile: then it is opened afresh.
  const bool kept = directories.IsOpen();
  if (ReplaceIn(directories, source, read)) return true;
  if (!kept) return false;
  directories.Close();
  if (BeforeSecondTry) BeforeSecondTry();
  return ReplaceIn(directories, source, read);
}

bool TWorkingFile::ReplaceIn(TReplacingDirectory& directories, TFileReader* source, const TFileId& read) {
  const int directory = directories.Open(DirectoryOf(Final_));
  // Both names are looked up in the directory locked; one that cannot be opened (no right
  // to read it) is reached by its path.
  if (directory < 0) return Rename(AT_FDCWD, Final_, source, read);
  Working_ = NameOf(Path_);
  return Rename(directory, NameOf(Final_), source, read);
}

bool TWorkingFile::Rename(int at, const std::string& name, TFileReader* source, const TFileId& read) {
  // The name is compared with the file read only while that file is open: closed, its
  // inode number is free, and a newer file given the same number would pass for it.
  if (source && !source->IsOpen()) return false;
  const std::string& working = at == AT_FDCWD ? Path_ : Working_;
  // A new file's rename checks its name itself.
  const bool replaced = source ? ReplaceRead(at, working, name, *source, read) : RenameToFreeName(at, working, name);
  if (replaced) {
    Path_.clear();
    Writer_ = nullptr;
  }
  return replaced;
}

int TReplacingDirectory::Open(const std::string& directory) {
  if (Fd_ >= 0 && directory == Path_) return Fd_;
  Close();
  Fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd_ >= 0) Path_ = directory;
  return Fd_;
}

void TReplacingDirectory::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  Path_.clear();
}

bool TWorkingFile::FinishCopyLeft(TFileReader& source) {
  TFinishedCopy copy;
  if (FinishCopyInto(Final_, Folder_, source.Id(), copy) && !copy.Done) return false;
  return source.Refresh();
}

bool TWorkingFile::CopyBack(const TFileReader& source) {
  // The file's turn is this run's since Create.
  TDescriptor opened;
  if (Folder_ < 0) opened.Fd = DirectoryOf(Path_) == DirectoryOf(Final_) ? OpenFolder(DirectoryOf(Final_)) : -1;
  const int folder = Folder_ >= 0 ? Folder_ : opened.Fd;
  if (folder < 0) return false;
  const TCopyOutcome outcome = CopyIntoFile(folder, Writer_->Descriptor(), Folder_ >= 0 ? Working_ : NameOf(Path_),
                                            Folder_ >= 0 ? Name_ : NameOf(Final_), source.Id());
  if (outcome == TCopyOutcome::Failed) return false;
  // Done, the working file is gone; failed half way, it stays for the copy to be finished.
  Writer_->Discard();
  Writer_ = nullptr;
  Path_.clear();
  return outcome == TCopyOutcome::Done;
}

bool CopyFileInto(const std::string& from, int to) {
  TDescriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  return source.Fd >= 0 && CopyBytes(source.Fd, to) >= 0;
}

std::string WorkingTemplate(const std::string& path, std::size_t limit) {
  const std::size_t nameStart = path.rfind('/') + 1;
  constexpr std::string_view Tail = "~XXXXXX";
  std::size_t nameLength = path.size() - nameStart;
  if (1 + nameLength + Tail.size() > limit) {
    nameLength = limit > 1 + Tail.size() ? limit - 1 - Tail.size() : 0;
    while (nameLength > 0 && (static_cast<unsigned char>(path[nameStart + nameLength]) & 0xC0) == 0x80) --nameLength;
  }
  return path.substr(0, nameStart) + "." + path.substr(nameStart, nameLength) + std::string(Tail);
}

bool CopyContentInto(int from, int to) { return CopyBytes(from, to) >= 0; }

bool CopyFileAttributes(int from, int to) { return CopyAttributes(from, to); }

// ---- copies into a file's own inode ----

namespace {

constexpr std::string_view RecordStart = ".qln~", RecordEnd = ".copy", RecordMark = "quillon copy";
// Far more than a record of two names of the longest takes.
constexpr std::size_t RecordMax = 4096;

// A record's name: ".qln~", letters and digits, ".copy".
bool IsRecordName(std::string_view name) {
  if (name.size() <= RecordStart.size() + RecordEnd.size() || !name.starts_with(RecordStart) ||
      !name.ends_with(RecordEnd))
    return false;
  const std::string_view middle = name.substr(RecordStart.size(), name.size() - RecordStart.size() - RecordEnd.size());
  return std::all_of(middle.begin(), middle.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The name of the record of a copy into the file `into`: its inode number in hexadecimal,
// so that a run taking a file finds the record that concerns it by one look-up, without
// reading its folder. (Records of older runs have six random characters there instead.)
struct TRecordName {
  char Text[RecordStart.size() + 2 * sizeof(std::uint64_t) + RecordEnd.size() + 1];
};
TRecordName RecordNameOf(const TFileId& into) {
  TRecordName name{};
  char* at = std::copy(RecordStart.begin(), RecordStart.end(), name.Text);
  at = std::to_chars(at, at + 2 * sizeof(std::uint64_t), static_cast<std::uint64_t>(into.Inode), 16).ptr;
  std::copy(RecordEnd.begin(), RecordEnd.end(), at);
  return name;
}

// The record `name` in the folder `at`, open, where it is one of the running user's with
// one name (never a link); -1 otherwise.
int OpenRecord(int at, const char* name) {
  TDescriptor record{::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  struct stat st;
  if (record.Fd < 0 || fstat(record.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1)
    return -1;
  return record.Release();
}

// A name of a file directly inside a directory.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// What a record says: copy the working file into the file `Into`, both in its directory.
struct TCopyRecord {
  std::string Working;
  TFileId WorkingId;
  off_t WorkingSize = 0;
  std::string Into;
  TFileId IntoId;
};

// The fields one after the other, each ended by NUL: a name may hold anything else.
std::string RecordText(const TCopyRecord& record) {
  std::string text;
  for (const std::string& field :
       {std::string(RecordMark), record.Working, std::to_string(record.WorkingId.Device),
        std::to_string(record.WorkingId.Inode), std::to_string(record.WorkingSize), record.Into,
        std::to_string(record.IntoId.Device), std::to_string(record.IntoId.Inode)})
    text.append(field).push_back('\0');
  return text;
}

// A whole decimal number, nothing else.
template <class TNumber>
bool ReadNumber(std::string_view text, TNumber& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ReadRecord(std::string_view text, TCopyRecord& record) {
  std::vector<std::string_view> fields;
  for (std::size_t end; !text.empty(); text.remove_prefix(end + 1)) {
    end = text.find('\0');
    if (end == std::string_view::npos) return false;
    fields.push_back(text.substr(0, end));
  }
  if (fields.size() != 8 || fields[0] != RecordMark || !IsPlainName(fields[1]) || !IsPlainName(fields[5])) return false;
  record.Working = fields[1];
  record.Into = fields[5];
  return ReadNumber(fields[2], record.WorkingId.Device) && ReadNumber(fields[3], record.WorkingId.Inode) &&
         ReadNumber(fields[4], record.WorkingSize) && ReadNumber(fields[6], record.IntoId.Device) &&
         ReadNumber(fields[7], record.IntoId.Inode);
}

// Writes the record of `copy` in the folder `at`, as `name` (RecordNameOf the file copied
// into), and returns it open and locked: held so until the copy is done, it makes the
// finishing of copies wait instead of copying too.
int WriteRecord(int at, const TCopyRecord& copy, const std::string& name) {
  TDescriptor record{::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (record.Fd < 0) return -1;
  const std::string text = RecordText(copy);
  if (!WriteAll(record.Fd, text.data(), text.size())) {
    unlinkat(at, name.c_str(), 0);
    return -1;
  }
  flock(record.Fd, LOCK_EX);
  return record.Release();
}

// The same with the folder locked meanwhile, so a record is never read half written.
int MakeRecord(int at, const TCopyRecord& copy, const std::string& name) {
  flock(at, LOCK_EX);
  const int record = WriteRecord(at, copy, name);
  flock(at, LOCK_UN);
  return record;
}

// Overwrites the file `to`, whose space for the new content is taken, with the whole
// content of `from`, cuts off what is left of the old, and closes it.
bool OverwriteWith(int from, TDescriptor& to) {
  const off_t copied = CopyBytes(from, to.Fd);
  return copied >= 0 && ftruncate(to.Fd, copied) == 0 && to.Close();
}

// The file `name` in the directory `at`, opened to be written without following a link
// or waiting for a FIFO's other end, when it is the file `id`; -1 otherwise.
int OpenInto(int at, const std::string& name, const TFileId& id, struct stat& st) {
  TDescriptor into{::openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (into.Fd < 0 || fstat(into.Fd, &st) != 0) return -1;
  if (IdOf(st) != id) {
    errno = ESTALE;
    return -1;
  }
  return into.Release();
}

// Finishes the copy the record `name` in the directory `at` (the path `directory`) tells
// of; the record is open as `fd`, one of the running user's. `Into` stays empty when there
// was nothing to copy: its own run finished it meanwhile, or was killed before it began.
TFinishedCopy FinishCopy(int at, const std::string& directory, const std::string& name, int fd) {
  TFinishedCopy copy;
  // The run making the copy holds its record until it is done.
  flock(fd, LOCK_EX);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_nlink == 0) return copy;
  std::string text(RecordMax + 1, '\0');
  const ssize_t size = pread(fd, text.data(), text.size(), 0);
  TCopyRecord record;
  if (size < 0 || static_cast<std::size_t>(size) > RecordMax ||
      !ReadRecord(std::string_view(text).substr(0, static_cast<std::size_t>(size)), record)) {
    // Records are found only while none is being written: this one's run was killed as it
    // wrote it, before its copy began.
    unlinkat(at, name.c_str(), 0);
    return copy;
  }
  copy.Into = directory + record.Into;
  copy.Id = record.IntoId;
  TDescriptor working{::openat(at, record.Working.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  // The working file goes only when the copy is done.
  if (working.Fd < 0 && errno == ENOENT) {
    copy.Done = unlinkat(at, name.c_str(), 0) == 0;
    if (!copy.Done) copy.Reason = std::strerror(errno);
    return copy;
  }
  if (working.Fd < 0 || fstat(working.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      IdOf(st) != record.WorkingId || st.st_size != record.WorkingSize) {
    copy.Reason = "its working file " + directory + record.Working + " is not the one it was made from";
    return copy;
  }
  TDescriptor into{OpenInto(at, record.Into, record.IntoId, st)};
  if (into.Fd < 0) {
    copy.Reason = errno == ESTALE || errno == ELOOP ? "the name leads to another file now" : std::strerror(errno);
    return copy;
  }
  if (!Reserve(into.Fd, st.st_size, record.WorkingSize) || !OverwriteWith(working.Fd, into)) {
    copy.Reason = std::strerror(errno);
    return copy;
  }
  // The working file first: a record left alone tells of a copy done.
  unlinkat(at, record.Working.c_str(), 0);
  unlinkat(at, name.c_str(), 0);
  copy.Done = true;
  return copy;
}

}  // namespace

TCopyOutcome CopyIntoFile(int folder, int from, const std::string& fromName, const std::string& intoName,
                          const TFileId& into) {
  struct stat working, st;
  if (fstat(from, &working) != 0) return TCopyOutcome::Failed;
  TDescriptor target{OpenInto(folder, intoName, into, st)};
  if (target.Fd < 0) return TCopyOutcome::Failed;
  const std::string recordName = RecordNameOf(into).Text;
  const TDescriptor record{MakeRecord(folder, {fromName, IdOf(working), working.st_size, intoName, into}, recordName)};
  if (record.Fd < 0) return TCopyOutcome::Failed;
  if (!Reserve(target.Fd, st.st_size, working.st_size)) {
    unlinkat(folder, recordName.c_str(), 0);
    return TCopyOutcome::Failed;
  }
  if (!OverwriteWith(from, target)) return TCopyOutcome::Pending;
  // The working file first: a record left alone tells of a copy done.
  unlinkat(folder, fromName.c_str(), 0);
  unlinkat(folder, recordName.c_str(), 0);
  return TCopyOutcome::Done;
}

bool FinishCopies(const std::string& directory, std::vector<TFinishedCopy>& copies) {
  copies.clear();
  if (!IsAbsolutePath(directory)) {
    errno = ENOENT;
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return false;
  const int at = dirfd(dir.get());
  const std::string path = directory.back() == '/' ? directory : directory + "/";
  // Listed while no record is being made here, so each one found is whole.
  std::vector<std::pair<std::string, int>> records;
  flock(at, LOCK_SH);
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsRecordName(entry->d_name)) continue;
    const int record = OpenRecord(at, entry->d_name);
    if (record >= 0) records.emplace_back(entry->d_name, record);
  }
  flock(at, LOCK_UN);
  std::sort(records.begin(), records.end());
  for (const auto& [name, fd] : records) {
    const TDescriptor record{fd};
    TFinishedCopy copy = FinishCopy(at, path, name, fd);
    if (!copy.Into.empty()) copies.push_back(std::move(copy));
  }
  return true;
}

bool FinishCopyInto(const std::string& path, int folder, const TFileId& into, TFinishedCopy& copy) {
  copy = {};
  const TRecordName name = RecordNameOf(into);
  struct stat st;
  // Mostly there is none: one look-up tells.
  if (folder >= 0 ? fstatat(folder, name.Text, &st, AT_SYMLINK_NOFOLLOW) != 0
                  : !IsAbsolutePath(path) || lstat((DirectoryOf(path) + name.Text).c_str(), &st) != 0)
    return false;
  const std::string directory = DirectoryOf(path);
  TDescriptor opened;
  if (folder < 0) folder = opened.Fd = OpenFolder(directory);
  if (folder < 0) return false;
  // Looked at while no record is being made here, so one found is whole.
  flock(folder, LOCK_SH);
  const TDescriptor record{OpenRecord(folder, name.Text)};
  flock(folder, LOCK_UN);
  if (record.Fd >= 0) copy = FinishCopy(folder, directory, name.Text, record.Fd);
  return !copy.Into.empty();
}

std::string DescribeCopy(const TFinishedCopy& copy) {
  if (copy.Done) return "Finished the copy into " + copy.Into + " that an earlier run left unfinished.";
  return "Cannot finish the copy into " + copy.Into + " that an earlier run left unfinished: " + copy.Reason + ".";
}

void TWorkingFile::Remove() {
  if (!Writer_) return;
  Writer_->Discard();
  Writer_ = nullptr;
  if (!Path_.empty()) Folder_ >= 0 ? ::unlinkat(Folder_, Working_.c_str(), 0) : ::unlink(Path_.c_str());
  Path_.clear();
}

// ---- directories ----

namespace {

bool TakenByFilter(const char* name, const std::string& filter) {
  return name[0] != '.' && fnmatch(filter.c_str(), name, 0) == 0;
}

}  // namespace

bool ListFolder(DIR* folder, const std::string& filter, bool withFolders, TFolderListing& listing) {
  listing.Files.clear();
  listing.Folders.clear();
  const int fd = dirfd(folder);
  TUtf8Matching utf8;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (!entry) break;
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    const bool takenAsFile = TakenByFilter(name, filter);
    // A file the filter leaves out needs no look-up, unless it might be a folder.
    if (!takenAsFile && (!withFolders || entry->d_type == DT_REG)) continue;
    const TEntryKind kind = KindOf(fd, *entry);
    if (kind == TEntryKind::File && takenAsFile)
      listing.Files.emplace_back(name);
    else if (withFolders && kind == TEntryKind::Folder)
      listing.Folders.emplace_back(name);
  }
  if (errno != 0) return false;
  std::sort(listing.Files.begin(), listing.Files.end());
  std::sort(listing.Folders.begin(), listing.Folders.end());
  return true;
}

std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter) {
  TFolderListing listing;
  if (!IsAbsolutePath(directory)) return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(directory.c_str()), closedir);
  if (!folder || !ListFolder(folder.get(), filter, false, listing)) return {};
  return std::move(listing.Files);
}

bool MakeFoldersBelow(const std::string& base, const std::string& below) {
  if (below.empty()) return true;
  const std::string folder = base + below;
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  // A folder above it is missing too: made first, then this one.
  const std::size_t parentEnd = below.rfind('/', below.size() - 2);
  const std::string parent = parentEnd == std::string::npos ? std::string() : below.substr(0, parentEnd + 1);
  return !parent.empty() && MakeFoldersBelow(base, parent) && (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST);
}

bool FindFilesTakes(const std::string& name, const std::string& filter) {
  TUtf8Matching utf8;
  return !name.empty() && !filter.empty() && TakenByFilter(name.c_str(), filter);
}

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
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "./";
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace qln
