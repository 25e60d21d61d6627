#pragma once
// Runs one profile: reads its source/target rows and its three rule objects, then turns
// every source file into its target, line by line (the source file pass). The profile and
// its rows are in Profileprocunit.cpp, a file's job (source, target, working file, history,
// log lines) in Profileprocunit_file.cpp, the reading and cutting of its lines in
// Profileprocunit_cutter.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pass/Diffsink.h"
#include "engine/pass/Filesink.h"
#include "engine/pass/Linebuffer.h"
#include "engine/pass/Linesink.h"
#include "engine/pass/Runcontext.h"
#include "engine/pass/Takenfiles.h"
#include "engine/pass/Targetwriter.h"
#include "engine/report/Runlog.h"
#include "engine/report/Runprogress.h"
#include "engine/rules/Actionprocunit.h"
#include "engine/rules/Line.h"
#include "engine/rules/Rangeprocunit.h"
#include "engine/rules/Selectionprocunit.h"
#include "platform/Files.h"
#include "platform/Sqldatabase.h"
#include "platform/Treewalk.h"
#include "platform/Uicallbacks.h"
#include "platform/Workingfile.h"
#include "store/Settings.h"

namespace qln {

// The target's path: `targetPath` with the prefix in front of its file name and the
// suffix before the file name's last extension ("/out/page.html" -> "/out/new_page_v2.html").
std::string TargetFileName(const std::string& targetPath, bool addPre, const std::string& preName, bool addPost,
                           const std::string& postName);

class TProfileProc {
 public:
  // Reads the profile's rows and loads the range, selection and action; false (with
  // its own log line) when the profile cannot be run. The profile runs in `run` (its log,
  // preview and history); its rows move `progress` (none: no bar) over `progressShare`
  // positions from where it stands.
  bool Load(TSqlQuery& query, TProfileId profileId, const TRunContext& run, TRunProgress* progress, int progressShare);
  // The same for settings given whole (a profile made for one run, never stored).
  void Load(TProfileSettings settings, const TRunContext& run, TRunProgress* progress, int progressShare);
  // Processes every row in order; false as soon as a source file failed or the run was
  // stopped (the log's stop request, noticed at every file's start and between blocks). A
  // file that several names lead to (links, hard links, rows) is taken by the first alone.
  bool Run();
  // Reads the profile's name and its source/target rows (a database error is thrown):
  // false when it has none.
  bool ReadRows(TSqlQuery& query, TProfileId profileId);
  // What a directory row searches: the directory (with its "/") and the filter for the
  // names in it, and whether its subfolders too; nothing for a file row.
  struct TRowSearch {
    std::string Directory;
    std::string Filter;
    bool Subfolders = false;
  };
  std::optional<TRowSearch> RowSearch(std::size_t row) const;
  // The walk over the files of a directory row; nothing for a file row.
  std::optional<TTreeWalk> RowWalk(std::size_t row) const;
  // Calls `visit` with each file row `row` would take as it stands, each source with its
  // target ("" in same-file mode): a file row's source, or what its directory walk finds
  // now; and last with `newFile` (no target), where it is not there yet and the walk would
  // take it once it is made. Stops at the first call that returns true, and returns true then.
  using TRowFileVisit = std::function<bool(const std::string& source, const std::string& target)>;
  bool ForEachRowFile(std::size_t row, const std::string& newFile, const TRowFileVisit& visit) const;
  // Writes the line held back first, if any.
  void WriteLogLine(const std::string& text);

  // Turns one source file into its target (in same-file mode: back into itself). `listed`:
  // the entry the directory walk found the source as, which is opened in its folder (a link
  // of another user is skipped, and the log says so); none for a name given by hand.
  bool ProcessFile(const std::string& sourcePath, const std::string& targetPath, bool sameFile, bool addPre,
                   const std::string& preName, bool addPost, const std::string& postName, int coding,
                   const TFolderEntry* listed = nullptr);

  // Whether what the last file's pass wrote differs from what it read: false when the
  // result is the source's own content, byte for byte (told by the sink, line by line).
  bool WrittenDiffers() const { return Preview_ ? Preview_->Differs() : FileSink_.Differs(); }

