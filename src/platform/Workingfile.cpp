#include "platform/Workingfile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/Copyrecords.h"
#include "platform/Fileattributes.h"
#include "platform/Filecalls.h"

namespace qln {

using namespace filecalls;

namespace {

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

}  // namespace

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

// ---- turns at a file ----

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

// ---- the working file ----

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
  if (!CopyFileAttributes(from, fd) || fchmod(fd, st.st_mode & 07777) != 0 || !Writer_->Close()) return false;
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

void TWorkingFile::Remove() {
  if (!Writer_) return;
  Writer_->Discard();
  Writer_ = nullptr;
  if (!Path_.empty()) Folder_ >= 0 ? ::unlinkat(Folder_, Working_.c_str(), 0) : ::unlink(Path_.c_str());
  Path_.clear();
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

}  // namespace qln
