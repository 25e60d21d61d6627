#include "engine/pass/Profileprocunit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/history/Historyrecorder.h"
#include "engine/rules/Linefeeds.h"
#include "engine/rules/Ruleload.h"
#include "platform/Codepage.h"
#include "platform/Cpu.h"
#include "platform/Folders.h"
#include "platform/Treewalk.h"
#include "store/Settingsread.h"

namespace qln {

namespace {

constexpr const char* SourceMissingText = "Error: Source file no exists.";
constexpr const char* SourceErrorText = "Error: Opening source file error.";
constexpr const char* TargetErrorText = "Error: Opening target file error.";
constexpr const char* CopyBackErrorText = "Error: Copying to target file error.";
constexpr const char* FolderErrorText = "Error: Reading source folder error: ";
constexpr const char* FolderMissingText = "Error: Source folder no exists: ";
constexpr const char* HistoryErrorText = "Error: The history cannot keep the file as it was, so it stays so: ";
constexpr const char* NotUndoableText = "Not undoable (over the history's size limit): ";
constexpr const char* NotTextText = "Skipped (not text): ";
constexpr const char* FolderMadeText = "Made target folder: ";
constexpr const char* FileSizeLimitText = "The file size limit (ulimit -f) is reached.";
constexpr const char* TurnTimedOutText = "Error: Another run has been rewriting the file for too long, so it stays so.";

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEMark = "\xFF\xFE";
constexpr std::string_view Utf16BEMark = "\xFE\xFF";

bool IsUtf16(int coding) { return coding == CodingUtf16LE || coding == CodingUtf16BE; }

// The system's reason for a failure with the errno `error`, as a message says it; none for 0.
std::string ReasonOf(int error) { return error == 0 ? "" : ErrorText(error); }

// Where a target cannot be made (the working file is made at its first write), ENOENT
// means a folder on its way is missing.
std::string TargetReason(int error) { return error == ENOENT ? "the folder does not exist" : ReasonOf(error); }

#if defined(__SSE2__)
// The LF bytes among the 64 bytes at `bytes`: bit k is set when bytes[k] is one.
std::uint64_t LineFeeds64(const char* bytes) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t feeds = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    feeds |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, lf))))
             << (16 * part);
  }
  return feeds;
}

