#pragma once
// The sink of a preview: what the file pass would write, shown as a unified diff of the
// source and what the rules make of it, made as the pass goes, so that the diff applied to
// the source gives the file the run writes. The pass tells per line whether it goes out as
// read, so no lines are compared but each one with what it became, and only the three
// lines of context before a change are held. A hunk is held until its counts are known; a
// file whose diff grows larger than HoldLimit is passed twice, the first time to learn the
// counts of its large hunks, which then go out as they are made.
//
// A file is shown when what the run writes would change the file written: the source
// rewritten, a target made, or a target that is there replaced by another content (read
// alongside the pass, TSameContent). A comment line before the header says where a target
// is made or replaced; where the rules change nothing in the source it stands alone,
// without a header, since a header without a hunk is no patch.
//
// UTF-8 lines show as they are in the file (a byte order mark at the start of the first
// line); ANSI and UTF-16 lines show converted to UTF-8, after a line naming the coding.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pass/Linesink.h"
#include "engine/pass/Samecontent.h"
#include "platform/Files.h"

namespace qln {

class TDiffSink final : public TLineSink {
 public:
  // Where the diff's text goes, a piece at a time.
  using TOutput = std::function<void(std::string_view)>;
  explicit TDiffSink(TOutput output) : Output_(std::move(output)) {}

  // The diff a file may hold before it is passed twice, and the changed lines gathered
  // before they go into their hunk.
  static constexpr std::size_t HoldLimit = 1024 * 1024;
  static constexpr std::size_t GroupLimit = 64 * 1024;

  // What the run writes the result to.
  enum class TTarget : unsigned char {
    Source,    // same-file mode: the source itself
    New,       // a target that is not there yet
    Existing,  // a target that is there, which the result replaces
  };
  // A file begins: `sourcePath` is read in `coding`, the run would write `targetPath`.
  // An existing target is read from `existing` (open at its start; none: it is taken to
  // differ), and the file is shown only where the result is another content. After
  // SecondPass() said so, the same file is started again with `secondPass`.
  void StartFile(const std::string& sourcePath, const std::string& targetPath, int coding, TTarget target,
                 TFileReader* existing = nullptr, bool secondPass = false);
  // The run would make `folder` before the next file's target goes into it: the next file
  // shown says so first.
  void MakesFolder(const std::string& folder) { FolderMade_ = folder; }
  // The file's diff goes out, or, where SecondPass() is true afterwards, waits for the
  // file's second pass. `modified`: the lines the action counted as modified.
  void FinishFile(std::int64_t modified);
  bool SecondPass() const { return Mode_ == TMode::Counting; }
  // Whether the last file finished would change the file the run writes.
  bool WouldChangeFile() const { return Changes_; }

  // What the last file finished showed: the lines removed and added (none: not shown).
  std::int64_t Removed = 0;
  std::int64_t Added = 0;
  // Told of every file shown, after its diff went out: the target, its lines removed and
  // added, and what the run does with it.
  std::function<void(const std::string& target, std::int64_t removed, std::int64_t added, TTarget what)> FileShown;
  // Over all files: those that would change, and the lines the action counted as
  // modified in them.
  std::int64_t FilesChanged = 0;
  std::int64_t LinesModified = 0;

  void WriteMark(std::string_view mark) override;
  void Keep(std::string_view lines) override;
  void StartLine(std::string_view line) override;
  void Write(std::string_view bytes) override;
  void Write(std::string_view first, std::string_view second, std::string_view third) override;
  void EndLine() override;
  void ChangeInBlock(std::string_view before, std::string_view insert, std::string_view after) override;
  bool Differs() const override { return Differs_; }

 private:
  enum class TMode : unsigned char {
    Holding,    // the file's diff is held until its end
    Counting,   // too large: the hunks are only counted, for the second pass
    Streaming,  // the second pass: large hunks go out as they are made
  };
  struct TLargeHunk {
    std::size_t Index = 0;
    std::int64_t OldCount = 0, NewCount = 0;
  };

  // The end of the line of `bytes` that begins at `from` (after its LF, or the end).
  std::size_t LineEnd(std::string_view bytes, std::size_t from) const;
  // Where the last `count` lines of `lines` begin (0 when it holds no more).
  std::size_t LastLinesStart(std::string_view lines, int count) const;
  std::int64_t CountLines(std::string_view lines) const;
  // Whether `line` ends in LF (a code unit of its own in UTF-16).
  bool Terminated(std::string_view line) const;
  // `bytes` in `coding` as the diff shows them: the same, or converted to UTF-8 into
  // `scratch` (a byte left over after UTF-16 code units as U+FFFD).
  std::string_view Shown(std::string_view bytes, int coding, std::string& scratch);

