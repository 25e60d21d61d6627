/*
 * Answers questions about one line from its bytes where it can, and decodes them only when
 * characters are needed. Const calls fill the mutable caches, so each answer is worked out once,
 * and decoding settles the lossless flag along with the text. In UTF-8, both position conversions
 * share an anchor, a byte offset paired with its code unit count, so rising positions scan only
 * the bytes since the last one.
 */
#include "engine/Line.h"

#include "platform/Codepage.h"

namespace qln {

// Buffer_ stays null here, so Decoded_ must start true to keep Whole from calling Decode.
TLine::TLine(std::u16string_view whole, std::string_view bytes, int coding, bool lossless)
    : Bytes_(bytes),
      Coding_(coding),
      Whole_(whole),
      Decoded_(true),
      Lossless_(lossless ? TKnown::Yes : TKnown::No) {}

bool TLine::CheckLossless() const {
  bool lossless;
  if (IsUtf8())
    lossless = IsWellFormedUtf8(Bytes_);
  else if (IsUtf16())
    lossless = Bytes_.size() % 2 == 0;
  else  // any other coding reads as ANSI but is written as UTF-8
    lossless = Coding_ == CodingAnsi;
  Lossless_ = lossless ? TKnown::Yes : TKnown::No;
  return lossless;
}

void TLine::Decode() const {
  Buffer_->clear();
  bool lossless;
  if (IsUtf8())
    lossless = DecodeUtf8(Bytes_, *Buffer_);
  else if (IsUtf16())
    lossless = DecodeUtf16(Bytes_, Coding_ == CodingUtf16BE, *Buffer_);
  else
    lossless = DecodeAnsi(Bytes_, *Buffer_) && Coding_ == CodingAnsi;
  // Whole_ is a view into the caller's buffer and holds only until that buffer changes.
  Whole_ = *Buffer_;
  Decoded_ = true;
  Lossless_ = lossless ? TKnown::Yes : TKnown::No;
}

std::u16string_view TLine::Whole() const {
  if (!Decoded_) Decode();
  return Whole_;
}

std::size_t TLine::TextLength() const {
  if (TextLength_ != std::string_view::npos) return TextLength_;
  if (Decoded_)
    TextLength_ = TextLengthOf(Whole_);
  else if (IsUtf16())
    TextLength_ = TextBytes().size() / 2;
  else if (!IsUtf8())
    TextLength_ = TextBytes().size();
  else if (Lossless())
    TextLength_ = UnitsBefore(TextBytes().size());
  else
    TextLength_ = TextLengthOf(Whole());
  return TextLength_;
}

bool TLine::Unterminated() const {
  if (Decoded_) return !Whole_.empty() && TextLengthOf(Whole_) == Whole_.size();
  return !Bytes_.empty() && TextBytes().size() == Bytes_.size();
}

std::size_t TLine::CountTextBytes() const {
  // The terminator: a final LF and a CR directly before it, as code units of the coding.
  const std::size_t unit = UnitBytes();
  const std::size_t low = Coding_ == CodingUtf16BE ? 1 : 0;  // where a unit's low byte stands
  // In UTF-16LE, 61 00 0D 00 0A 00 shrinks from 6 bytes to 4 at the LF, then to 2 at the CR.
  const auto endsWith = [&](std::size_t n, char c) {
    if (n < unit) return false;
    const char* last = Bytes_.data() + n - unit;
    return last[low] == c && (unit == 1 || last[1 - low] == 0);
  };
  std::size_t n = Bytes_.size();
  if (endsWith(n, '\n')) {
    n -= unit;
    if (endsWith(n, '\r')) n -= unit;
  }
  return n;
}

std::size_t TLine::UnitsBefore(std::size_t offset) const {
  if (!IsUtf8()) return offset / UnitBytes();
  // The anchor only counts forward, so an earlier offset restarts from the line's beginning.
  if (offset < AnchorByte_) AnchorByte_ = AnchorUnits_ = 0;
  AnchorUnits_ += Utf16Length(Bytes_.substr(AnchorByte_, offset - AnchorByte_));
  AnchorByte_ = offset;
  return AnchorUnits_;
}

std::size_t TLine::ByteOffset(std::size_t units) const {
  if (!IsUtf8()) {
    const std::size_t offset = units * UnitBytes();
    return offset <= Bytes_.size() ? offset : std::string_view::npos;
  }
  if (units < AnchorUnits_) AnchorByte_ = AnchorUnits_ = 0;
  const std::size_t more = Utf8Offset(Bytes_.substr(AnchorByte_), units - AnchorUnits_);
  // A four-byte character is two code units, so asking for one unit ends inside it; the anchor
  // then stays where it was.
  if (more == std::string_view::npos) return more;
  AnchorByte_ += more;
  AnchorUnits_ = units;
  return AnchorByte_;
}

}  // namespace qln
