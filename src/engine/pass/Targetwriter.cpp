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

void TargetWriter::WriteChanged(const TLine& line, std::span<const TTextChange> changes) {
  const std::u16string_view whole = line.Whole();
  std::u16string& pending = Pending_;
  pending.clear();
  std::size_t kept = 0;  // the code units before this are written or pending
  for (const TTextChange& change : changes) {
    if (KeepsBytes(line.Coding()))
      WriteKept(line, kept, change.From, pending);
    else
      pending.append(whole.substr(kept, change.From - kept));
    pending.append(change.Insert);
    kept = change.To;
  }
  if (KeepsBytes(line.Coding()))
    WriteKept(line, kept, whole.size(), pending);
  else
    pending.append(whole.substr(kept));
  WriteText(pending);
}

// A surrogate pair that a change cuts in two is no longer the character its bytes stand
// for: its halves are written with the insert, as the text they now are.
void TargetWriter::WriteKept(const TLine& line, std::size_t from, std::size_t to, std::u16string& pending) {
  const std::u16string_view whole = line.Whole();
  if (from >= to) return;
  std::size_t head = line.ByteOffset(from);
  if (head == std::string_view::npos) {
    pending += whole[from++];
    head = line.ByteOffset(from);
  }
  std::size_t last = to;
  std::size_t tail = line.ByteOffset(last);
  if (tail == std::string_view::npos) tail = line.ByteOffset(--last);
  if (last <= from) {
    pending.append(whole.substr(from, to - from));
    return;
  }
  WriteText(pending);
  pending.clear();
  WriteBytes(line.Bytes().substr(head, tail - head));
  pending.append(whole.substr(last, to - last));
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
    case TKind::Several:
      WriteSeveral(line, change);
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

void TargetWriter::WriteSeveral(const TLine& line, const TLineChange& change) {
  if (!change.InBytes) {
    WriteChanged(line, change.Changes);
    return;
  }
  // The bytes between the changes as they were read.
  const std::string_view bytes = line.Bytes();
  std::size_t kept = 0;
  for (const TTextChange& piece : change.Changes) {
    WriteBytes(bytes.substr(kept, piece.From - kept));
    WriteBytes(piece.Bytes);
    kept = piece.To;
  }
  WriteBytes(bytes.substr(kept));
}

void TargetWriter::WriteNewLine(std::string_view text) {
  WriteBytes(text);
  WriteText(NewLineEnd);
}

void TargetWriter::Encode(std::u16string_view text, std::string& out) const { EncodeText(Coding, text, out); }

}  // namespace qln
