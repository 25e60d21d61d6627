#include "engine/pass/Targetwriter.h"

#include <algorithm>

#include "platform/Codepage.h"

namespace qln {

namespace {

// The code units encoded at once, and the bytes of a line decoded at once: large enough
// to cost nothing for a line of usual length, small enough to be no memory worth naming.
constexpr std::size_t BlockUnits = 64 * 1024;
constexpr std::size_t PieceBytes = 64 * 1024;

}  // namespace

void TargetWriter::WriteText(std::initializer_list<std::u16string_view> pieces) {
  // UTF-16 writes every code unit as it is; the other codings write a surrogate pair as
  // one character, so a high surrogate at the end of a block waits for what follows.
  const bool pairs = Coding != CodingUtf16LE && Coding != CodingUtf16BE;
  char16_t held = 0;
  for (std::u16string_view piece : pieces) {
    while (!piece.empty()) {
      if (held != 0) {
        const char16_t pair[2] = {held, piece[0]};
        const std::size_t low = IsLowSurrogate(piece[0]) ? 1 : 0;
        WriteBlock(std::u16string_view(pair, 1 + low));
        piece.remove_prefix(low);
        held = 0;
        continue;
      }
      std::size_t take = std::min(piece.size(), BlockUnits);
      if (pairs && IsHighSurrogate(piece[take - 1])) held = piece[--take];
      WriteBlock(piece.substr(0, take));
      piece.remove_prefix(held != 0 ? take + 1 : take);
    }
  }
  if (held != 0) WriteBlock(std::u16string_view(&held, 1));
}

void TargetWriter::WriteBlock(std::u16string_view text) {
  if (text.empty()) return;
  Encoded_.clear();
  Encode(text, Encoded_);
  WriteBytes(Encoded_);
}

void TargetWriter::WriteDecoding(const TLine& line) {
  for (std::size_t at = 0; at < line.Bytes().size();) {
    Decoded_.clear();
    at = line.DecodePiece(at, PieceBytes, Decoded_);
    WriteBlock(Decoded_);
  }
}

void TargetWriter::WriteChanged(const TLine& line, std::size_t from, std::size_t to, std::u16string_view insert) {
  const std::u16string_view whole = line.Whole();
  if (!KeepsBytes(line.Coding())) {
    WriteText({whole.substr(0, from), insert, whole.substr(to)});
    return;
  }
  // A surrogate pair that the change cuts in two is no longer the character its bytes
  // stand for: its halves are written with the insert, as the text they now are.
  std::size_t keptBefore = from, keptAfter = to;
  std::size_t head = line.ByteOffset(keptBefore);
  if (head == std::string_view::npos) head = line.ByteOffset(--keptBefore);
  std::size_t tail = line.ByteOffset(keptAfter);
  if (tail == std::string_view::npos) tail = line.ByteOffset(++keptAfter);
  const std::string_view bytes = line.Bytes();
  WriteBytes(bytes.substr(0, head));
  WriteText({whole.substr(keptBefore, from - keptBefore), insert, whole.substr(to, keptAfter - to)});
  WriteBytes(bytes.substr(tail));
}

void TargetWriter::WriteOtherwise(const TLine& line, const TLineChange& change) {
  using TKind = TLineChange::TKind;
  switch (change.Kind) {
    case TKind::Kept:
      WriteLine(line);
      return;
    case TKind::Removed:
      return;
    case TKind::Replaced:
      WriteNewLine(change.Bytes);
      return;
    case TKind::LineBefore:
      WriteNewLine(change.Bytes);
      WriteLine(line);
      return;
    case TKind::LineAfter:
      WriteLine(line);
      // A last line without terminator is ended first, so the new line stands on its own.
      if (line.Unterminated()) WriteText(NewLineEnd);
      WriteNewLine(change.Bytes);
      return;
    case TKind::Spliced:
      break;
  }
  if (change.InBytes) {
    const std::string_view bytes = line.Bytes();
    WriteBytes(bytes.substr(0, change.From), change.Bytes, bytes.substr(change.To));
  } else {
    WriteChanged(line, change.From, change.To, change.Insert);
  }
}

void TargetWriter::WriteNewLine(std::string_view text) {
  WriteBytes(text);
  WriteText(NewLineEnd);
}

void TargetWriter::Encode(std::u16string_view text, std::string& out) const { EncodeText(Coding, text, out); }

}  // namespace qln
