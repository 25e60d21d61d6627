#include "engine/pass/Profileprocunit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/history/Historyrecorder.h"
#include "platform/Codepage.h"
#include "platform/Copyrecords.h"

// A file's job: its source opened and its target made (a working file that takes the
// place of the file it replaces), the history told, the file's log lines, and, in a
// preview, the checks a run would make instead of the writing. The lines themselves go
// through Profileprocunit_cutter.cpp.

namespace qln {

namespace {

constexpr const char* SourceMissingText = "Error: Source file no exists.";
constexpr const char* SourceErrorText = "Error: Opening source file error.";
constexpr const char* TargetErrorText = "Error: Opening target file error.";
constexpr const char* CopyBackErrorText = "Error: Copying to target file error.";
constexpr const char* HistoryErrorText = "Error: The history cannot keep the file as it was, so it stays so: ";
constexpr const char* NotUndoableText = "Not undoable (over the history's size limit): ";
constexpr const char* NotTextText = "Skipped (not text): ";
constexpr const char* FileSizeLimitText = "The file size limit (ulimit -f) is reached.";
constexpr const char* TurnTimedOutText = "Error: Another run has been rewriting the file for too long, so it stays so.";

// The system's reason for a failure with the errno `error`, as a message says it; none for 0.
std::string ReasonOf(int error) { return error == 0 ? "" : ErrorText(error); }

// Where a target cannot be made (the working file is made at its first write), ENOENT
// means a folder on its way is missing.
std::string TargetReason(int error) { return error == ENOENT ? "the folder does not exist" : ReasonOf(error); }

}  // namespace

void TProfileProc::WriteLogLine(const std::string& text) {
  WriteHeldLine();
  if (Log_) Log_->WriteLogLine(text);
}

void TProfileProc::WriteHeldLine() {
  if (HeldLine_.empty()) return;
  if (Log_) Log_->WriteLogLine(HeldLine_);
  HeldLine_.clear();
  if (TRunReport* report = Report()) report->FileStarted(FileSource_, FileTarget_);
}

// Cold: rare, and its text then costs the loops over lines nothing of what the compiler
// would inline into them.
[[gnu::cold]] void TProfileProc::LeaveOut(const std::string& path) { SkipFile(path, NotTextText + path); }

void TProfileProc::SkipFile(const std::string& path, const std::string& line) {
  HeldLine_.clear();
  WriteLogLine(line);
  if (TRunReport* report = Report()) report->FileSkipped(path, line);
}

bool TProfileProc::StopNoticed() { return Log_ && Log_->StopNoticed(); }

void TProfileProc::LogFailure(const std::string& text, const std::string& path, const std::string& reason) {
  WriteHeldLine();
  if (Log_) Log_->WriteFailure(text, path, reason);
}

void TProfileProc::Failed(const std::string& text, bool target, int error) {
  LogFailure(text, target ? FileTarget_ : std::string(), target ? TargetReason(error) : ReasonOf(error));
}

void TProfileProc::ReadFailed(int error) { Failed(SourceErrorText, false, error); }

void TProfileProc::SourceRefused(bool isLog) {
  LogFailure(SourceErrorText, FileSource_,
             isLog ? "it is the run log" : "a copy into it that a killed run left cannot be finished");
}

void TProfileProc::TargetFailed(int error, const TFileReader& source, const TFileReader& oldTarget,
                                const std::optional<TFileId>& logId) {
  const bool refused = oldTarget.IsOpen() && (oldTarget.Id() == source.Id() || oldTarget.Id() == logId);
  LogFailure(TargetErrorText, FileTarget_,
             !refused                        ? TargetReason(error)
             : oldTarget.Id() == source.Id() ? "it is the source file"
                                             : "it is the run log");
}

void TProfileProc::ReportFileEnded(bool done) {
  // A preview tells of the file as it shows it: where it would change what the run writes.
  if (TRunReport* report = Report())
    report->FileEnded(Counted_ ? &*Counted_ : nullptr, done,
                      done && (Preview_ ? Preview_->WouldChangeFile() : WrittenDiffers()));
}

bool TProfileProc::ProcessFile(const std::string& sourcePath, const std::string& targetPath, bool sameFile, bool addPre,
                               const std::string& preName, bool addPost, const std::string& postName, int coding,
                               const TFolderEntry* listed) {
  if (StopNoticed()) return false;
  const std::string target = sameFile ? std::string() : TargetFileName(targetPath, addPre, preName, addPost, postName);
  // A listed file's line waits for the look at its head, which may leave the file out; every
  // file's, for the look at whether it is to be taken at all.
  HeldLine_ = "SOURCE: " + sourcePath + "\r\nTARGET: " + (sameFile ? std::string("<same as source>") : target);
  Ahead_ = {};
  FileSource_ = sourcePath;
  FileTarget_ = sameFile ? sourcePath : target;
  Counted_.reset();
  TFileReader source;
  const bool opened = OpenSource(source, sourcePath, sameFile, listed);
  const int openError = errno;
  if (!opened && source.LinkRefused()) {
    LogLinkSkipped(sourcePath);
    return true;
  }
  // A file is rewritten once, whatever names lead to it; read, each name writes its target.
  if (opened && sameFile && TakenAlready(source, sourcePath, listed)) return true;
  if (!listed) WriteHeldLine();
  if (!opened) {
    LogOpenFailure(openError);
    return false;
  }
  if (Preview_) return PreviewFile(source, sourcePath, sameFile ? sourcePath : target, sameFile, coding, listed);
  // The run log, read as a source or written as a target, would mix with its lines.
  const std::optional<TFileId> logId = Log_ ? Log_->FileId() : std::nullopt;
  TFileReader oldTarget;
  // A long wait keeps the progress a terminal shows going.
  TTurnWait wait{.Stop = [this] {
    if (TRunReport* report = Report()) report->Waiting();
    return StopNoticed();
  }};
  TWorkingFile working(&Directory_, &wait);
  // The file the run replaces is opened again where another run replaced it while this one
  // waited for its turn.
  for (TTurn turn = TTurn::Replaced; turn == TTurn::Replaced;) {
    if (!source.IsOpen() && !OpenSource(source, sourcePath, sameFile, listed)) {
      LogOpenFailure(errno);
      return false;
    }
    if (source.Id() == logId || !FinishCopyInto(sourcePath, source.Folder(), source)) {
      SourceRefused(source.Id() == logId);
      return false;
    }
    // In target mode the head is looked at before the target is opened (a device takes what
    // it is given); in same-file mode once the file's turn has come, so that what is read of
    // it is what the run replaces.
    if (listed && !sameFile) {
      if (const std::optional<bool> result = LeftOut(source, sourcePath, sameFile, coding)) return *result;
    }
    // A target that is the source itself (by any name) is refused before anything of it is lost.
    const TFileId refused[] = {source.Id(), logId.value_or(source.Id())};
    if (sameFile ? working.Create(sourcePath, source, Target_) : StartTarget(target, refused, oldTarget, working))
      break;
    const int error = errno;
    turn = working.Turn();
    if (turn == TTurn::Stopped) return false;
    if (turn != TTurn::Replaced) {
      LogWait(wait);
      if (turn == TTurn::TimedOut)
        WriteLogLine(TurnTimedOutText);
      else
        TargetFailed(error, source, oldTarget, logId);
      return false;
    }
    source.Close();
  }
  LogWait(wait);
  if (listed && sameFile) {
    if (const std::optional<bool> result = LeftOut(source, sourcePath, sameFile, coding)) return *result;
  }
  if (sameFile) NoteTaken(source, sourcePath, listed);
  const bool plain = Plain(source, listed);
  const std::optional<TFileId> replaced = sameFile             ? std::optional(source.Id())
                                          : oldTarget.IsOpen() ? std::optional(oldTarget.Id())
                                                               : std::nullopt;
  // What the file held goes to the history as the pass reads it, where it is copied; what
  // the run writes is hashed as it goes out.
  THistoryRecorder* const history = working.Active() ? History_ : nullptr;
  if (history && sameFile) source.Tee = history->TeeFor(source);
  // What was read of the head before has to be in the copy too.
  if (source.Tee && !Ahead_.empty()) source.Tee->Write(Ahead_);
  bool done = false;
  try {
    StartFile(coding, history);
    done = PassLines(&source) &&
           FinishFile(sameFile ? source : oldTarget, working.Active() ? &working : nullptr, sameFile);
    if (done && replaced) NoteReplacement(*replaced, working, sourcePath, sameFile, plain);
  } catch (...) {
    LogFailure(TargetErrorText, FileTarget_, CaughtErrorReason());
  }
  // A working file that did not take its file's place goes before anything more is
  // written to it.
  working.Remove();
  source.Tee = nullptr;
  if (history) history->Abandon();
  Target_.Close();
  Target_.Hash = nullptr;
  Writer_.reset();
  return done;
}

void TProfileProc::LogOpenFailure(int error) {
  // A listed file may have gone since the search, or be something else by now.
  const bool missing = error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL || error == ELOOP;
  LogFailure(missing ? SourceMissingText : SourceErrorText, FileSource_,
             error == ENOENT   ? ""
             : error == EINVAL ? "not a regular file"
                               : ReasonOf(error));
}

bool TProfileProc::PreviewFile(TFileReader& source, const std::string& sourcePath, const std::string& target,
                               bool sameFile, int coding, const TFolderEntry* listed) {
  if (listed) {
    if (const std::optional<bool> result = LeftOut(source, sourcePath, sameFile, coding)) return *result;
  }
  if (sameFile) NoteTaken(source, sourcePath, listed);
  // Same-file mode makes a working file only for a file that changes (checked at the end).
  bool created = false;
  TFileReader existing;
  if (!sameFile && !TargetWritable(target, sameFile, source, created, &existing)) {
    WriteLogLine(TargetErrorText);
    return false;
  }
  using TTarget = TDiffSink::TTarget;
  const TTarget written = sameFile ? TTarget::Source : created ? TTarget::New : TTarget::Existing;
  Preview_->StartFile(sourcePath, target, coding, written, &existing);
  bool done = false;
  try {
    for (;;) {
      StartFile(coding);
      if (!PassLines(&source)) break;
      Preview_->FinishFile(ActionProc_.ModifiedCount);
      done = !Preview_->SecondPass();
      if (done) break;
      // Its diff is too large to hold: passed again, it goes out as it is made.
      if (!source.Rewind()) {
        WriteLogLine(SourceErrorText);
        break;
      }
      Preview_->StartFile(sourcePath, target, coding, written, nullptr, true);
    }
  } catch (...) {
    WriteLogLine(TargetErrorText);
    done = false;
  }
  Writer_.reset();
  if (!done) return false;
  if (sameFile && WrittenDiffers() && !TargetWritable(target, sameFile, source, created)) {
    WriteLogLine(TargetErrorText);
    return false;
  }
  LogCounts();
  // Same-file mode puts the content back only into a file the user may write, and only
  // where it changed.
  if (sameFile && WrittenDiffers() &&
      (source.Writable() == TWritable::No || (source.Status().st_mode & S_IWUSR) == 0)) {
    WriteLogLine(CopyBackErrorText);
    return false;
  }
  return true;
}

bool TProfileProc::TargetWritable(const std::string& target, bool sameFile, TFileReader& source, bool& created,
                                  TFileReader* existing) const {
  // The working file is made in the directory of the file the name finally leads to; a
  // run of a row that takes subfolders first makes the folders missing below its target
  // location, in the nearest one that is there.
  const auto directoryWritable = [this](const std::string& path) {
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), free);
    const std::string final = resolved ? std::string(resolved.get()) : path;
    std::string directory = final.substr(0, final.rfind('/') + 1);
    while (!FoldersMadeBelow_.empty() && directory.size() > FoldersMadeBelow_.size() &&
           directory.starts_with(FoldersMadeBelow_) && access(directory.c_str(), F_OK) != 0)
      directory.erase(directory.rfind('/', directory.size() - 2) + 1);
    return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  };
  if (sameFile) return directoryWritable(target);
  TFileReader unread;
  TFileReader& oldTarget = existing ? *existing : unread;
  if (oldTarget.OpenForRewriting(target))
    return oldTarget.Id() != source.Id() && oldTarget.Writable() != TWritable::No &&
           (oldTarget.Status().st_mode & S_IWUSR) != 0 && directoryWritable(target);
  created = errno == ENOENT;
  if (created) return directoryWritable(target);
  // A device or a pipe would take the lines as they come.
  return errno == EINVAL;
}

