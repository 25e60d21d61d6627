/*
 * Saves the old content of files about to be replaced and records each in the run history. For one
 * file, TeeFor may offer a writer that copies the content while it is read; Keep then takes that
 * copy, links the file or copies it, and adds the entry. Withdraw undoes the last Keep, Abandon
 * drops a copy not taken, and End closes the run. The history and the run are opened on first
 * need, and `Run_` is 0 while no run is open. `Bytes_` adds up the kept sizes against the limit.
 */
#include "engine/history/Historyrecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/Fileattributes.h"
#include "platform/Settingsfile.h"

namespace qln {

namespace {

std::int64_t Nanoseconds(const timespec& time) {
  // Widened before the multiplication, so the product is 64-bit: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

// The start time is taken here, so a run recorded later still carries the time its recorder was
// made.
THistoryRecorder::THistoryRecorder(std::string directory, std::string name, std::int64_t limit, std::int64_t undoes)
    : Directory_(std::move(directory)),
      Name_(std::move(name)),
      Limit_(limit),
      Undoes_(undoes),
      Started_(static_cast<std::int64_t>(std::time(nullptr))) {}

// A run still open here was not closed by End, so it is recorded as failed. The directory is
// closed last because Abandon removes files through its descriptor.
THistoryRecorder::~THistoryRecorder() {
  Abandon();
  if (Run_ != 0) End(RunFailed);
  if (DirectoryFd_ >= 0) ::close(DirectoryFd_);
}

TOutcome<std::unique_ptr<THistoryRecorder>> THistoryRecorder::FromEnvironment(const std::string& name,
                                                                              std::int64_t undoes) {
  const char* off = std::getenv("QLN_HISTORY");
  if (off && std::string_view(off) == "off") return std::unique_ptr<THistoryRecorder>();
  std::int64_t limit = HistorySizeLimit;
  // An empty QLN_HISTORY_LIMIT counts as unset and leaves the default.
  if (const char* text = std::getenv("QLN_HISTORY_LIMIT"); text && *text) {
    const std::optional<std::int64_t> parsed = ParseHistoryLimit(text);
    if (!parsed)
      return TOutcome<std::unique_ptr<THistoryRecorder>>::Failed(
          std::string("QLN_HISTORY_LIMIT is no size (such as 500M or 10G): ") + text);
    limit = *parsed;
  }
  return std::make_unique<THistoryRecorder>(HistoryDirectoryPath(), name, limit, undoes);
}

TOutcome<> THistoryRecorder::OpenDirectory() {
  if (DirectoryFd_ >= 0) return {};
  if (std::string problem; !PrepareHistoryDirectory(Directory_, problem)) return TOutcome<>::Failed(problem);
  DirectoryFd_ = ::open(Directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (DirectoryFd_ >= 0 && fstat(DirectoryFd_, &st) == 0) {
    Device_ = st.st_dev;
    return {};
  }
  // Saved before the close, which may overwrite errno.
  const int error = errno;
  if (DirectoryFd_ >= 0) ::close(DirectoryFd_);
  DirectoryFd_ = -1;
  return TOutcome<>::Failed("cannot open the history directory " + Directory_ + ": " + ErrorText(error));
}

TOutcome<TRunHistory*> THistoryRecorder::History() {
  if (History_) return History_.get();
  if (const TOutcome<> opened = OpenDirectory(); !opened) return TOutcome<TRunHistory*>::Failed(opened.Reason());
  auto history = std::make_unique<TRunHistory>(Directory_);
  try {
    history->Open();
    history->RepairKilled(static_cast<std::int64_t>(std::time(nullptr)));
  } catch (const std::exception& error) {
    return TOutcome<TRunHistory*>::Failed("cannot open the history " + Directory_ + ": " + error.what());
  }
  // Stored only after opening and repair both succeeded; after a failure the next call starts
  // anew.
  History_ = std::move(history);
  return History_.get();
}

TOutcome<> THistoryRecorder::StartRun() {
  // Further files join the run already open. If BeginRun throws, `Run_` stays 0 and the next call
  // tries again.
  if (Run_ != 0) return {};
  const TOutcome<TRunHistory*> history = History();
  if (!history) return TOutcome<>::Failed(history.Reason());
  try {
    Run_ = (*history)->BeginRun(Name_, Started_, Undoes_);
  } catch (const std::exception& error) {
    return TOutcome<>::Failed("cannot record the run in the history " + Directory_ + ": " + error.what());
  }
  return {};
}

// Needs a started run, whose number goes into the name. The sequence is not turned back when a
// copy is dropped, so names within a run do not repeat.
std::string THistoryRecorder::NextKeptName() { return TRunHistory::KeptName(Run_, ++Sequence_); }

TContentHash& THistoryRecorder::StartWritten() {
  // One hash serves file after file, so what Written gives holds only until the next call.
  Written_.Reset();
  return Written_;
}

// A null result is no error: Keep handles the file without a tee and reports a failure to open the
// history or start the run itself.
TFileWriter* THistoryRecorder::TeeFor(const TFileReader& replaced) {
  Abandon();
  // A file linked at its replacement needs no copy: its run begins only if it changes.
  if (!replaced.IsOpen() || !OpenDirectory()) return nullptr;
  const struct stat& st = replaced.Status();
  // StartRun stands last so that a file to be linked or over the limit opens no run yet. With a
  // limit of 500 and 450 bytes kept, a file of 50 still fits and one of 51 does not.
  if ((st.st_dev == Device_ && st.st_nlink <= 1) || Bytes_ + st.st_size > Limit_ || !StartRun()) return nullptr;
  // Set before the file is created, because Abandon does nothing while the name is empty and could
  // not clean up a failed attempt.
  TeeName_ = NextKeptName();
  if (!Tee_.Create(Directory_ + TeeName_) || fchmod(Tee_.Descriptor(), 0600) != 0) {
    Abandon();
    return nullptr;
  }
  return &Tee_;
}

void THistoryRecorder::Abandon() {
  if (TeeName_.empty()) return;
  Tee_.Discard();
  unlinkat(DirectoryFd_, TeeName_.c_str(), 0);
  TeeName_.clear();
}

bool THistoryRecorder::LinkKept(int fd, const std::string& name) {
  // The open file itself, not whatever its name leads to by now.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // With AT_SYMLINK_FOLLOW the link is made to the open file; without it, to the symbolic link
  // under /proc. A failure, such as another file system, makes Keep copy instead.
  return linkat(AT_FDCWD, self.c_str(), DirectoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The order matters: buffered content goes out first, mode 0600 is set after the attributes so
// that they cannot widen it, and fsync comes before Keep adds the entry that relies on this
// content.
bool THistoryRecorder::SealCopy(int from, TFileWriter& writer) {
  // The attributes go with the content (an ACL among them); the mode that comes back on
  // undo restores what an ACL's mask was.
  return writer.Flush() && CopyFileAttributes(from, writer.Descriptor()) && fchmod(writer.Descriptor(), 0600) == 0 &&
         fsync(writer.Descriptor()) == 0 && writer.Close();
}

bool THistoryRecorder::CopyKept(int fd, const std::string& name) {
  TFileWriter copy;
  if (!copy.Create(Directory_ + name) || !CopyContentInto(fd, copy.Descriptor()) || !SealCopy(fd, copy)) {
    // Whichever step failed, no partial copy stays under the kept name.
    copy.Discard();
    unlinkat(DirectoryFd_, name.c_str(), 0);
    return false;
  }
  return true;
}

TOutcome<THistoryRecorder::TKept> THistoryRecorder::Keep(const std::string& path, const TFileReader& replaced,
                                                         bool writtenExists, std::int64_t writtenSize,
                                                         const std::string& writtenHash) {
  using TKeeping = TOutcome<TKept>;
  TKept kept = TKept::Content;
  // Until this call has recorded its file, Withdraw must not take back the entry of the file
  // before.
  LastId_ = 0;
  if (const TOutcome<> started = StartRun(); !started) {
    Abandon();
    return TKeeping::Failed(started.Reason());
  }
  THistoryFile file;
  file.Run = Run_;
  file.Path = path;
  file.WrittenExists = writtenExists;
  file.WrittenSize = writtenSize;
  file.WrittenHash = writtenHash;
  // The undo puts the file back only into this folder, not into one put in its place.
  struct stat folder;
  // The folder is the path up to and including its last "/": "/a/b.txt" gives "/a/". A path
  // without "/" gives an empty name, which stat refuses.
  if (stat(path.substr(0, path.rfind('/') + 1).c_str(), &folder) != 0) {
    // The message is built before Abandon, whose calls may change errno.
    TKeeping failed = TKeeping::Failed("cannot find its folder: " + ErrorText(errno));
    Abandon();
    return failed;
  }
  file.FolderDevice = folder.st_dev;
  file.FolderInode = folder.st_ino;
  file.Existed = replaced.IsOpen();
  if (file.Existed) {
    const struct stat& st = replaced.Status();
    file.Mode = st.st_mode;
    file.Owner = st.st_uid;
    file.Group = st.st_gid;
    const int fd = replaced.Descriptor();
    if (!TeeName_.empty()) {
      if (!SealCopy(fd, Tee_)) {
        TKeeping failed = TKeeping::Failed(std::string("cannot copy it into the history: ") + ErrorText(errno));
        Abandon();
        return failed;
      }
      // The copy now belongs to the entry; with `TeeName_` cleared, a later Abandon cannot delete
      // it.
      file.Kept = std::move(TeeName_);
      TeeName_.clear();
    } else if (Bytes_ + st.st_size > Limit_) {
      // The entry is still added, with the old mode and owner but no kept name.
      kept = TKept::NotKept;
    } else {
      file.Kept = NextKeptName();
      // Linking needs the same file system and a single name; when it is ruled out or fails, the
      // content is copied.
      if (!(st.st_dev == Device_ && st.st_nlink <= 1 && LinkKept(fd, file.Kept)) && !CopyKept(fd, file.Kept))
        return TKeeping::Failed(std::string("cannot keep it in the history: ") + ErrorText(errno));
    }
    struct stat keptStatus;
    if (!file.Kept.empty()) {
      if (fstatat(DirectoryFd_, file.Kept.c_str(), &keptStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return TKeeping::Failed(std::string("cannot keep it in the history: ") + ErrorText(errno));
      // Size and time come from the kept file itself, by its name in the history directory, not
      // from the file being replaced.
      file.KeptSize = keptStatus.st_size;
      file.KeptTime = Nanoseconds(keptStatus.st_mtim);
      // A linked content counts toward the limit just as a copy does.
      Bytes_ += keptStatus.st_size;
    }
  }
  try {
    // `History_` is set here, since a started run implies that History succeeded.
    LastId_ = History_->AddFile(file);
  } catch (const std::exception& error) {
    // The content it would have told of goes again.
    if (!file.Kept.empty()) unlinkat(DirectoryFd_, file.Kept.c_str(), 0);
    return TKeeping::Failed(std::string("cannot record it in the history: ") + error.what());
  }
  LastKept_ = std::move(file.Kept);
  LastSize_ = file.KeptSize;
  ++Recorded_;
  return kept;
}

void THistoryRecorder::Withdraw() {
  if (LastId_ == 0) return;
  // Cleared at once, so a second call does nothing.
  const std::int64_t id = std::exchange(LastId_, 0);
  // The entry first: killed in between, a kept content no entry tells of goes with the
  // repair of the run.
  try {
    History_->RemoveFile(id);
  } catch (const std::exception&) {
    return;  // the entry stays, and so does what it tells of
  }
  if (!LastKept_.empty()) unlinkat(DirectoryFd_, LastKept_.c_str(), 0);
  // The freed bytes are available again to later files of this run.
  Bytes_ -= LastSize_;
  --Recorded_;
}

std::string THistoryRecorder::End(const std::string& status) {
  Abandon();
  if (Run_ == 0) return "";
  const std::int64_t run = Run_;
  // Cleared before the history is touched, so that after a failure here the destructor does not
  // end the run a second time.
  Run_ = 0;
  try {
    // A run can be open with nothing recorded, when a tee was abandoned or each entry was
    // withdrawn.
    if (Recorded_ == 0)
      History_->ForgetRun(run);
    else
      History_->EndRun(run, status, static_cast<std::int64_t>(std::time(nullptr)));
    History_->Prune(HistoryRunLimit, Limit_);
  } catch (const std::exception& error) {
    return "The history " + Directory_ + " could not be brought up to date: " + error.what();
  }
  return "";
}

}  // namespace qln