  // Takes the range, triggers, selection and action of `settings` as the rules every
  // file is passed through (Load takes the stored ones so).
  void TakeRules(const TProfileSettings& settings);
  // Passes `text`, the whole of a file's bytes in `coding`, through the rules into `sink`
  // as a run passes a source file, line by line (LineByLine) or by the faster ways: no
  // file is read or written, and nothing goes to the history. The log hears only what
  // the pass itself says (a failure, a stop its request asked for). False when it
  // stopped or failed; Counts() then says how far it came.
  bool PassText(std::string_view text, int coding, TLineSink& sink, TRunLog& log);
  // The four counts of the file passed last, or of the one in progress: as far as it came.
  TFileCounts Counts() const;

  std::string ProfileName;
  // The source/target rows, in row order.
  std::vector<TSourceTarget> Rows;
  bool RowNumbersRead = true;  // as TProfileSettings says
  std::int32_t ProgressStep = 0;
  std::string BomText;
  // The size of the blocks in which source files are read: large, to keep the system
  // calls few. Even, so every UTF-16 code unit lies inside one block, and at least 4, so
  // the first block holds a whole byte order mark; tests and the fuzz targets make it
  // small to put lines on block edges.
  std::size_t BlockSize = 256 * 1024;
  // Every line is handed to the rules one by one, as the simplest pass does, and no way
  // passes lines in runs or finds them in their block: a sink that follows the rules' counts
  // line by line (PassText's caller) sees each line's fate. The bytes and counts are the same.
  bool LineByLine = false;
  bool FirstLine = true;
  // A filter's run: a file row's source StandardInputName is read from standard input and
  // its target StandardOutputName written to standard output, whatever each is (a pipe, a
  // terminal, a file), never opened by those names. Only a profile made for the one run
  // sets it: a stored profile that names them opens them as the files they are.
  bool StandardStreams = false;
  static constexpr const char* StandardInputName = "/dev/stdin";
  static constexpr const char* StandardOutputName = "/dev/stdout";

