#pragma once
// File access for the engine: a file's identity, reading and writing, a folder's entries
// opened by name, streams and whole-file copies. Only absolute paths open: a relative path
// fails where a path without a drive would fail on the original platform. Every failed read
// or write, including one on close, is reported; nothing is reported as success that was
// not done. How a file written takes the place of another is in Workingfile.h, the copies
// into a file of several names in Copyrecords.h, folders in Folders.h.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Contenthash.h"

namespace qln {

// The identity of a file, independent of the name it was reached by.
struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

struct TFileIdHash {
  std::size_t operator()(const TFileId& id) const noexcept {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.Inode) * 31 +
                                      static_cast<std::uint64_t>(id.Device));
  }
};

bool IsAbsolutePath(std::string_view path);

// A regular file exists at `path` (links followed; directories and special files do not count).
bool RegularFileExists(const std::string& path);

// Both paths lead to one existing file (through any link).
bool SameFile(const std::string& one, const std::string& other);

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the process by
// SIGPIPE, so an unattended run reports it like any failed write. Once, at the start.
void ReportBrokenPipeAsError();

// A write past the file size limit fails (EFBIG) instead of ending the process by SIGXFSZ
// (a handler someone installed is kept). Once, at the start; the file functions here see
// to it too before they write.
void ReportFileSizeLimitAsError();

// What a failure's errno says, as a message tells it: strerror's text, but for EFBIG, the
// file size limit (which strerror calls "File too large", whatever the file's size).
std::string ErrorText(int error);

class TFileWriter;

// An entry of a folder held open (by a directory row's walk): opened there by its name, it
// is the file that was listed, whatever the folder's path leads to meanwhile.
struct TFolderEntry {
  int Folder = -1;      // the folder, open; its holder keeps it so while the entry is used
  std::string Name;     // the entry's name in it
  bool Linked = false;  // the folder was reached through a symbolic link on the walk's way down
};

// How an entry was opened.
struct TEntryOpening {
  bool Link = false;     // it is a symbolic link, and was followed
  bool Refused = false;  // it is a symbolic link of another user, and was not followed
};

// Opens the entry with `flags` (O_CLOEXEC added). A name that is a symbolic link is
// followed only where the running user or root owns the link, decided at this moment: the
// link itself is held while its owner is looked at and what it says is read, so no link
// swapped in meanwhile is ever followed. -1 (errno set) when it cannot be opened.
int OpenEntry(const TFolderEntry& entry, int flags, TEntryOpening& opening);

// Whether the running user may write a file, as far as opening it told.
enum class TWritable { Yes, No, Unknown };

class TFileReader {
 public:
  TFileReader() = default;
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  ~TFileReader();

  bool Open(const std::string& path);
  // Opens the source of same-file mode (for TWorkingFile). Writing is asked for as well
  // where it is allowed, so the open itself tells whether the file may be rewritten, and
  // a name that is a symbolic link is followed only on a second try, so it tells that too:
  // no look-up by name is needed for either. Nothing is ever written through it.
  bool OpenForRewriting(const std::string& path);
  // The same for an entry of a listed folder, opened there (OpenEntry): a link only under
  // the rule for links; LinkRefused tells a link of another user.
  bool Open(const TFolderEntry& entry);
  bool OpenForRewriting(const TFolderEntry& entry);
  // Reads what the open descriptor `fd` gives (standard input), whatever it is: a pipe, a
  // terminal or a file, from where it stands. The descriptor itself stays open.
  bool OpenStream(int fd);
  // Reads up to `size` bytes: the count, 0 at the end of the file, -1 on a read error.
  std::ptrdiff_t Read(char* buffer, std::size_t size);
  TFileId Id() const { return Id_; }
  // The size of the file when it was opened.
  off_t Size() const { return Status_.st_size; }
  // The file's status when it was opened (or refreshed).
  const struct stat& Status() const { return Status_; }
  // Takes the status afresh, before the first read, after the file was written meanwhile.
  bool Refresh();
  // Goes back to the file's start, to read it again.
  bool Rewind();
  bool IsOpen() const { return Fd_ >= 0; }
  int Descriptor() const { return Fd_; }
  // After OpenForRewriting: whether the name given was a symbolic link, and whether the
  // file may be written.
  bool Rewriting() const { return Rewriting_; }
  bool NameIsLink() const { return NameIsLink_; }
  TWritable Writable() const { return Writable_; }
  // After opening an entry: the folder it is in (-1 for a file opened by its path) and its
  // name there; whether it was a link of another user, which was not followed.
  int Folder() const { return Entry_.Folder; }
  const std::string& Name() const { return Entry_.Name; }
  bool LinkRefused() const { return LinkRefused_; }
  void Close();

