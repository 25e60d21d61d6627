#pragma once
// File access for the engine. Only absolute paths open: a relative path fails where a
// path without a drive would fail on the original platform. Every failed read or write,
// including one on close, is reported; nothing is reported as success that was not done.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Gives the open file `to` the extended attributes of the open file `from` (ACLs among
// them) and only those; a right or support that is missing skips an attribute.
bool CopyFileAttributes(int from, int to);

// The name pattern of a working file for the file `path`: "." + name + "~" + six random
// characters ("XXXXXX" here), the name cut (at a character's start) where the whole would
// pass `limit` bytes.
std::string WorkingTemplate(const std::string& path, std::size_t limit);

// ---- copies into a file's own inode ----
//
// A file with several names (hard links) can only be rewritten in place, so that every
// name sees the new content, and a copy that is killed half way leaves the file half new
// and half old. So the copy is made recoverable: the new content lies complete in a
// working file beside the file, and before the first byte is overwritten a copy record
// beside both says "copy this into that": the working file's and the file's names in
// that directory, each with its device and inode number (and the working file's size).
// A record is a hidden file (".qln~", the inode number of the file copied into in
// hexadecimal, then ".copy"), which no directory row takes as a source and no working file
// is ever named: a run that takes a file finds the record that concerns it by its name, with
// one look-up and without reading the folder. When the copy is done, the working file goes,
// then the record. Until then FinishCopyInto (for one file) and FinishCopies (for a whole
// folder) finish it.

// How a copy into a file ended.
enum class TCopyOutcome {
  Done,     // copied; the working file and the record are gone
  Failed,   // nothing of the file was overwritten; the working file stays (the caller's)
  Pending,  // failed half way: the record and the working file stay for FinishCopies
};

// Copies the whole content of the working file `from` (open, `fromName` in the open folder
// `folder`) into the file `intoName` there, which must still be the file `into` (a link is
// not followed). The caller keeps other runs off the file meanwhile (an exclusive flock).
TCopyOutcome CopyIntoFile(int folder, int from, const std::string& fromName, const std::string& intoName,
                          const TFileId& into);

// What became of a copy a record told of.
struct TFinishedCopy {
  std::string Into;    // the file copied into
  TFileId Id;          // that file, as the record names it
  bool Done = false;   // finished now, or found finished
  std::string Reason;  // why it could not be finished
};

// Finishes the copies that the records of the running user in `directory` tell of,
// each only once its working file and the file copied into are still the files named
// (same device and inode, the working file the user's and of the size recorded), and
// removes both. A record of another user, or a link, is never acted on. A copy that its
// run is still making is waited for; a record that cannot be read (its run was killed as
// it wrote it, before the copy began) is removed. False (errno set) when the directory
// cannot be read.
bool FinishCopies(const std::string& directory, std::vector<TFinishedCopy>& copies);

// Finishes the copy into the file `into`, at `path`, that a record of the running user in
// its folder (open as `folder`, or -1 to reach it by the path) tells of, as FinishCopies
// does, and says what became of it in `copy`. False when there is no such record (or none
// that tells of a copy still to make): that costs one look-up.
bool FinishCopyInto(const std::string& path, int folder, const TFileId& into, TFinishedCopy& copy);

// A sentence that says what became of the copy, naming the file (and the reason).
std::string DescribeCopy(const TFinishedCopy& copy);

// The directory where same-file mode last replaced a file, kept open while the files come
// from it one after another, so that each replacement there does without an opening and
// a closing of its own.
class TReplacingDirectory {
 public:
  TReplacingDirectory() = default;
  TReplacingDirectory(const TReplacingDirectory&) = delete;
  TReplacingDirectory& operator=(const TReplacingDirectory&) = delete;
  ~TReplacingDirectory() { Close(); }

  // The directory `directory` (ending in "/"), open; -1 when it cannot be opened.
  int Open(const std::string& directory);
  bool IsOpen() const { return Fd_ >= 0; }
  void Close();

 private:
  std::string Path_;
  int Fd_ = -1;
};