bool TProfileProc::StartTarget(const std::string& target, std::span<const TFileId> refused, TFileReader& oldTarget,
                               TWorkingFile& working) {
  if (StandardStreams && target == StandardOutputName) return Target_.OpenStream(STDOUT_FILENO, refused);
  if (oldTarget.OpenForRewriting(target)) {
    if (std::find(refused.begin(), refused.end(), oldTarget.Id()) != refused.end()) return false;
    // A copy into it that cannot be finished is told of; the new content still takes its
    // place where it can.
    FinishCopyInto(target, -1, oldTarget);
    if (oldTarget.Writable() == TWritable::No || (oldTarget.Status().st_mode & S_IWUSR) == 0) {
      errno = EACCES;
      return false;
    }
    return working.Create(target, oldTarget, Target_);
  }
  if (errno == ENOENT) return working.Create(target, oldTarget, Target_);
  // Not a regular file (EINVAL): a device or a pipe cannot be replaced, it takes the lines.
  return errno == EINVAL && Target_.Create(target, refused);
}

void TProfileProc::LogMatchFailure() {
  const TMatchFailure& failure = RangeProc_.Failure       ? RangeProc_.Failure
                                 : SelectionProc_.Failure ? SelectionProc_.Failure
                                                          : ActionProc_.Failure;
  LogFailure("Error: Pattern match failed: " + failure.Message() + ". Line: " + std::to_string(FailedLine_),
             FileSource_, failure.Message());
}

