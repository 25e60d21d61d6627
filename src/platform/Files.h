#pragma once
// File access for the engine. Only absolute paths open: a relative path fails where a
// path without a drive would fail on the original platform. Every failed read or write,
// including one on close, is reported; nothing is reported as success that was not done.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// The identity of a file, independent of the name it was reached by.
struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

bool IsAbsolutePath(std::string_view path);

// A regular file exists at `path` (links followed; directories and special files do not count).
bool RegularFileExists(const std::string& path);

class TFileReader {
 public:
  TFileReader() = default;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  ~TFileReader();

  bool Open(const std::string& path);
  // Reads up to `size` bytes: the count, 0 at the end of the file, -1 on a read error.
  std::ptrdiff_t Read(char* buffer, std::size_t size);
  TFileId Id() const { return Id_; }
  // The size of the file when it was opened.
  off_t Size() const { return Size_; }
  bool IsOpen() const { return Fd_ >= 0; }
  void Close();

 private:
  int Fd_ = -1;
  TFileId Id_;
  off_t Size_ = 0;
};

class TFileWriter {
 public:
  TFileWriter() = default;
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;
  ~TFileWriter();

  // Creates the file or replaces its content. When `mustDiffer` is given and the path
  // already names that file (through any link), nothing is truncated and it fails.
  bool Create(const std::string& path, const TFileId* mustDiffer = nullptr);
  // Buffered; false once any write has failed, and for a writer that is not open.
  bool Write(std::string_view bytes) {
    if (bytes.size() < Room_ - Used_) {
      if (!bytes.empty()) {
        __builtin_memcpy(Buffer_ + Used_, bytes.data(), bytes.size());
        Used_ += bytes.size();
      }
      return !Failed_;
    }
    return WriteSlow(bytes);
  }
  // Flushes and closes; false when any write, the flush or the close failed.
  bool Close();
  bool IsOpen() const { return Fd_ >= 0; }
  bool Failed() const { return Failed_; }

 private:
  bool WriteSlow(std::string_view bytes);
  bool Flush();

  static constexpr std::size_t Capacity_ = 256 * 1024;
  int Fd_ = -1;
  bool Failed_ = false;
  char* Buffer_ = nullptr;
  std::size_t Used_ = 0;
  // The buffer's size while the file is open, 0 otherwise (so every write takes the slow path).
  std::size_t Room_ = 0;
};

bool DeleteFile(const std::string& path);

// Writes the content of `from` into the existing file `to` in place (its identity, links
// and permissions stay). False when `to` cannot be written, is `from` itself, or any copy
// step fails; the space is taken first, so a full disk or a size limit leaves `to` whole.
bool CopyFileContent(const std::string& from, const std::string& to);

// Finishes same-file mode: the content of `working` becomes the content of `source`.
// A plain file with one name is replaced in one step by renaming `working` over it,
// after `working` took the source's permission bits (and owner and group where allowed).
// A symbolic link or a file with several hard links gets the content copied into it,
// and `working` is deleted after that succeeded. A source without write permission is
// left as it was and the result is false.
bool ReplaceFileContent(const std::string& working, const std::string& source);

// The regular files directly inside `directory` (links followed) whose names match
// `filter` with the shell's wildcards, hidden files left out, in byte order of name.
std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter);

// Puts the file `from` in place as `to` unless that name is taken (by anything, even a
// link to nothing): a file that took it meanwhile is never replaced. True when `to`
// exists afterwards, whichever file it is. `from` may still exist afterwards (it was
// linked, not moved); the caller removes it.
bool LinkWithoutReplacing(const std::string& from, const std::string& to);

// The directory of the running executable, with a trailing "/".
std::string ExecutableDirectory();

}  // namespace qln