// The bits set in `bits`. Where the processor's instruction for it may not be used,
// std::popcount calls the compiler's library; these few steps cost less.
int CountBits(std::uint64_t bits) {
#if defined(__POPCNT__)
  return std::popcount(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
#endif
}
#endif

// Calls `each` with the end of every line of `lines`, just after its LF, in order.
template <class TEach>
void ForEachLineEnd(std::string_view lines, TEach each) {
  std::size_t scanned = 0;
#if defined(__SSE2__)
  for (; scanned + 64 <= lines.size(); scanned += 64)
    for (std::uint64_t feeds = LineFeeds64(lines.data() + scanned); feeds != 0; feeds &= feeds - 1)
      each(scanned + static_cast<std::size_t>(std::countr_zero(feeds)) + 1);
#endif
  while (const void* lf = std::memchr(lines.data() + scanned, '\n', lines.size() - scanned)) {
    scanned = static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1;
    each(scanned);
  }
}

// Reads up to `size` bytes from the start of the open file `fd`, leaving its position as it
// is: the count, or -1.
std::ptrdiff_t ReadStart(int fd, char* buffer, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = pread(fd, buffer + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? -1 : static_cast<std::ptrdiff_t>(filled);
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

// Just after the first LF at or after `from`, which there is.
std::size_t AfterLineFeed(std::string_view bytes, std::size_t from) {
  const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
  return static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
}

// Just after the last LF in [from, to), or `from` when there is none.
std::size_t AfterLastLineFeed(std::string_view bytes, std::size_t from, std::size_t to) {
  const void* lf = memrchr(bytes.data() + from, '\n', to - from);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : from;
}

// The line of `lines` that holds byte `at`, [start, end), where no line starts before
// `from`. Lines are mostly short: the LFs of the 64 bytes on either side of `at` are
// looked at all at once, which tells both ends of most lines without a search whose
// length, and so whose branches, depend on the text.
std::pair<std::size_t, std::size_t> LineAround(std::string_view lines, std::size_t from, std::size_t at) {
#if defined(__SSE2__)
  if (at >= 64 && at + 64 <= lines.size()) {
    const std::uint64_t before = LineFeeds64(lines.data() + at - 64), after = LineFeeds64(lines.data() + at);
    // LFs before `from` belong to lines already passed.
    const std::size_t back = at - from;
    const std::uint64_t below = back >= 64 ? before : back == 0 ? 0 : before & (~std::uint64_t{0} << (64 - back));
    if (after != 0 && (below != 0 || back <= 64)) {
      const std::size_t start = below != 0 ? at - static_cast<std::size_t>(std::countl_zero(below)) : from;
      return {start, at + static_cast<std::size_t>(std::countr_zero(after)) + 1};
    }
  }
#endif
  return {AfterLastLineFeed(lines, from, at), AfterLineFeed(lines, at)};
}

// Where the text of the line [start, end) of `lines` ends.
std::size_t TextEnd(std::string_view lines, std::size_t start, std::size_t end) {
  return start + TextBytesOf({lines.data() + start, end - start});
}

}  // namespace

std::string TargetFileName(const std::string& targetPath, bool addPre, const std::string& preName, bool addPost,
                           const std::string& postName) {
  const std::size_t slash = targetPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = targetPath.rfind('.');
  const std::size_t extStart = dot == std::string::npos || dot < nameStart ? targetPath.size() : dot;
  std::string target = targetPath.substr(0, nameStart);
  if (addPre) target += preName;
  target.append(targetPath, nameStart, extStart - nameStart);
  if (addPost) target += postName;
  target.append(targetPath, extStart);
  return target;
}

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

void TProfileProc::Failed(const char* text, bool target, int error) {
  LogFailure(text, target ? FileTarget_ : std::string(), target ? TargetReason(error) : ReasonOf(error));
}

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

// ---- the profile ----

bool TProfileProc::Load(TSqlQuery& query, TProfileId profileId, TRunLog& log, TRunProgress* progress,
                        int progressShare) {
  Progress_ = progress ? progress : &OwnProgress_;
  ProgressStep = progressShare;
  Log_ = &log;
  Preview_ = log.Preview;
  TProfileSettings settings;
  const bool loaded = LoadProfileSettings(query, profileId, log, settings);
  ProfileName = std::move(settings.Name);
  if (!loaded) return false;
  Rows = std::move(settings.Rows);
  RowNumbersRead = settings.RowNumbersRead;
  ProgressStep = progressShare / static_cast<int>(Rows.size());
  RangeProc_.Take(settings.Range, settings.Triggers);
  SelectionProc_.Take(settings.Selection);
  ActionProc_.Take(settings.Action);
  return true;
}

bool TProfileProc::ReadRows(TSqlQuery& query, TProfileId profileId) {
  TProfileSettings settings;
  const bool found = ReadProfileRows(query, profileId, settings);
  ProfileName = std::move(settings.Name);
  Rows = std::move(settings.Rows);
  RowNumbersRead = settings.RowNumbersRead;
  return found;
}

bool TProfileProc::Run() {
  WriteLogLine("Open profile: " + ProfileName);
  CheckRowNumbers();
  Taken_.emplace();
  bool done = true;
  for (std::size_t row = 0; row < Rows.size() && done; ++row) {
    Progress_->StartRow(ProgressStep);
    done = RunRow(row);
    if (done) Progress_->FinishRow();
  }
  Taken_.reset();
  if (done) WriteLogLine("Close profile: " + ProfileName);
  return done;
}

void TProfileProc::CheckRowNumbers() const {
  if (!RowNumbersRead) throw std::invalid_argument("a source/target row holds a number that is not one of 32 bits");
}

bool TProfileProc::RunRow(std::size_t row) {
  const TSourceTarget& settings = Rows[row];
  const auto process = [&](const std::string& source, const std::string& target, const TFolderEntry* listed) {
    const bool done = ProcessFile(source, target, settings.SATsame != 0, settings.SATaddPre != 0, settings.SATpreName,
                                  settings.SATaddPost != 0, settings.SATpostName, settings.SATcoding, listed);
    ReportFileEnded(done);
    return done;
  };
  FoldersMadeBelow_.clear();
  // The target location, where it is missing and can be made (its parent is there), is made
  // first, so that a walk of the row's tree knows it as no source; a preview only says so.
  const std::string location = settings.SATsame ? std::string() : MissingTargetLocation(settings);
  if (!location.empty() && Preview_)
    Preview_->MakesFolder(location);
  else if (!location.empty() && mkdir(location.c_str(), 0777) == 0)
    WriteLogLine(FolderMadeText + location);
  // A preview's targets may go where the run would make folders, up from the location, or
  // from its parent where the location itself would be made.
  const std::string previewBase =
      location.empty() ? settings.SATtarget : location.substr(0, location.rfind('/', location.size() - 2) + 1);
  if (Preview_ && !location.empty()) FoldersMadeBelow_ = previewBase;
  if (Taken_) Taken_->StartRow();
  TRunReport* const report = Report();
  std::optional<TTreeWalk> walk = RowWalk(row);
  if (!walk) {
    if (report) report->FilesFound(1);
    return process(settings.SATsource, settings.SATtarget, nullptr);
  }
  if (Taken_) Taken_->StartWalk(walk->Directory());
  walk->LinkSkipped = [this](const std::string& path) { LogLinkSkipped(path); };
  std::string folderMade;  // below the target location, the folder the last target went to
  for (std::int64_t found = 0; const std::string* relative = walk->Next();) {
    if (report) report->FilesFound(walk->FilesListed() - std::exchange(found, walk->FilesListed()));
    const TTreeWalk::TShare share = walk->Share();
    Progress_->ShareRow(share.From, share.To, TTreeWalk::Whole);
    // A folder that cannot be made fails its first file, when its target cannot be opened.
    const std::string_view folder(relative->data(), relative->rfind('/') + 1);
    if (Preview_) {
      // A preview makes no folder: its targets may go where the run would make them.
      FoldersMadeBelow_ = settings.SATsame ? std::string() : previewBase;
    } else if (!settings.SATsame && folder != folderMade && MakeFoldersBelow(settings.SATtarget, std::string(folder))) {
      folderMade = folder;
    }
    const TFolderEntry entry = walk->Entry();
    if (!process(walk->Directory() + *relative, settings.SATtarget + *relative, &entry)) return false;
  }
  if (walk->FailedFolder().empty()) return true;
  if (walk->FolderMissing())
    WriteLogLine(FolderMissingText + walk->FailedFolder());
  else
    LogFailure(FolderErrorText + walk->FailedFolder(), "", ReasonOf(walk->FailedError()));
  return false;
}

std::string TProfileProc::MissingTargetLocation(const TSourceTarget& settings) {
  // The folder the targets go to: a file row's target's, a directory row's location up to its
  // last "/" (what follows is put before each file's name).
  const std::string& target = settings.SATtarget;
  const std::size_t end = target.rfind('/');
  if (!IsAbsolutePath(target) || end == std::string::npos || end == 0) return {};
  const std::string folder = target.substr(0, end);
  const std::string parent = folder.substr(0, folder.rfind('/') + 1);
  struct stat st;
  if (lstat(folder.c_str(), &st) == 0 || errno != ENOENT || stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {};
  return folder + "/";
}

std::optional<TProfileProc::TRowSearch> TProfileProc::RowSearch(std::size_t row) const {
  const TSourceTarget& settings = Rows[row];
  if (!settings.SATisDir) return std::nullopt;
  // The directory searched is the one the found names belong to, also when the filter
  // carries a directory part of its own.
  // A tree row's source is the folder it names, also without its final "/".
  const bool tree = settings.SATisDir == RowIsTree;
  const bool slashed = settings.SATsource.empty() || settings.SATsource.ends_with('/') || !tree;
  const std::string pattern = settings.SATsource + (slashed ? "" : "/") + settings.SATfilter;
  const std::size_t nameStart = pattern.rfind('/') + 1;  // 0 when there is no "/"
  return TRowSearch{pattern.substr(0, nameStart), pattern.substr(nameStart), tree};
}

std::optional<TTreeWalk> TProfileProc::RowWalk(std::size_t row) const {
  std::optional<TRowSearch> search = RowSearch(row);
  if (!search) return std::nullopt;
  const TSourceTarget& settings = Rows[row];
  // Targets written below the source folder are no sources of the row.
  std::vector<TFileId> passedOver;
  struct stat st;
  if (search->Subfolders && !settings.SATsame && stat(settings.SATtarget.c_str(), &st) == 0)
    passedOver.push_back({st.st_dev, st.st_ino});
  return TTreeWalk(std::move(search->Directory), std::move(search->Filter), search->Subfolders, std::move(passedOver));
}

bool TProfileProc::ForEachRowFile(std::size_t row, const std::string& newFile, const TRowFileVisit& visit) const {
  const TSourceTarget& settings = Rows[row];
  const auto target = [&](const std::string& targetPath) {
    return settings.SATsame ? std::string()
                            : TargetFileName(targetPath, settings.SATaddPre != 0, settings.SATpreName,
                                             settings.SATaddPost != 0, settings.SATpostName);
  };
  std::optional<TTreeWalk> walk = RowWalk(row);
  if (!walk) return visit(settings.SATsource, target(settings.SATtarget));
  while (const std::string* relative = walk->Next())
    if (visit(walk->Directory() + *relative, target(settings.SATtarget + *relative))) return true;
  const std::size_t nameStart = newFile.rfind('/') + 1;
  return !newFile.empty() && !RegularFileExists(newFile) && FindFilesTakes(newFile.substr(nameStart), walk->Filter()) &&
         walk->Entered(newFile.substr(0, nameStart)) && visit(newFile, "");
}

// ---- the source file pass ----

bool TProfileProc::ProcessFile(const std::string& sourcePath, const std::string& targetPath, bool sameFile, bool addPre,
                               const std::string& preName, bool addPost, const std::string& postName, int coding,
                               const TFolderEntry* listed) {
  if (StopNoticed()) return false;
  const std::string target = sameFile ? std::string() : TargetFileName(targetPath, addPre, preName, addPost, postName);
  // A listed file's line waits for the look at its head, which may leave the file out; every
  // file's, for the look at whether it is to be taken at all.
  HeldLine_ = "SOURCE: " + sourcePath + "\r\nTARGET: " + (sameFile ? std::string("<same as source>") : target);
  AheadFrom_ = AheadTo_ = 0;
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
  THistoryRecorder* const history = working.Active() ? Log_->History : nullptr;
  Target_.Hash = history ? &history->StartWritten() : nullptr;
  if (history && sameFile) source.Tee = history->TeeFor(source);
  // What was read of the head before has to be in the copy too.
  if (source.Tee && AheadTo_ > 0) source.Tee->Write(std::string_view(Block_.get(), AheadTo_));
  bool done = false;
  try {
    StartFile(coding);
    done =
        PassLines(source) && FinishFile(sameFile ? source : oldTarget, working.Active() ? &working : nullptr, sameFile);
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
      if (!PassLines(source)) break;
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
  const TContentHash& written = Log_->History->Written();
  std::string problem;
  bool notKept = false;
  if (!Log_->History->Keep(path, replaced, true, static_cast<std::int64_t>(written.Size()), written.Hex(), problem,
                           notKept)) {
    WriteLogLine(std::string(HistoryErrorText) + problem);
    return false;
  }
  if (notKept) WriteLogLine(std::string(NotUndoableText) + path);
  return true;
}

void TProfileProc::StartFile(int coding) {
  BomText.clear();
  FirstLine = true;
  FileSink_.Start();
  Writer_.emplace(Preview_ ? static_cast<TLineSink&>(*Preview_) : FileSink_, coding);
  // Where the action seeks the pattern that selected the line, it finds it there again
  // without a second search.
  ActionProc_.StartFile(*Writer_, SelectionProc_.ContainSearch(ActionProc_.ACTpattern));
  SelectionProc_.StartFile(*Writer_);
  RangeProc_.StartFile(*Writer_);
  ChooseBlockWay();
}

void TProfileProc::ChooseBlockWay() {
  BlockWay_ = TBlockWay::None;
  NearChange_.reset();
  const int coding = Writer_->Coding;
  // Lines in UTF-16 end in two bytes, and a byte order mark may yet change the coding.
  if (IsUtf16(coding) || !RangeProc_.TakesEveryLine()) return;
  using TByteWay = TActionProc::TByteWay;
  const TByteWay action = ActionProc_.ByteWay();
  if (action == TByteWay::None) return;
  // The pattern that finds the lines to change: the action's where every line is
  // selected (none where the action changes nothing), else the selection's, which the
  // action must seek too, so that its place is where the selection found the line.
  std::u16string_view pattern;
  if (SelectionProc_.SELallLines) {
    if (action == TByteWay::AtEdge) {
      BlockWay_ = TBlockWay::EveryLine;
      EdgeChange_ = ActionProc_.PlanAtEdge();
      return;
    }
    if (action == TByteWay::AtPattern) pattern = ActionProc_.ACTpattern;
  } else {
    pattern = SelectionProc_.ContainAlonePattern();
    if (pattern.empty() || (action == TByteWay::AtPattern && pattern != ActionProc_.ACTpattern)) return;
  }
  BlockSearch_.Prepare(pattern, coding);
  if (!BlockSearch_.InBytes) return;
  BlockWay_ = TBlockWay::Found;
  if (BlockSearch_.AlwaysInText()) NearChange_ = ActionProc_.PlanNearPattern(BlockSearch_.Bytes.size());
}

void TProfileProc::MakeBlock() {
  // Room for the head too, where blocks are smaller (in tests).
  const std::size_t room = std::max(BlockSize, TextHeadBytes);
  if (BlockRoom_ == room) return;
  // Not cleared: a small file touches only the pages it is read into.
  Block_ = std::make_unique_for_overwrite<char[]>(room);
  BlockRoom_ = room;
}

std::optional<bool> TProfileProc::LeftOut(TFileReader& source, const std::string& path, bool sameFile, int coding) {
  MakeBlock();
  const std::size_t wanted = std::max(BlockSize, TextHeadBytes);
  // A file of several names is rewritten in place, each run in its turn, and read only
  // when its turn has come (TWorkingFile): its head is looked at, not kept.
  const bool turnFirst = sameFile && !Preview_ && source.Status().st_nlink > 1;
  const std::ptrdiff_t got =
      turnFirst ? ReadStart(source.Descriptor(), Block_.get(), TextHeadBytes) : ReadBlock(source, wanted);
  if (got < 0) {
    Failed(SourceErrorText, false, errno);
    return false;
  }
  const std::string_view head(Block_.get(), std::min(static_cast<std::size_t>(got), TextHeadBytes));
  if (!turnFirst) {
    AheadTo_ = static_cast<std::size_t>(got);
    AheadEnded_ = AheadTo_ < wanted;
  }
  if (!HoldsText(coding, head, static_cast<std::uint64_t>(source.Size()))) {
    LeaveOut(path);
    return true;
  }
  WriteHeldLine();
  return std::nullopt;
}

bool TProfileProc::PassLines(TFileReader& source) {
  MakeBlock();
  Pending_.Clear();
  LinesHandedOn_ = 0;
  NotValidLines_ = 0;
  Progress_->StartFile(source.Size());
  std::string_view oddByte;
  for (;;) {
    // A stop abandons the file between two blocks: what was written of it goes.
    if (StopNoticed()) return false;
    std::string_view block;
    bool atEnd;
    if (AheadFrom_ < AheadTo_) {
      // The head, read already, goes block by block as well.
      block = std::string_view(Block_.get() + AheadFrom_, std::min(BlockSize, AheadTo_ - AheadFrom_));
      AheadFrom_ += block.size();
      atEnd = AheadFrom_ == AheadTo_ && AheadEnded_;
    } else {
      const std::ptrdiff_t got = ReadBlock(source, BlockSize);
      if (got < 0) {
        // The partial line read so far is not handed on.
        Failed(SourceErrorText, false, errno);
        return false;
      }
      if (got == 0) break;
      block = std::string_view(Block_.get(), static_cast<std::size_t>(got));
      // A block that is not full was ended by the end of the file: no read is needed to see it.
      atEnd = block.size() < BlockSize;
    }
    const std::size_t got = block.size();
    if (FirstLine) block.remove_prefix(TakeByteOrderMark(block));
    // Only the last block can be odd; its single left-over byte is no code unit.
    if (IsUtf16(Writer_->Coding) && block.size() % 2 != 0) {
      oddByte = block.substr(block.size() - 1);
      block.remove_suffix(1);
    }
    CutLines(block);
    if (Target_.Failed()) {
      LogWriteFailure();
      return false;
    }
    Progress_->Read(got);
    if (atEnd) break;
  }
  // A file that holds only a byte order mark still has one (empty) line.
  if (!Pending_.Empty() || (!BomText.empty() && LinesHandedOn_ == 0)) HandOn(DecodeLine(Pending_.View()));
  Pending_.Clear();
  // No line holds it; it goes out as it came.
  if (!oddByte.empty()) {
    ToSink([&](auto& sink) { sink.Keep(oddByte); });
    ++NotValidLines_;
  }
  PassedCoding_ = Writer_->Coding;
  return true;
}

std::ptrdiff_t TProfileProc::ReadBlock(TFileReader& source, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const std::ptrdiff_t got = source.Read(Block_.get() + filled, size - filled);
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

std::size_t TProfileProc::TakeByteOrderMark(std::string_view block) {
  FirstLine = false;
  int& coding = Writer_->Coding;
  if (coding == CodingUtf8 && block.starts_with(Utf8Mark)) {
    BomText = Utf8Mark;
  } else if (IsUtf16(coding) && block.starts_with(Utf16LEMark)) {
    BomText = Utf16LEMark;
    coding = CodingUtf16LE;
  } else if (IsUtf16(coding) && block.starts_with(Utf16BEMark)) {
    BomText = Utf16BEMark;
    coding = CodingUtf16BE;
  }
  ToSink([&](auto& sink) { sink.WriteMark(BomText); });
  return BomText.size();
}

void TProfileProc::CutLines(std::string_view block) {
  // The lines that lie wholly in the block are checked all at once.
  const std::size_t whole = Pending_.Empty() ? 0 : NextLineEnd(block, 0);
  Cut_ = TCutting{.Block = block,
                  .Origin = {.Lossless = whole != std::string_view::npos && AllLossless(block.substr(whole)),
                             .Block = ++BlocksCut_,
                             .BlockEnd = block.data() + block.size()}};
  if (BlockWay_ != TBlockWay::None && Cut_.Origin.Lossless) {
    PassBlock(block, whole);
    return;
  }
  Cut_.Runs = Cut_.Origin.Lossless &&
              ((RangeProc_.TakesEveryLine() && SelectionProc_.SelectsByContainAlone()) || RangeProc_.SeeksTriggerA());
  std::size_t scanned = 0;
#if defined(__SSE2__)
  // In a single-byte coding every LF byte ends a line: the LFs of 64 bytes are found at
  // once, which costs far less than a search per line.
  if (!IsUtf16(Writer_->Coding))
    for (; scanned + 64 <= block.size(); scanned += 64) {
      std::uint64_t feeds = LineFeeds64(block.data() + scanned);
      if (Cut_.RunLines > 0 && scanned + 64 <= Cut_.RunEnd && feeds != 0) {
        // Every line that ends here belongs to the run being passed: only counted.
        Cut_.RunLines += CountBits(feeds);
        Cut_.LineStart = scanned + 64 - static_cast<std::size_t>(std::countl_zero(feeds));
        continue;
      }
      for (; feeds != 0; feeds &= feeds - 1) CutLine(scanned + static_cast<std::size_t>(std::countr_zero(feeds)) + 1);
    }
#endif
  for (std::size_t end; (end = NextLineEnd(block, scanned)) != std::string_view::npos; scanned = end) CutLine(end);
  PassRun();
  Pending_.Append(block.substr(Cut_.LineStart));
}

void TProfileProc::PassBlock(std::string_view block, std::size_t whole) {
  if (whole > 0) CutLine(whole);
  const std::size_t linesEnd = AfterLastLineFeed(block, whole, block.size());
  const std::string_view lines = block.substr(whole, linesEnd - whole);
  ToSink([&](auto& sink) {
    if (BlockWay_ == TBlockWay::EveryLine)
      PassEveryLine(sink, lines);
    else
      PassFound(sink, lines);
  });
  Pending_.Append(block.substr(linesEnd));
}

// Inline: it is a changed line's whole write, in the loops over a block.
template <class TSink>
inline void TProfileProc::WriteChange(TSink& sink, std::string_view lines, std::size_t base,
                                      const TActionProc::TByteChange& change, std::size_t lineEnd,
                                      std::size_t& written) {
  const char* const data = lines.data();
  sink.ChangeInBlock(std::string_view(data + written, base + change.From - written), change.Insert,
                     std::string_view(data + base + change.To, lineEnd - base - change.To));
  written = lineEnd;
}

template <class TSink>
void TProfileProc::PassFound(TSink& sink, std::string_view lines) {
  std::int64_t found = 0;
  std::size_t written = 0;
  const std::size_t patternBytes = BlockSearch_.Bytes.size();
  for (std::size_t from = 0; from < lines.size();) {
    const std::size_t hit = BlockSearch_.Find(lines.substr(from));
    if (hit == std::string_view::npos) break;
    const std::size_t at = from + hit;
    if (NearChange_) {
      // Neither end of the line matters but the next line's start.
      from = AfterLineFeed(lines, at + patternBytes);
      ++found;
      if (NearChange_->Counted) WriteChange(sink, lines, at, NearChange_->Change, from, written);
      continue;
    }
    const auto [start, end] = LineAround(lines, from, at);
    from = end;
    const std::size_t textEnd = TextEnd(lines, start, end);
    if (!BlockSearch_.InText(at - start, textEnd - start)) continue;
    ++found;
    ChangeInBlock(sink, lines, start, end, textEnd, at - start, written);
  }
  sink.Keep(lines.substr(written));
  const std::int64_t count = CountLineFeeds(lines);
  RangeProc_.PassInRange(count);
  SelectionProc_.PassLines(count, found);
  if (NearChange_) ActionProc_.PassPlanned(*NearChange_, found);
  LinesHandedOn_ += count;
}

template <class TSink>
void TProfileProc::PassEveryLine(TSink& sink, std::string_view lines) {
  const TActionProc::TEdgeChange& edge = EdgeChange_;
  std::int64_t count = 0;
  std::size_t written = 0;
  if (edge.Counted) {
    std::size_t start = 0;
    ForEachLineEnd(lines, [&](std::size_t end) {
      WriteChange(sink, lines, edge.AtTextEnd ? TextEnd(lines, start, end) : start, {.Insert = edge.Insert}, end,
                  written);
      start = end;
      ++count;
    });
  } else {
    count = CountLineFeeds(lines);
  }
  sink.Keep(lines.substr(written));
  RangeProc_.PassInRange(count);
  // Every line is selected; none was sought.
  SelectionProc_.PassLines(count, 0);
  ActionProc_.PassPlanned(edge, count);
  LinesHandedOn_ += count;
}

template <class TSink>
void TProfileProc::ChangeInBlock(TSink& sink, std::string_view lines, std::size_t start, std::size_t end,
                                 std::size_t textEnd, std::size_t at, std::size_t& written) {
  TActionProc::TByteChange change;
  if (ActionProc_.PlanBytes(textEnd - start, at, at + BlockSearch_.Bytes.size(), change))
    WriteChange(sink, lines, start, change, end, written);
}

void TProfileProc::CutLine(std::size_t end) {
  const std::size_t start = Cut_.LineStart;
  const std::string_view bytes = Cut_.Block.substr(start, end - start);
  if (!Pending_.Empty()) {
    Pending_.Append(bytes);
    HandOn(DecodeLine(Pending_.View()));
    Pending_.Clear();
  } else if (end <= Cut_.RunEnd) {
    ++Cut_.RunLines;
  } else {
    PassRun();
    const TLine line = DecodeLine(bytes, Cut_.Origin);  // straight from the block, no copy
    if (Cut_.Runs) Cut_.RunEnd = start + RunAhead(line);
    if (end <= Cut_.RunEnd) {
      Cut_.RunStart = start;
      Cut_.RunLines = 1;
    } else {
      HandOn(line);
    }
  }
  Cut_.LineStart = end;
}

std::size_t TProfileProc::RunAhead(const TLine& line) {
  Cut_.RunOutside = !RangeProc_.TakesEveryLine();
  return Cut_.RunOutside ? RangeProc_.OutsideAhead(line) : SelectionProc_.UnselectedAhead(line);
}

void TProfileProc::PassRun() {
  if (Cut_.RunLines == 0) return;
  ToSink([&](auto& sink) { sink.Keep(Cut_.Block.substr(Cut_.RunStart, Cut_.LineStart - Cut_.RunStart)); });
  if (Cut_.RunOutside)
    RangeProc_.PassOutside(Cut_.RunLines);
  else
    RangeProc_.PassInRange(Cut_.RunLines);
  LinesHandedOn_ += Cut_.RunLines;
  Cut_.RunLines = 0;
}

std::size_t TProfileProc::NextLineEnd(std::string_view block, std::size_t from) const {
  const int coding = Writer_->Coding;
  const char* data = block.data();
  while (from < block.size()) {
    const void* hit = std::memchr(data + from, '\n', block.size() - from);
    if (!hit) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (!IsUtf16(coding)) return at + 1;
    // Code units begin at even offsets; a 0x0A byte elsewhere belongs to another character.
    if (coding == CodingUtf16LE && at % 2 == 0 && data[at + 1] == 0) return at + 2;
    if (coding == CodingUtf16BE && at % 2 == 1 && data[at - 1] == 0) return at + 1;
    from = at + 1;
  }
  return std::string_view::npos;
}

bool TProfileProc::AllLossless(std::string_view lines) const {
  const int coding = Writer_->Coding;
  if (coding != CodingUtf8) return IsLosslessText(coding, lines);  // UTF-16 lines are cut whole
  // Well-formed UTF-8 stays so when cut at an LF, which is never inside a character.
  const std::size_t linesEnd = AfterLastLineFeed(lines, 0, lines.size());
  return linesEnd > 0 && IsLosslessText(coding, lines.substr(0, linesEnd - 1));
}

TLine TProfileProc::DecodeLine(std::string_view lineBytes, const TLineOrigin& origin) {
  return TLine(lineBytes, Writer_->Coding, Decoded_, origin);
}

void TProfileProc::HandOn(const TLine& line) {
  ++LinesHandedOn_;
  ToSink([&](auto& sink) { sink.StartLine(line.Bytes()); });
  if (RangeProc_.InRange(line) && SelectionProc_.IsSelected(line)) ActionProc_.Apply(line);
  ToSink([](auto& sink) { sink.EndLine(); });
  // Known without a look where its block was checked, or where a rule decoded it.
  if (!line.Lossless()) ++NotValidLines_;
}

void TProfileProc::LogCounts() {
  // Put together in one string, without a string for each number: chains of them here
  // took from what the compiler would inline into the loops over lines.
  std::string text;
  const auto put = [&text](std::string_view words, std::int64_t number) {
    char digits[24];
    text += words;
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  };
  Counted_ = TFileCounts{.Lines = RangeProc_.LineCount,
                         .InRange = RangeProc_.InRangeCount,
                         .Selected = SelectionProc_.SelectedCount,
                         .Modified = ActionProc_.ModifiedCount};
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
  if (working && Log_->History && !RecordInHistory(working->FinalPath(), replaced)) return false;
  if (working && !working->Replace(replaced)) {
    // Why, before the history's clean-up can change it.
    const int error = errno;
    // Nothing of the file changed (no copy into it is left to finish): the history keeps
    // nothing of it.
    if (Log_->History && working->Active()) Log_->History->Withdraw();
    Failed(CopyBackErrorText, true, error);
    return false;
  }
  return true;
}

}  // namespace qln
