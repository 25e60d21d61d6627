/*
 * Answers what is asked of one line from its bytes where it can, and decodes the line only when
 * its characters are needed. The const methods store what they find in mutable members, so one
 * line must not be shared between threads without a lock. Fixed-width codings turn units into
 * bytes by arithmetic; UTF-8 counts on from a stored anchor, which UnitsBefore and CountUnits both
 * move.
 */
#include "engine/rules/Line.h"

#include <algorithm>

#include "platform/Codepage.h"

namespace qln {

// Buffer_ stays null here; Decoded_ being true keeps Whole() from ever calling Decode(), which
// would dereference it.
TLine::TLine(std::u16string_view whole, std::string_view bytes, int coding, bool lossless)
    : Bytes_(bytes), Coding_(coding), Whole_(whole), Decoded_(true), Lossless_(lossless ? TKnown::Yes : TKnown::No) {}

bool TLine::CheckLossless() const {
  const bool lossless = IsLosslessText(Coding_, Bytes_);
  Lossless_ = lossless ? TKnown::Yes : TKnown::No;
  return lossless;
}

void TLine::Decode() const {
  Buffer_->clear();
  const bool lossless = DecodeText(Coding_, Bytes_, *Buffer_);
  // Taken only after decoding, since the buffer may reallocate as it grows and leave an earlier
  // view dangling.
  Whole_ = *Buffer_;
  Decoded_ = true;
  Lossless_ = lossless ? TKnown::Yes : TKnown::No;
}

std::size_t TLine::DecodePiece(std::size_t from, std::size_t limit, std::u16string& out) const {
  std::size_t end = from + limit;
  if (end >= Bytes_.size()) {
    end = Bytes_.size();
  } else if (IsUtf8()) {
    // Decoding begins afresh at a byte that cannot continue a sequence, so a piece may end
    // before one; where the three bytes before it continue one too, the longest sequence
    // that could take it in begins before them and ends there, so it may end there too.
    const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(Bytes_[at]) & 0xC0) == 0x80; };
    // With `from` 0, `limit` 8 and a three-byte character at bytes 7 to 9, byte 8 continues a
    // sequence and byte 7 does not, so the piece ends at 7.
    std::size_t at = end;
    while (at + 3 > end && continues(at)) --at;
    if (!continues(at)) end = at;
  }
  DecodeText(Coding_, Bytes_.substr(from, end - from), out);
  return end;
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

std::size_t TLine::CountUtf16TextBytes() const {
  std::size_t n = Bytes_.size();
  // LF is 0A 00 in little endian and 00 0A in big endian, so `low` picks the byte to compare and
  // the other must be zero.
  const std::size_t low = Coding_ == CodingUtf16BE ? 1 : 0;  // where a unit's low byte stands
  const auto endsWith = [&](std::size_t end, char c) {
    return end >= 2 && Bytes_[end - 2 + low] == c && Bytes_[end - 1 - low] == 0;
  };
  if (endsWith(n, '\n')) {
    n -= 2;
    if (endsWith(n, '\r')) n -= 2;
  }
  return n;
}

std::size_t TLine::UnitsBefore(std::size_t offset) const {
  if (!IsUtf8()) return offset / UnitBytes();
  if (offset < AnchorByte_) AnchorByte_ = AnchorUnits_ = 0;
  AnchorUnits_ += Utf16Length(Bytes_.substr(AnchorByte_, offset - AnchorByte_));
  AnchorByte_ = offset;
  return AnchorUnits_;
}

std::size_t TLine::ByteOffset(std::size_t units) const {
  if (IsUtf8()) return Utf8UnitsEnd(Bytes_, units);
  return std::min(units * UnitBytes(), Bytes_.size());
}

bool TLine::TextHolds(std::size_t units) const {
  const std::size_t bytes = TextBytes().size();
  if (!IsUtf8()) return units <= bytes / UnitBytes();
  // Every code unit takes a byte at least.
  if (units > bytes) return false;
  if (TextLength_ != std::string_view::npos) return units <= TextLength_;
  // Past the end or inside a surrogate pair: only the length tells which.
  return CountUnits(units) != std::string_view::npos || units <= TextLength();
}

std::size_t TLine::TextOffset(std::size_t units) const {
  const std::size_t bytes = TextBytes().size();
  if (!IsUtf8()) return std::min(units, bytes / UnitBytes()) * UnitBytes();
  if (units >= bytes || (TextLength_ != std::string_view::npos && units >= TextLength_)) return bytes;
  const std::size_t at = CountUnits(units);
  if (at != std::string_view::npos) return at;
  // CountUnits gives npos for two reasons, and the length tells them apart. In a text of one
  // four-byte character (two units), 1 unit falls inside the pair and gives npos; 3 units lie past
  // the end and give 4.
  return units >= TextLength() ? bytes : std::string_view::npos;
}

std::size_t TLine::CountUnits(std::size_t units) const {
  const std::string_view text = TextBytes();
  // Counting only runs forward: a smaller `units` would wrap the subtraction below, and an anchor
  // that UnitsBefore left within the terminator would make substr throw.
  if (units < AnchorUnits_ || AnchorByte_ > text.size()) AnchorByte_ = AnchorUnits_ = 0;
  const std::size_t more = Utf8Offset(text.substr(AnchorByte_), units - AnchorUnits_);
  if (more == std::string_view::npos) return more;
  AnchorByte_ += more;
  AnchorUnits_ = units;
  return AnchorByte_;
}

}  // namespace qln