void TProfileProc::LogWriteFailure() {
  // The size limit is no fault of the target's, which the text alone would suggest; the
  // log line then says why itself.
  if (Target_.Error() == EFBIG)
    LogFailure(std::string(TargetErrorText) + " " + FileSizeLimitText, FileTarget_, "");
  else
    Failed(TargetErrorText, true, Target_.Error());
}

void TProfileProc::LogWait(const TTurnWait& wait) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(wait.Waited).count() / 100;
  if (tenths > 10)
    WriteLogLine("Waited " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                 " s for another run to finish with the file.");
}

bool TProfileProc::RecordInHistory(const std::string& path, const TFileReader& replaced) {
  const TContentHash& written = History_->Written();
  const TOutcome<THistoryRecorder::TKept> kept =
      History_->Keep(path, replaced, true, static_cast<std::int64_t>(written.Size()), written.Hex());
  if (!kept) {
    WriteLogLine(std::string(HistoryErrorText) + kept.Reason());
    return false;
  }
  if (*kept == THistoryRecorder::TKept::NotKept) WriteLogLine(std::string(NotUndoableText) + path);
  return true;
}

TFileCounts TProfileProc::Counts() const {
  return {.Lines = RangeProc_.LineCount,
          .InRange = RangeProc_.InRangeCount,
          .Selected = SelectionProc_.SelectedCount,
          .Modified = ActionProc_.ModifiedCount};
}