  // When set, every block read is written here too: a copy of the file made on the way,
  // without a second read.
  TFileWriter* Tee = nullptr;

 private:
  bool OpenWith(const std::string& path, int flags);
  // Opens the entry (OpenEntry).
  bool OpenEntryWith(const TFolderEntry& entry, int flags);
  // Opens with `open` for reading and writing where that is allowed, else for reading
  // alone, and notes which.
  bool OpenWritable(const std::function<bool(int access)>& open);
  // Takes the open descriptor `fd` of the file whose status is `st`, if it is a regular file.
  bool Take(int fd, const struct stat& st);
  // Forgets what an earlier opening told.
  void Reset(bool rewriting);

  int Fd_ = -1;
  TFileId Id_;
  struct stat Status_ {};
  off_t Position_ = 0;
  bool Ended_ = false;
  bool Rewriting_ = false;
  bool NameIsLink_ = false;
  TWritable Writable_ = TWritable::Unknown;
  TFolderEntry Entry_;
  bool LinkRefused_ = false;
};

class TFileWriter {
 public:
  TFileWriter() = default;
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;
  ~TFileWriter();

  // Creates the file or replaces its content. When the path already names one of the
  // files `refused` (through any link), nothing is truncated and it fails.
  bool Create(const std::string& path, std::span<const TFileId> refused = {});
  // Writes to the open descriptor `fd` (standard output) as it stands, appending where it
  // is a file; a regular file among `refused` fails it. The descriptor itself stays open.
  bool OpenStream(int fd, std::span<const TFileId> refused = {});
  // Creates a new file that nothing had the name of, readable and writable by its owner
  // alone (0600): `pathTemplate` ends in "XXXXXX", which becomes random characters, and
  // holds the name made afterwards. Never opens what already has the name, not even a
  // link. False (errno set) when it cannot be made.
  bool CreateExclusive(std::string& pathTemplate);
  // Makes the file only when its first bytes go out (at the first flush, or at Close):
  // `make` creates it and returns its descriptor, or -1 (errno set), which fails the
  // writer as a failed write does. Until then nothing of it exists, and Discard leaves
  // nothing behind.
  void CreateLater(std::function<int()> make);
  // Buffered; false once any write has failed, and for a writer that is not open.
  bool Write(std::string_view bytes) {
    if (bytes.size() < Room_ - Used_) {
      Put(bytes);
      return !Failed_;
    }
    return WriteSlow(bytes);
  }
  // Writes the three one after the other (a line's pieces around a change).
  bool Write(std::string_view first, std::string_view second, std::string_view third) {
    if (first.size() + second.size() + third.size() < Room_ - Used_) {
      Put(first);
      Put(second);
      Put(third);
      return !Failed_;
    }
    return Write(first) && Write(second) && Write(third);
  }
  // Writes out what is buffered; false when any write failed.
  bool Flush();
  // Flushes and closes; false when any write, the flush or the close failed.
  bool Close();
  // Closes without writing out what is buffered, for a file that is given up.
  void Discard();
  bool IsOpen() const { return Fd_ >= 0 || Make_ != nullptr; }
  bool Failed() const { return Failed_; }
  // The errno of the first failure, once Failed.
  int Error() const { return Error_; }
  // The file as Create found it (not known after CreateExclusive or CreateLater, whose
  // file is new); a descriptor for attributes while it is open (once it is made).
  TFileId Id() const { return Id_; }
  int Descriptor() const { return Fd_; }

