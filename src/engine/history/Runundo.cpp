#include "engine/history/Runundo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "engine/history/Historyrecorder.h"
#include "platform/Contenthash.h"
#include "platform/Files.h"
#include "platform/Putback.h"
#include "platform/Workingfile.h"

namespace qln {

namespace {

// A descriptor closed on every way out.
struct TOpenFile {
  int Fd = -1;
  ~TOpenFile() {
    if (Fd >= 0) ::close(Fd);
  }
};

// The run `run` asks for (0: the newest `newest` says) and its files left to undo, the
// last recorded first: a file a run wrote twice comes back through its first content.
TOutcome<TRunToUndo> FindUndo(TRunHistory& history, std::int64_t run, TNewestRun newest) {
  using TFound = TOutcome<TRunToUndo>;
  const std::optional<THistoryRun> wanted =
      run == 0 ? history.NewestNotUndone(newest == TNewestRun::NotAnUndo) : history.FindRun(run);
  if (!wanted)
    return TFound::Failed(run == 0 ? "no run to undo in the history"
                                   : "no run " + std::to_string(run) + " in the history");
  if (wanted->Status == RunRunning)
    return TFound::Failed("run " + std::to_string(wanted->Number) + " is still going on");
  TRunToUndo found{.Run = *wanted, .Files = history.Files(wanted->Number)};
  std::erase_if(found.Files, [](const THistoryFile& file) { return file.Undone; });
  std::reverse(found.Files.begin(), found.Files.end());
  if (found.Files.empty())
    return TFound::Failed("run " + std::to_string(found.Run.Number) + " has no file left to undo");
  return found;
}

// The history the environment asks for, opened: nothing (with the reason) when it is off
// or cannot be used.
std::unique_ptr<THistoryRecorder> OpenHistory(std::string& problem) {
  TOutcome<std::unique_ptr<THistoryRecorder>> recorder = THistoryRecorder::FromEnvironment("");
  if (!recorder) {
    problem = recorder.Reason();
    return nullptr;
  }
  if (!*recorder) {
    problem = "the history is off (QLN_HISTORY=off)";
    return nullptr;
  }
  const TOutcome<TRunHistory*> history = (*recorder)->History();
  problem = history.Reason();
  return history ? std::move(*recorder) : nullptr;
}

// The content kept in the history for `file`, open, when it is still what was kept.
int OpenKept(const THistoryRecorder& recorder, const THistoryFile& file, struct stat& st) {
  const int fd = openat(recorder.DirectoryFd(), file.Kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == file.KeptSize &&
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == file.KeptTime)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Whether `current` (open, or not open for no file) still holds what the run wrote.
bool StillWritten(const THistoryFile& file, bool exists, TFileReader& current) {
  if (exists != file.WrittenExists) return false;
  if (!exists) return true;
  if (current.NameIsLink() || current.Size() != file.WrittenSize) return false;
  TContentHash hash;
  return HashFileContent(current.Descriptor(), hash) && hash.Hex() == file.WrittenHash;
}

// Copies the kept content into the file with several names `current`, as a run rewrites it.
// Failed half way (`pending`), the copy is left to be finished by the next run there.
bool CopyBack(int kept, const std::string& path, TFileReader& current, bool& pending) {
  TFileWriter writer;
  TWorkingFile working;
  // The writer makes its file at its first flush.
  if (!working.Create(path, current, writer) || !writer.Flush() || !CopyContentInto(kept, writer.Descriptor()))
    return false;
  if (working.Replace(current)) return true;
  pending = !working.Active();
  return false;
}

// Puts the kept content `kept` (open) back as the file `name` of the folder `folder` (open).
bool PutBack(const THistoryRecorder& recorder, const THistoryFile& file, int kept, int folder, const std::string& name,
             bool exists, TFileReader& current, bool& pending) {
  if (exists && current.Status().st_nlink > 1) return CopyBack(kept, file.Path, current, pending);
  const std::optional<TFileId> now = exists ? std::optional(current.Id()) : std::nullopt;
  std::string copy;
  // The kept inode itself goes back, with the mode, owner and group the run found, where it
  // can be linked beside the file (one file system): its name in the history goes only once
  // the file counts as undone, so the history never tells of a content it lacks.
  [[maybe_unused]] const int owned = fchown(kept, file.Owner, file.Group);
  const bool linked =
      fchmod(kept, file.Mode & 07777) == 0 && LinkBeside(recorder.DirectoryFd(), file.Kept, folder, name, copy);
  if (!linked && !CopyBeside(kept, folder, name, file.Mode, file.Owner, file.Group, copy)) return false;
  if (RenameInPlaceOf(folder, copy, folder, name, now)) return true;
  const int error = errno;
  unlinkat(folder, copy.c_str(), 0);
  errno = error;
  return false;
}

// The folder the entry `file` tells the run wrote the file in, open, where it is still there
// under the file's path (any folder there, for an entry that does not tell).
int OpenRunsFolder(const THistoryFile& file) {
  const bool recorded = file.FolderDevice != 0 || file.FolderInode != 0;
  return OpenFolderOf(file.Path, recorded ? std::optional(TFileId{file.FolderDevice, file.FolderInode}) : std::nullopt);
}

// Opens the file at `path` as it is now, once no run rewrites it any more (its turn
// taken): false (errno set) where nothing, or no regular file, has the name.
bool OpenInTurn(const std::string& path, TFileReader& current, std::string& problem) {
  TTurnWait wait;
  TReplacingDirectory directories;
  for (;;) {
    if (!current.OpenForRewriting(path)) return false;
    // A link is no file the run left (it is left as it is).
    if (current.NameIsLink()) return true;
    const TTurn turn = TakeTurn(current, path, directories, wait);
    if (turn == TTurn::Taken) return true;
    if (turn != TTurn::Replaced) {
      problem = "another run has been rewriting it for too long";
      errno = EBUSY;
      return false;
    }
  }
}

// Takes the file back, as the entry `file` of the run `run` tells; once it is, it counts as
// undone (while no other run may touch it yet) and its kept content goes from the history.
TUndoFile UndoFile(THistoryRecorder& recorder, TRunHistory& history, std::int64_t run, const THistoryFile& file) {
  TUndoFile result{file.Path, TUndoOutcome::Changed, ""};
  const auto failed = [&](std::string reason) {
    result.Outcome = TUndoOutcome::Failed;
    result.Reason = std::move(reason);
    return result;
  };
  const std::string refused = RefusedEntry(file);
  if (!refused.empty()) return failed(refused);
  TFileReader current;
  std::string busy;
  const bool exists = OpenInTurn(file.Path, current, busy);
  if (!exists && errno != ENOENT && errno != EINVAL) return failed(busy.empty() ? ErrorText(errno) : busy);
  if (!exists && errno == EINVAL) return result;  // something else than a file has the name now
  if (!StillWritten(file, exists, current)) return result;
  if (file.Existed && file.Kept.empty()) {
    result.Outcome = TUndoOutcome::NotKept;
    return result;
  }
  TOpenFile kept;
  struct stat keptStatus {};
  std::string restoredHash;
  if (file.Existed) {
    kept.Fd = OpenKept(recorder, file, keptStatus);
    TContentHash hash;
    if (kept.Fd < 0 || !HashFileContent(kept.Fd, hash)) return failed("its content kept in the history is gone");
    restoredHash = hash.Hex();
    // Linked back, the kept content has two names until it is counted as undone: a run
    // that opens it by the file's name meanwhile waits for its turn, and then finds it
    // with one.
    flock(kept.Fd, LOCK_EX | LOCK_NB);
  }
  TOpenFile folder{OpenRunsFolder(file)};
  if (folder.Fd < 0)
    return failed(errno == ESTALE ? "its folder is not the one run " + std::to_string(file.Run) + " wrote it in"
                                  : ErrorText(errno));
  // What the file holds now is kept first: the undo can be undone.
  if (const auto keeping = recorder.Keep(file.Path, current, file.Existed, file.KeptSize, restoredHash); !keeping)
    return failed(keeping.Reason());
  bool pending = false;
  const std::string name = file.Path.substr(file.Path.rfind('/') + 1);
  const bool done = file.Existed ? PutBack(recorder, file, kept.Fd, folder.Fd, name, exists, current, pending)
                                 : RemoveIfStill(folder.Fd, name, current.Id());
  if (!done) {
    const int error = errno;
    // What the file holds stays: nothing of it is kept, unless a copy into it is left.
    if (!pending) recorder.Withdraw();
    return failed(ErrorText(error));
  }
  result.Outcome = file.Existed ? TUndoOutcome::Restored : TUndoOutcome::Removed;
  history.MarkUndone(run, {file.Id}, recorder.Run());
  if (!file.Kept.empty()) unlinkat(recorder.DirectoryFd(), file.Kept.c_str(), 0);
  return result;
}

}  // namespace

bool TUndoReport::AllBack() const {
  return Problem.empty() && std::all_of(Files.begin(), Files.end(), [](const TUndoFile& file) {
           return file.Outcome == TUndoOutcome::Restored || file.Outcome == TUndoOutcome::Removed;
         });
}

TOutcome<TRunToUndo> RunToUndo(std::int64_t run, TNewestRun newest) {
  std::string problem;
  const std::unique_ptr<THistoryRecorder> recorder = OpenHistory(problem);
  if (!recorder) return TOutcome<TRunToUndo>::Failed(problem);
  try {
    return FindUndo(**recorder->History(), run, newest);
  } catch (const std::exception& error) {
    return TOutcome<TRunToUndo>::Failed(std::string("cannot read the history: ") + error.what());
  }
}

TUndoReport UndoRun(std::int64_t run, TNewestRun newest) {
  TUndoReport report;
  const std::unique_ptr<THistoryRecorder> recorder = OpenHistory(report.Problem);
  if (!recorder) return report;
  TRunHistory& history = **recorder->History();
  try {
    const TOutcome<TRunToUndo> found = FindUndo(history, run, newest);
    if (!found) {
      report.Problem = found.Reason();
      return report;
    }
    const std::int64_t number = found->Run.Number;
    report.Run = number;
    recorder->SetName("undo of run " + std::to_string(number));
    recorder->SetUndoes(number);
    for (const THistoryFile& file : found->Files) report.Files.push_back(UndoFile(*recorder, history, number, file));
    report.UndoRun = recorder->Run();
  } catch (const std::exception& error) {
    report.Problem = std::string("cannot use the history: ") + error.what();
  }
  const std::string ended = recorder->End(report.AllBack() ? RunWhole : RunFailed);
  if (report.Problem.empty()) report.Problem = ended;
  return report;
}

std::string RefusedEntry(const THistoryFile& file) {
  if (file.Kept.empty() || TRunHistory::IsKeptName(file.Kept, file.Run)) return "";
  return "its entry in the history is refused: \"" + file.Kept + "\" is no name of a content the history keeps";
}

std::string DescribeUndoFile(const TUndoFile& file, std::int64_t run) {
  switch (file.Outcome) {
    case TUndoOutcome::Restored:
      return "Restored " + file.Path;
    case TUndoOutcome::Removed:
      return "Removed " + file.Path + " (run " + std::to_string(run) + " created it)";
    case TUndoOutcome::Changed:
      return file.Path + ": changed since run " + std::to_string(run);
    case TUndoOutcome::NotKept:
      return file.Path + ": not undoable, its content was over the history's size limit";
    case TUndoOutcome::Failed:
      break;
  }
  return file.Path + ": cannot be put back: " + file.Reason;
}

}  // namespace qln
