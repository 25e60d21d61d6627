#pragma once
// Where the file pass puts what it makes of a source file, line by line. The pass tells,
// for every source line, whether it goes out exactly as it was read (Keep, in runs of
// whole lines) or what is written in its place (StartLine ... EndLine, or ChangeInBlock),
// so a sink knows per line whether the written bytes are the read bytes. A run writes the
// target through TFileSink; a preview shows the difference through TDiffSink.

#include <string_view>

namespace qln {

class TLineSink {
 public:
  TLineSink() = default;
  TLineSink(const TLineSink&) = delete;
  TLineSink& operator=(const TLineSink&) = delete;
  virtual ~TLineSink() = default;

  // The byte order mark, which goes out before the first line as it was read.
  virtual void WriteMark(std::string_view mark) = 0;
  // Whole source lines (the last may lack its LF at the file's end) that go out as read.
  virtual void Keep(std::string_view lines) = 0;
  // The source line `line` (its terminator included): what Write gets until EndLine is
  // what it becomes, nothing when it is removed. `line` stays valid until EndLine.
  virtual void StartLine(std::string_view line) = 0;
  virtual void Write(std::string_view bytes) = 0;
  // The three one after the other (a line's pieces around a change).
  virtual void Write(std::string_view first, std::string_view second, std::string_view third) = 0;
  virtual void EndLine() = 0;
  // Inside a block read from the source: `before` runs from where the last line went out
  // to a change in the line after it (whole lines that go out as read, then the start of
  // the changed line), `insert` is written in place of the bytes between `before` and
  // `after`, and `after` runs to the end of the changed line. The three pieces lie in one
  // block, `before` and `after` in that order, so the line is whole there.
  virtual void ChangeInBlock(std::string_view before, std::string_view insert, std::string_view after) = 0;
  // Whether anything written since the file's start differs from what was read: a file
  // for which this is false would get its own content back, byte for byte.
  virtual bool Differs() const = 0;
};

}  // namespace qln