 private:
  // Every row's numbers are read before any row runs: one that is not a number of 32 bits
  // throws, and no row has run.
  void CheckRowNumbers() const;
  bool RunRow(std::size_t row);
  // The row's target location (with its "/") where it is not there and its parent folder
  // is, so that it can be made; empty otherwise.
  static std::string MissingTargetLocation(const TSourceTarget& settings);
  // A stop was requested (the log says so once).
  bool StopNoticed();
  TRunReport* Report() const { return Log_ ? Log_->Report : nullptr; }
  // Logs the failure `text` of the file in progress, which concerns `path` (empty: its
  // source), for the system's reason `reason` (empty: the line says all); the run's
  // report hears both. Cold, as the ones below: rare, and kept out of what the compiler
  // would inline into the loops over lines.
  [[gnu::cold]] void LogFailure(const std::string& text, const std::string& path, const std::string& reason);
  // The same for the errno `error` (0: none), of the target where `target`, else the source.
  [[gnu::cold]] void Failed(const std::string& text, bool target, int error);
  // Reading the source failed with the errno `error`.
  [[gnu::cold]] void ReadFailed(int error);
  // The source, open, may not be taken: it is the run log (`isLog`), or a copy into it
  // that a killed run left cannot be finished.
  [[gnu::cold]] void SourceRefused(bool isLog);
  // The target (`oldTarget` where it is there) could not be opened or made (`error` its errno).
  [[gnu::cold]] void TargetFailed(int error, const TFileReader& source, const TFileReader& oldTarget,
                                  const std::optional<TFileId>& logId);
  // Tells the run's report that the file in progress ended, `done` or not.
  void ReportFileEnded(bool done);
  // A file's pass begins in `coding`: the sink its lines go to is chosen, and the rules
  // start afresh. `history`: the history that records what the run writes, where it does.
  void StartFile(int coding, THistoryRecorder* history = nullptr);
  // Copies the source to the target through the rule objects; false (logged) on a read
  // or write failure. The bytes Ahead_ holds are cut first; `source` gives what follows
  // them, none where they are the whole file (a text in memory).
  bool PassLines(TFileReader* source);
  // Reads `size` bytes into Block_ (fewer only at the end of the file): the count, or -1.
  std::ptrdiff_t ReadBlock(TFileReader& source, std::size_t size);
  void MakeBlock();
  // For a file a directory row found, before anything is made for it: its head is read
  // into Block_, where the pass cuts it as its first blocks (so the look costs no read of
  // its own). A file whose head holds no text in its coding (HoldsText) is left out with a
  // line of its own in place of its SOURCE/TARGET line, and the result is true; false
  // (logged) when the head cannot be read; nothing when the file is taken.
  std::optional<bool> LeftOut(TFileReader& source, const std::string& path, bool sameFile, int coding);
  void LeaveOut(const std::string& path);
  // The file at `path`, in progress, is passed over: `line` (which says why) in place of
  // its SOURCE/TARGET line, and the run's report told.
  void SkipFile(const std::string& path, const std::string& line);
  // Writes the SOURCE/TARGET line held back, if any.
  void WriteHeldLine();
  // Takes the byte order mark off the first block; returns its length.
  std::size_t TakeByteOrderMark(std::string_view block);
  // The length from which a line streams (TLongLine).
  std::size_t LongLineBytes() const { return 4 * BlockSize; }
  // Whether the line in Pending_, which does not end in `block`, goes on as a long line.
  bool StreamsLongLine(std::string_view block) const;
  // The next bytes of the long line, which `ends` there (with its LF) or goes on.
  void StreamLongLine(std::string_view bytes, bool ends);
  // The long line ends (at its LF, or at the file's end): what is held goes out, and it
  // is counted as the block ways count a line.
  void EndLongLine();
  // Follows whether the long line's bytes are lossless, `bytes` coming after those before.
  void LookAtLongLine(std::string_view bytes);
  // Cuts the complete lines out of `block` and hands them on; the rest waits in Pending_.
  void CutLines(std::string_view block);
  std::size_t NextLineEnd(std::string_view block, std::size_t from) const;
  // The line of the block being cut that ends at `end` (after its LF).
  void CutLine(std::size_t end);
  // Lines that no rule would change or count otherwise than the range counts them go out
  // as one run of their bytes: where every line is in range, the selection can tell how
  // far ahead no line is selected, and the block's lines are lossless.
  void PassRun();
  // How many bytes from the start of `line` on hold only lines that go out unchanged, in
  // a run of one kind (sets Cut_.RunOutside).
  std::size_t RunAhead(const TLine& line);
  // The line in the file's current coding; it decodes itself when a rule needs its
  // characters, into Decoded_, so it lives until the next line is cut.
  TLine DecodeLine(std::string_view lineBytes, const TLineOrigin& origin = {});
  void HandOn(const TLine& line);
  // Calls `put` with the sink the lines go to. Both sinks are final: the calls are direct
  // and the run's are inline, so the loops over lines pay no indirect call for them.
  template <class TPut>
  void ToSink(TPut put) {
    if (TextSink_)
      put(*TextSink_);
    else if (Preview_)
      put(*Preview_);
    else
      put(FileSink_);
  }
  // Whether every complete line in `lines` is known to be lossless, found for all at once.
  bool AllLossless(std::string_view lines) const;
  // Where the range takes every line and the selection and the action need nothing but
  // bytes, the complete lines of a lossless block are not cut out one by one: what no rule
  // changes goes out in long runs, and only the lines to change are looked at, found by
  // the pattern that selects them or changes them.
  enum class TBlockWay : unsigned char {
    None,       // line by line
    Found,      // the lines where BlockSearch_ finds its pattern (empty: no line changes)
    EveryLine,  // every line, changed at its start or end
  };
  void ChooseBlockWay();
  // The block from `whole` on: the line that began in the last block is cut as usual.
  void PassBlock(std::string_view block, std::size_t whole);
  // `lines` are complete lines (the last ends in LF).
  // `sink` is the one the lines go to (ToSink), fixed for the whole loop over lines.
  template <class TSink>
  void PassFound(TSink& sink, std::string_view lines);
  // The same where every occurrence is changed; then, for both, what is left of the block
  // and the counts of its `found` lines.
  template <class TSink>
  void PassFoundEvery(TSink& sink, std::string_view lines);
  template <class TSink>
  void PassedFound(TSink& sink, std::string_view lines, std::size_t written, std::int64_t found);
  template <class TSink>
  void PassEveryLine(TSink& sink, std::string_view lines);
  // The action at every occurrence of the line that holds one at `at`, up to `lineEnd`.
  template <class TSink>
  void ChangeEveryInLine(TSink& sink, std::string_view lines, std::size_t at, std::size_t lineEnd,
                         std::size_t& written);
  // Makes the action's change in the line [start, end) of `lines` whose text ends at
  // `textEnd`, whose pattern begins at `at` (npos: nowhere): what comes before the change
  // and is not written yet goes out first. `written` is where that begins, and afterwards
  // where what follows begins.
  template <class TSink>
  void ChangeInBlock(TSink& sink, std::string_view lines, std::size_t start, std::size_t end, std::size_t textEnd,
                     std::size_t at, std::size_t& written);
  // Every change in a block goes out so: what is not written yet up to `base` +
  // change.From, then the insert, then the line from `base` + change.To to its end at
  // `lineEnd`, where what follows begins.
  template <class TSink>
  static void WriteChange(TSink& sink, std::string_view lines, std::size_t base, const TActionProc::TByteChange& change,
                          std::size_t lineEnd, std::size_t& written);
  // Opens `working` for the target `target`: a target that is there already (open as
  // `oldTarget`, by its name or a link) keeps its place until the whole new content can
  // take it, so a failed or stopped run leaves it as it was. A target that is one of the
  // files `refused` (the source, the run log) or may not be written is refused before
  // anything is made. A device or a pipe is written directly, as it cannot be replaced.
  bool StartTarget(const std::string& target, std::span<const TFileId> refused, TFileReader& oldTarget,
                   TWorkingFile& working);
  // Says in the log that writing the target failed, and where the file size limit is
  // the reason, that too.
  [[gnu::cold]] void LogWriteFailure();
  // A rule's search hit a limit of the matcher in line FailedLine_: the file fails, naming it.
  bool RulesFailed() const { return RangeProc_.Failure || SelectionProc_.Failure || ActionProc_.Failure; }
  [[gnu::cold]] void LogMatchFailure();
  // Says in the log how long the run waited for the file's turn, where that was over a second.
  void LogWait(const TTurnWait& wait);
  // The log lines of a link of another user that is not followed, and of a source that
  // could not be opened (`error`: errno of the opening).
  void LogLinkSkipped(const std::string& path);
  [[gnu::cold]] void LogOpenFailure(int error);
  // Whether the run took `file` (open, shown as `path`) already, by this name or another:
  // the log says so, naming the first.
  bool TakenAlready(const TFileReader& file, const std::string& path, const TFolderEntry* listed);
  // Whether no other name leads to `file`: one name, reached without a link (`listed`: the
  // entry it was opened by, none for a name given by hand, which may be any).
  static bool Plain(const TFileReader& file, const TFolderEntry* listed);
  // The run takes `file` now, found as `listed`.
  void NoteTaken(const TFileReader& file, const std::string& path, const TFolderEntry* listed);
  // The file `replaced` (the source, or a target that was there) was replaced by what
  // `working` wrote.
  void NoteReplacement(const TFileId& replaced, const TWorkingFile& working, const std::string& path, bool sameFile,
                       bool plain);
  // Opens the source, for rewriting in same-file mode: a listed one as ProcessFile says.
  bool OpenSource(TFileReader& source, const std::string& path, bool sameFile, const TFolderEntry* listed);
  // A preview of the file `source`, open (`listed`: as ProcessFile's): the checks a
  // run makes of the source and the target before it writes, and the pass into the
  // preview's sink; nothing is written.
  bool PreviewFile(TFileReader& source, const std::string& sourcePath, const std::string& target, bool sameFile,
                   int coding, const TFolderEntry* listed);
  // Whether a run could write `target` (in same-file mode the source, open as `source`);
  // `created`: it is not there yet. A target that is there is left open in `existing`,
  // where given.
  bool TargetWritable(const std::string& target, bool sameFile, TFileReader& source, bool& created,
                      TFileReader* existing = nullptr) const;
  void LogCounts();
  // Closes the target, logs the counts and, where a working file was written, puts it in
  // the place of `replaced` (the source, or the target as it was: not open when there was
  // none); false (logged) when that fails. In `sameFile` mode a result that is the
  // source's content byte for byte replaces nothing.
  bool FinishFile(TFileReader& replaced, TWorkingFile* working, bool sameFile);
  // Keeps what `replaced` holds (not open: nothing was at `path`) in the run's history and
  // records what the file becomes; false (logged) when it cannot, and the file stays.
  bool RecordInHistory(const std::string& path, const TFileReader& replaced);
  // Finishes the copy into `file` (open, at `path`; in the folder `folder` where it was
  // opened in one, else -1) that a killed run left beside it (FinishCopyInto), and logs it.
  // False when it cannot be finished: the file is then neither read nor written.
  bool FinishCopyInto(const std::string& path, int folder, TFileReader& file);