void TProfileProc::LogCounts() {
  // Put together in one string, without a string for each number.
  std::string text;
  const auto put = [&text](std::string_view words, std::int64_t number) {
    char digits[24];
    text += words;
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  };
  Counted_ = Counts();
  put("Lines in file: ", RangeProc_.LineCount);
  put(",  Lines in range: ", RangeProc_.InRangeCount);
  put(",  Selected: ", SelectionProc_.SelectedCount);
  put(",  Modified: ", ActionProc_.ModifiedCount);
  WriteLogLine(text);
  // Every byte is a character of ANSI; a coding outside the four is encoded again anyway.
  if (NotValidLines_ > 0 && PassedCoding_ >= CodingUtf8 && PassedCoding_ <= CodingUtf16BE) {
    text.clear();
    put("Warning: ", NotValidLines_);
    text += " lines are not valid ";
    text += CodingNames[PassedCoding_];
    text += "; lines no rule changed are kept as they were.";
    WriteLogLine(text);
  }
}

bool TProfileProc::FinishFile(TFileReader& replaced, TWorkingFile* working, bool sameFile) {
  FileSink_.Finish();
  // A source whose result is its own content stays as it is, its inode and times too:
  // what was written goes with the working file, mostly before it reached the disk.
  if (sameFile && !WrittenDiffers()) {
    LogCounts();
    return true;
  }
  // A working file stays open until it has the source's attributes.
  if (!(working ? Target_.Flush() : Target_.Close())) {
    LogWriteFailure();
    return false;
  }
  LogCounts();
  if (working && History_ && !RecordInHistory(working->FinalPath(), replaced)) return false;
  if (working && !working->Replace(replaced)) {
    // Why, before the history's clean-up can change it.
    const int error = errno;
    // Nothing of the file changed (no copy into it is left to finish): the history keeps
    // nothing of it.
    if (History_ && working->Active()) History_->Withdraw();
    Failed(CopyBackErrorText, true, error);
    return false;
  }
  return true;
}