  // When set, takes every byte as it goes out to the file: the content's hash, without a
  // second read.
  TContentHash* Hash = nullptr;

 private:
  bool Open(int fd);
  // The writer failed, for the reason errno tells (the first one is kept).
  void Fail();
  // Makes the file CreateLater put off; false (failed) when it cannot be made.
  bool MakeNow();
  bool WriteSlow(std::string_view bytes);
  // Copies into the buffer, which has room. Most pieces of a line are short: they are
  // copied here in a few moves of 8 or 16 bytes, without a call. Always inline: where a
  // unit has used up the compiler's budget for inlining, the loops over lines would call it.
  [[gnu::always_inline]] void Put(std::string_view bytes) {
    char* const to = Buffer_ + Used_;
    const char* const from = bytes.data();
    const std::size_t n = bytes.size();
    Used_ += n;
    if (n > 32) {
      __builtin_memcpy(to, from, n);
    } else if (n >= 16) {
      Move<16>(to, from, n);
    } else if (n >= 8) {
      Move<8>(to, from, n);
    } else if (n >= 4) {
      Move<4>(to, from, n);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  // n bytes, from `size` to twice that, as a first and a last piece of `size` that overlap.
  template <std::size_t size>
  static void Move(char* to, const char* from, std::size_t n) {
    char head[size], tail[size];
    __builtin_memcpy(head, from, size);
    __builtin_memcpy(tail, from + n - size, size);
    __builtin_memcpy(to, head, size);
    __builtin_memcpy(to + n - size, tail, size);
  }

  static constexpr std::size_t Capacity_ = 256 * 1024;
  int Fd_ = -1;
  TFileId Id_;
  bool Failed_ = false;
  int Error_ = 0;
  std::function<int()> Make_;  // set while the file is still to be made
  char* Buffer_ = nullptr;
  std::size_t Used_ = 0;
  // The buffer's size while the file is open, 0 otherwise (so every write takes the slow path).
  std::size_t Room_ = 0;
};

bool DeleteFile(const std::string& path);

// Opens `path` (absolute) to be read as a stream: a regular file or a pipe (a named one, or
// the /dev/fd name a shell's process substitution gives), never a device. The descriptor,
// or -1 (errno set; EINVAL for what is neither).
int OpenStream(const std::string& path);
// Reads what the open descriptor `fd` gives (a file, a pipe, a terminal) up to its end or
// `limit` bytes, into `text`; false (errno set) on a read error.
bool ReadStream(int fd, std::size_t limit, std::string& text);

// Writes the whole content of the file at `from` into the open descriptor `to`, from the
// start of both; false when `from` cannot be opened or a read or write failed.
bool CopyFileInto(const std::string& from, int to);
// The same from the open descriptor `from`, whose position is left alone.
bool CopyContentInto(int from, int to);

// Both paths name one place: one existing file (through any link), or, where neither
// exists yet, one name in one directory (the directories compared as files where they
// exist, else their paths without "." and "..").
bool SamePlace(const std::string& one, const std::string& other);

// Puts the file `from` in place as `to` unless that name is taken (by anything, even a
// link to nothing): a file that took it meanwhile is never replaced. True when `to`
// exists afterwards, whichever file it is. `from` may still exist afterwards (it was
// linked, not moved); the caller removes it.
bool LinkWithoutReplacing(const std::string& from, const std::string& to);

// The directory of the running executable, with a trailing "/".
std::string ExecutableDirectory();

}  // namespace qln
