#pragma once
// The writer of one target file, the one place where the pass's lines are written: lines
// no rule changed as they were read, and what the action answered for a selected line
// (TLineChange), text encoded in the file's current coding, all handed to the sink of the
// run or the preview.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/pass/Filesink.h"
#include "engine/pass/Linesink.h"
#include "engine/rules/Line.h"
#include "engine/rules/Linechange.h"

namespace qln {

class TargetWriter {
 public:
  // A run's file sink is called directly, any other sink through TLineSink.
  TargetWriter(TFileSink& sink, int coding) : Coding(coding), Sink_(sink), File_(&sink) {}
  TargetWriter(TLineSink& sink, int coding) : Coding(coding), Sink_(sink), File_(nullptr) {}

  // The file's current coding; a byte order mark may switch UTF-16 LE and BE.
  int Coding;

  // Writes `text` encoded by Coding; the text carries its own terminator.
  void WriteText(std::u16string_view text) { WriteText({text}); }
  // Writes the pieces as the one text they make together (a surrogate pair split between
  // two of them is one character). A long text is encoded a block at a time, so it never
  // needs an encoded copy of its whole.
  void WriteText(std::initializer_list<std::u16string_view> pieces);
  // Appends `text` encoded as WriteText would write it.
  void Encode(std::u16string_view text, std::string& out) const;
  // Writes a line that no rule changed: its bytes as they were read, whatever they hold.
  // Only in a coding that is encoded again (KeepsBytes) does it go out as its text; a line
  // decoded by no rule is decoded here a piece at a time.
  void WriteLine(const TLine& line) {
    if (KeepsBytes(line.Coding()))
      WriteBytes(line.Bytes());
    else if (line.IsDecoded())
      WriteText(line.Whole());
    else
      WriteDecoding(line);
  }
  // Writes what becomes of `line`, a selected line, as the action answered. Inline for
  // the answers most lines get: kept, or changed in their bytes.
  void Write(const TLine& line, const TLineChange& change) {
    if (change.Kind == TLineChange::TKind::Spliced && change.InBytes) {
      const std::string_view bytes = line.Bytes();
      WriteBytes(bytes.substr(0, change.From), change.Bytes, bytes.substr(change.To));
    } else if (change.Kind == TLineChange::TKind::Kept) {
      WriteLine(line);
    } else {
      WriteOtherwise(line, change);
    }
  }
  // Writes `line` changed in its characters: the code units [from, to) give way to
  // `insert`. Only what the change writes is encoded: the bytes before and after it go out
  // as they were read, valid in the coding or not, save the halves of a character it splits.
  void WriteChanged(const TLine& line, std::size_t from, std::size_t to, std::u16string_view insert) {
    const TTextChange change{from, to, insert};
    WriteChanged(line, std::span(&change, 1));
  }
  // The same for several changes, in order and not overlapping.
  void WriteChanged(const TLine& line, std::span<const TTextChange> changes);
  // Writes bytes as they are (the byte order mark, the unchanged parts of a lossless line).
  // A run's file sink is called directly: most lines are one such call.
  void WriteBytes(std::string_view bytes) {
    if (File_)
      File_->Write(bytes);
    else
      Sink_.Write(bytes);
  }
  void WriteBytes(std::string_view first, std::string_view second, std::string_view third) {
    if (File_)
      File_->Write(first, second, third);
    else
      Sink_.Write(first, second, third);
  }

 private:
  void WriteDecoding(const TLine& line);
  // Write for the other answers.
  void WriteOtherwise(const TLine& line, const TLineChange& change);
  // Several changes of the line (TLineChange::TKind::Several).
  void WriteSeveral(const TLine& line, const TLineChange& change);
  // A new line: `text`, in the file's coding, and NewLineEnd.
  void WriteNewLine(std::string_view text);
  // Writes the code units [from, to) of the line as they were read, save a half of a
  // surrogate pair at either end, which joins `pending`, the text still to be encoded.
  void WriteKept(const TLine& line, std::size_t from, std::size_t to, std::u16string& pending);
  // Encodes and writes `text`, which ends in no high surrogate that wants its other half.
  void WriteBlock(std::u16string_view text);

  TLineSink& Sink_;
  TFileSink* File_;         // Sink_, when it is a run's
  std::u16string Decoded_;  // a piece of a line being decoded
  std::u16string Pending_;  // the text of a change still to be encoded
  std::string Encoded_;
};

}  // namespace qln