// A file left out says so in place of its SOURCE/TARGET line.
void TProfileProc::LogLinkSkipped(const std::string& path) {
  SkipFile(path, "Skipped (link of another user): " + path);
}

bool TProfileProc::TakenAlready(const TFileReader& file, const std::string& path, const TFolderEntry* listed) {
  if (!Taken_) return false;
  const std::optional<std::string> first = Taken_->FirstName(file, Plain(file, listed));
  if (!first) return false;
  SkipFile(path, "Skipped (already done as " + *first + "): " + path);
  return true;
}

bool TProfileProc::Plain(const TFileReader& file, const TFolderEntry* listed) {
  return listed && !listed->Linked && !file.NameIsLink() && file.Status().st_nlink == 1;
}

void TProfileProc::NoteTaken(const TFileReader& file, const std::string& path, const TFolderEntry* listed) {
  if (Taken_) Taken_->Take(file.Id(), path, Plain(file, listed));
}

void TProfileProc::NoteReplacement(const TFileId& replaced, const TWorkingFile& working, const std::string& path,
                                   bool sameFile, bool plain) {
  const TFileId placed = working.Placed();
  if (!Taken_ || placed == TFileId{}) return;
  // The source replaced is the same file to the profile under its new identity; a target
  // replaced is gone.
  if (sameFile)
    Taken_->Replaced(replaced, placed, path, plain);
  else if (placed != replaced)
    Taken_->Forget(replaced);
}

bool TProfileProc::OpenSource(TFileReader& source, const std::string& path, bool sameFile, const TFolderEntry* listed) {
  if (listed) return sameFile ? source.OpenForRewriting(*listed) : source.Open(*listed);
  if (StandardStreams && path == StandardInputName) return source.OpenStream(STDIN_FILENO);
  // A name given by hand is looked up before it is opened: opening a device can do
  // something (a tape rewinds), and only a regular file is a source.
  if (!RegularFileExists(path)) {
    errno = ENOENT;
    return false;
  }
  return sameFile ? source.OpenForRewriting(path) : source.Open(path);
}

bool TProfileProc::FinishCopyInto(const std::string& path, int folder, TFileReader& file) {
  TFinishedCopy copy;
  if (!qln::FinishCopyInto(path, folder, file.Id(), copy)) return true;
  WriteLogLine(DescribeCopy(copy));
  // The copy changed what the file holds.
  return copy.Done && file.Refresh();
}

}  // namespace qln
