#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  if (!IsAbsolutePath(path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Fd_ = fd;
  Id_ = IdOf(st);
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
  if (!IsAbsolutePath(path)) return false;
  // Opened without truncating, so a name that turns out to be the source is refused
  // before a single byte of it is lost.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || (mustDiffer && IdOf(st) == *mustDiffer) ||
      (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  if (!Buffer_) Buffer_ = new char[Capacity_];
  Used_ = 0;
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
  std::memcpy(Buffer_, bytes.data(), bytes.size());
  Used_ = bytes.size();
  return true;
}

bool TFileWriter::Close() {
  if (Fd_ < 0) return !Failed_;
  Flush();
  if (::close(Fd_) != 0) Failed_ = true;
  Fd_ = -1;
  return !Failed_;
}

// ---- whole files ----

bool DeleteFile(const std::string& path) { return IsAbsolutePath(path) && ::unlink(path.c_str()) == 0; }

bool CopyFileContent(const std::string& from, const std::string& to) {
  TFileReader reader;
  if (!reader.Open(from)) return false;
  TFileWriter writer;
  if (!writer.Create(to, nullptr)) return false;
  auto buffer = std::make_unique<char[]>(256 * 1024);
  for (;;) {
    std::ptrdiff_t n = reader.Read(buffer.get(), 256 * 1024);
    if (n < 0) {
      writer.Close();
      return false;
    }
    if (n == 0) break;
    writer.Write(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
  return writer.Close();
}

bool ReplaceFileContent(const std::string& working, const std::string& source) {
  struct stat link;
  struct stat st;
  if (!IsAbsolutePath(source) || lstat(source.c_str(), &link) != 0 || stat(source.c_str(), &st) != 0) return false;
  // A source without write permission keeps its content, as a read-only file would.
  if (!(st.st_mode & S_IWUSR) || access(source.c_str(), W_OK) != 0) return false;
  if (S_ISLNK(link.st_mode) || st.st_nlink > 1) {
    if (!CopyFileContent(working, source)) return false;
    return DeleteFile(working);
  }
  if (chmod(working.c_str(), st.st_mode & 07777) != 0) return false;
  // Keeping the owner and group needs the right to; without it the content still goes in.
  [[maybe_unused]] int owned = chown(working.c_str(), st.st_uid, st.st_gid);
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
  while (dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    if (fnmatch(filter.c_str(), name, 0) != 0) continue;
    struct stat st;
    if (stat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "./";
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace qln