// ---- turns at a file ----
//
// Runs that rewrite one file take turns at it, from the first byte read to its
// replacement: each holds the file (an exclusive flock of the description it read it
// through) meanwhile, and every replacement of a name qln makes is made while the file
// the name leads to is held so. A run that finds a file held waits until the other run
// has replaced it, then reads the new content (its name opened again); so no run works on
// a content another is about to replace, and none fails for it. Where the file system has
// no such locks, the check at the replacement alone stands.

// How a wait for a file's turn ended.
enum class TTurn : unsigned char {
  Taken,     // the file is this run's until its description is closed
  Replaced,  // another run replaced it meanwhile: its name is to be opened again
  Stopped,   // the run was asked to stop while it waited
  TimedOut,  // another run held it longer than the wait allows
};

// How long a run waits for its turns at one file, and how it notices a stop.
struct TTurnWait {
  std::chrono::milliseconds Limit{std::chrono::minutes(2)};
  std::function<bool()> Stop;  // true: the run stops waiting
  // How long the waits for the file took, added up, and how often it was found replaced.
  std::chrono::steady_clock::duration Waited{};
  int Replaced = 0;
};

// Waits for the turn at the open file `file`, whose name finally is `finalPath` (no link)
// in a directory `directories` opens: Taken once it holds the file and the name still
// leads to it (the file's status then taken afresh), Replaced where another run replaced
// it meanwhile.
// `folder`, when given, is the folder of the file's name held open: the name is looked at
// there, whatever its path leads to now.
TTurn TakeTurn(TFileReader& file, const std::string& finalPath, TReplacingDirectory& directories, TTurnWait& wait,
               int folder = -1);

// The file a run writes, and its way into the place of the file it replaces: the source
// in same-file mode, the target in target mode. It is a new file of its own beside the
// file the name finally leads to, under a hidden name (".name~" and random characters),
// so that no name someone else made is ever written through, an editor's "name~" stays,
// and a directory row never takes it as a source. Only its owner may read it while it is
// written. On every way out without Replace succeeding it is removed, and the file it
// was to replace stays as it was (or stays missing).
class TWorkingFile {
 public:
  // `directory`, when given, keeps the directory of the replacement open for the next one;
  // `wait`, when given, says how the run waits for its turn at the file.
  explicit TWorkingFile(TReplacingDirectory* directory = nullptr, TTurnWait* wait = nullptr)
      : Directory_(directory), Wait_(wait) {}
  TWorkingFile(const TWorkingFile&) = delete;
  TWorkingFile& operator=(const TWorkingFile&) = delete;
  ~TWorkingFile() { Remove(); }

  // Opens `writer` on a new working file for the source `sourcePath`, open as `source`
  // by OpenForRewriting. The source is taken once other runs have finished with it
  // (TakeTurn; where another replaced it meanwhile, Turn() says so and the caller opens it
  // again), a file with several names once a copy into it that a killed run left is
  // finished (the source then knows its new status). False (nothing made) when the source
  // may not be rewritten, its turn did not come, or such a copy cannot be finished. The
  // working file itself is made only when the writer first writes out (CreateLater): a
  // result that the caller drops before then, such as one that is the source's own
  // content, leaves its directory untouched. Where it cannot be made the writer fails.
  // A `source` that is not open stands for a file that does not exist yet (a new target):
  // the working file goes beside the name, or, where OpenForRewriting found the name a
  // link that leads to nothing yet, where the link finally leads.
  bool Create(const std::string& sourcePath, TFileReader& source, TFileWriter& writer);
  // After the last line: the content written becomes the source's, and the writer is
  // closed. A plain file with one name is replaced in one step (renamed over) once the
  // working file took its permission bits, owner and group where allowed, and extended
  // attributes (ACLs among them); a symbolic link stays and the file it leads to is
  // replaced in its own directory. A file with several hard links gets the content
  // copied into itself, so every name sees it (CopyIntoFile: failed half way, the copy is
  // left for FinishCopies). False, with the source as it was, when
  // the source is not writable, its name no longer leads to the file that was read, or
  // any step fails. What the source was (links, mode, owner) is taken from its opening.
  // `source` may be closed afterwards.
  // A new file gets the mode a file created now would get (0666 less the umask) and takes
  // its name only while nothing has it.
  bool Replace(TFileReader& source);
  // Removes the working file unless it took the source's place; what the writer still
  // holds is not written.
  void Remove();
  // The working file's path while there is one (once the writer made it).
  const std::string& Path() const { return Path_; }
  // Create succeeded, and the result has neither taken the file's place nor been removed.
  bool Active() const { return Writer_ != nullptr; }
  // After Create: the file it replaces, where the name given finally leads.
  const std::string& FinalPath() const { return Final_; }
  // After Create: how the wait for the source's turn ended (Taken for a new file).
  TTurn Turn() const { return Turn_; }
  // After Replace: the file that has the content now (the working file renamed, or the file
  // copied into).
  TFileId Placed() const { return Placed_; }