  TActionProc ActionProc_;
  TSelectionProc SelectionProc_;
  TRangeProc RangeProc_;
  TRunLog* Log_ = nullptr;
  TRunProgress OwnProgress_;
  TRunProgress* Progress_ = &OwnProgress_;

  // Reused from file to file and line to line, so the pass allocates nothing per line.
  TFileWriter Target_;
  TFileSink FileSink_{Target_};
  TDiffSink* Preview_ = nullptr;         // the run's, in a preview: the lines go there, not to FileSink_
  TLineSink* TextSink_ = nullptr;        // PassText's: the lines go there, before any other
  THistoryRecorder* History_ = nullptr;  // the run's, where it keeps one
  std::string FoldersMadeBelow_;         // in a preview, where the row's run would make folders
  TReplacingDirectory Directory_;        // where same-file mode replaced the last file
  // While the profile runs, the files it took so far: a file is taken once in a run,
  // whatever names lead to it.
  std::optional<TTakenFiles> Taken_;
  std::string FileSource_;              // the file in progress
  std::string FileTarget_;              // where it goes (its source in same-file mode)
  std::optional<TFileCounts> Counted_;  // the counts of the file in progress, once logged
  std::optional<TargetWriter> Writer_;
  std::unique_ptr<char[]> Block_;
  std::size_t BlockRoom_ = 0;  // the size Block_ was made with
  // Bytes of the file in memory already, still to be cut: what is left of the head read
  // by LeftOut (in Block_), or of PassText's text. AheadEnded_ tells that the file ends there.
  std::string_view Ahead_;
  bool AheadEnded_ = false;
  std::string HeldLine_;  // the SOURCE/TARGET line of a file not yet known to be taken
  TLineBuffer Pending_;   // the start of a line that runs on into the next block
  // A line that grows past LongLineBytes where a block's changes are found near the
  // pattern's places (NearChange_) is not gathered: its bytes go out as they are read, but
  // for the last few, in Pending_, in which the pattern may begin, and only the first
  // occurrence is changed, as in any line. Whether its bytes are lossless is followed
  // piece by piece, a character cut by a piece's end (Carry) looked at whole.
  struct TLongLine {
    bool On = false;
    bool Changed = false;  // the first occurrence was found: the rest goes out as read
    bool Lossless = true;
    std::string Carry;
  };
  TLongLine Long_;
  // The block being cut: where its next line begins, what is known of its lines, and the
  // run of lines passed by, [RunStart, LineStart), whose lines all end by RunEnd.
  struct TCutting {
    std::string_view Block;
    std::size_t LineStart = 0;
    TLineOrigin Origin;
    bool Runs = false;
    bool RunOutside = false;  // the run is out of range, else in range and not selected
    std::size_t RunStart = 0, RunEnd = 0;
    std::int64_t RunLines = 0;
  } Cut_;
  TBlockWay BlockWay_ = TBlockWay::None;
  // The block pass's own search: it keeps no state between searches, and is made again
  // only when the pattern or the coding is another.
  TCodedPattern BlockSearch_;
  // The action's change where it lies at the pattern found, whatever line holds it.
  std::optional<TActionProc::TNearChange> NearChange_;
  TActionProc::TEdgeChange EdgeChange_;  // the action's insert, where the block way is EveryLine
  std::u16string Decoded_;               // the decoded line, when a rule needs it
  std::string Between_;                  // a line's inserts and what lies between them, at every match
  std::int64_t LinesHandedOn_ = 0;
  std::int64_t FailedLine_ = 0;  // the line whose search failed, 0 while none did
  // The lines of the file that hold bytes not valid in its coding (a single byte left over
  // in UTF-16 counts as one), and the coding it was passed in, after its byte order mark.
  std::int64_t NotValidLines_ = 0;
  int PassedCoding_ = CodingUtf8;
  std::uint64_t BlocksCut_ = 0;  // numbers the blocks for the lines' origins
};

}  // namespace qln