  // Bytes the run writes, in order: compared with the existing target's.
  void Written(std::string_view bytes) {
    if (Comparing_) Existing_.Feed(bytes);
  }
  // Whole source lines that go out as read.
  void KeepLines(std::string_view lines);
  // A source line and what it became, both with the byte order mark where it belongs.
  void LinePassed(std::string_view source, std::string_view written);
  // The same, the mark put in place: the source line stays context where the run writes
  // it as it was read, before or after lines of its own.
  void Compare(std::string_view source, std::string_view written);
  // The last line held, with what came after it.
  void PassHeld();
  // Where one of the whole lines of `written` is `line`; npos where none is.
  std::size_t WholeLineAt(std::string_view written, std::string_view line) const;
  void KeptLine(std::string_view line);
  void ChangedLine(std::string_view source, std::string_view written, bool hasSource);
  // A change's parts: its hunk opened, with the context held before it; a source line
  // removed and a line added (each as shown, the second in pieces); the group flushed when
  // it is large.
  void StartChange();
  void Removal(std::string_view shown);
  void Addition(std::initializer_list<std::string_view> shown);
  void EndChange();
  void OpenHunk();
  void PutContext(std::string_view line);
  // Appends a line (in pieces) with its sign to `to` ("\ No newline at end of file" after
  // a last line).
  void AppendLine(std::string& to, char sign, std::initializer_list<std::string_view> line);
  void FlushGroup();
  void CloseHunk();
  // Hunk text: held, counted or sent out as the mode says.
  void Put(std::string_view text);
  // Appends `text` to held text, with which it fits in HoldLimit.
  static void Hold(std::string& to, std::string_view text);
  // Too large to hold: the file is passed again once its large hunks are counted.
  void StopHolding();
  void PutFileHeader(std::string& to);
  // The folder the run would make first, where there is one, said once.
  void PutFolderMade(std::string& to);
  // Whether the file the run writes would change; known at the end of the first pass.
  bool WouldChange();
  // Whether it is known before the file's end that it changes: a new target, or a source
  // rewritten that differs already; its hunks then go out as they close.
  bool ChangeKnown() const;
  std::string HunkHeader(std::int64_t oldCount, std::int64_t newCount) const;

  TOutput Output_;
  std::string SourcePath_, TargetPath_;
  std::string FolderMade_;  // to be said before the next file's header
  int Coding_ = 0;
  TTarget Target_ = TTarget::Source;
  bool Differs_ = false;    // from the source
  bool Changes_ = false;    // the file written: WouldChange()
  bool Comparing_ = false;  // with the existing target, in the first pass
  TSameContent Existing_;
  TMode Mode_ = TMode::Holding;
  std::vector<TLargeHunk> Large_;  // found by the first pass
  std::size_t LargeNext_ = 0;      // the next of them to come
  bool StreamingHunk_ = false;     // the open hunk goes out as it is made
  std::size_t HunksSent_ = 0;      // by the first pass, before it found the diff too large

  std::string SourceMark_, WrittenMark_;    // a byte order mark not yet put before a line
  std::int64_t OldLine_ = 0, NewLine_ = 0;  // the lines passed on either side

  // The line being passed: how many of its bytes were written back as they are, or,
  // once something else was written, all that was written for it.
  std::string_view Line_;
  std::size_t Same_ = 0;
  bool Other_ = false;
  std::string Written_;

  // The last line of UTF-16, held for a byte left over that belongs to it: as read, and
  // as written.
  bool LastHeld_ = false;
  std::string HeldSource_, HeldWritten_;

  // The last lines kept, at most three, oldest first, as read.
  std::string Ring_[3];
  int RingStart_ = 0, RingSize_ = 0;
  int Trailing_ = 0;  // context lines after the hunk's last change
  int Gap_ = 0;       // kept lines after those

  bool InHunk_ = false;
  std::size_t HunkIndex_ = 0;
  std::int64_t HunkOldStart_ = 0, HunkNewStart_ = 0, HunkOldCount_ = 0, HunkNewCount_ = 0;
  std::size_t HunkBytes_ = 0;
  std::string Hunk_, Removed_, AddedText_, FileText_;
  bool HeaderSent_ = false;
  std::string ShownSource_, ShownWritten_, Context_;
  std::u16string Decoded_;
};

}  // namespace qln