  // Runs before the replacement's second try, in the directory opened afresh: a test's
  // way to change the directory in between.
  std::function<void()> BeforeSecondTry;

 private:
  // A file with several names is rewritten in place: a copy into it that a killed run
  // left in its directory is finished first. False when such a copy cannot be finished.
  bool FinishCopyLeft(TFileReader& source);
  // Makes the working file beside Final_ (for the writer's CreateLater): its descriptor, or -1.
  int Make();
  // The copy into a file with several names (CopyIntoFile): failed half way, the working
  // file stays for the copy to be finished later.
  bool CopyBack(const TFileReader& source);
  // Renames the working file to Final_, in its folder held open, or in its directory kept
  // open or opened afresh: over the file `source` read, or where there is none (a new
  // file), to a name nothing has.
  bool PutInPlace(TFileReader* source);
  // The rename, in the directory `directories` opens for Final_.
  bool ReplaceIn(TReplacingDirectory& directories, TFileReader* source, const TFileId& read);
  // The rename of the working file (Working_ in the folder `at`; AT_FDCWD: Path_) to `name`.
  bool Rename(int at, const std::string& name, TFileReader* source, const TFileId& read);

  TReplacingDirectory* Directory_ = nullptr;
  TTurnWait* Wait_ = nullptr;
  TTurn Turn_ = TTurn::Taken;
  TFileWriter* Writer_ = nullptr;
  std::string Final_;  // the file the source's name finally leads to
  bool New_ = false;   // Final_ did not exist
  std::string Path_;
  // Where the source was opened in a folder held open (and is no link): that folder and the
  // source's name there, where the working file is made and renamed, whatever the folder's
  // path leads to meanwhile. -1 otherwise.
  int Folder_ = -1;
  std::string Name_;
  std::string Working_;  // the working file's name in its folder
  TFileId Placed_;
};

// The regular files directly inside `directory` whose names match `filter` with the
// shell's wildcards, hidden files left out, in byte order of name; symbolic links to
// regular files among them (which are followed as OpenEntry says).
std::vector<std::string> FindFiles(const std::string& directory, const std::string& filter);

// A folder's entries as a directory row takes them, each kind in byte order of name: the
// regular files whose names match the filter (as FindFiles), and, where asked for, the
// folders, hidden ones left out; symbolic links to either among them.
struct TFolderListing {
  std::vector<std::string> Files;
  std::vector<std::string> Folders;
};

// Lists the open folder `folder` into `listing`; false (errno set) when it cannot be read.
bool ListFolder(DIR* folder, const std::string& filter, bool withFolders, TFolderListing& listing);

// Makes the folders of `below` (a relative path ending in "/") that are missing under the
// folder `base` (with its "/"), which must exist: each with the mode a folder made now gets
// (0777 less the umask). True when they are all there afterwards (errno set otherwise).
bool MakeFoldersBelow(const std::string& base, const std::string& below);

// Whether FindFiles takes a regular file called `name` (without a directory) by `filter`.
bool FindFilesTakes(const std::string& name, const std::string& filter);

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
