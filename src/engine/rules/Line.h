#pragma once
// One line of a source file as the rule objects see it: the bytes it has in the file,
// and its characters (UTF-16 code units), decoded only when a rule asks for them. Tests
// and changes that give the same result on the bytes run there, so most lines are never
// decoded and go out as they came in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace qln {

// What the file pass knows of a line besides its bytes.
struct TLineOrigin {
  // The line is known to be lossless (its block was checked all at once).
  bool Lossless = false;
  // The line lies in the block numbered Block, which ends at BlockEnd; the numbers never
  // repeat within a run. 0 for a line pieced together from two blocks, or made elsewhere.
  std::uint64_t Block = 0;
  const char* BlockEnd = nullptr;
};

class TLine {
 public:
  // The line `bytes` (terminator included) in `coding`; decoded into `buffer` on demand.
  TLine(std::string_view bytes, int coding, std::u16string& buffer, const TLineOrigin& origin = {})
      : Bytes_(bytes),
        Coding_(coding),
        Buffer_(&buffer),
        Lossless_(origin.Lossless ? TKnown::Yes : TKnown::Unknown),
        Block_(origin.Block),
        BlockEnd_(origin.BlockEnd) {}
  // A line decoded already; `lossless` when encoding `whole` in `coding` gives `bytes`.
  TLine(std::u16string_view whole, std::string_view bytes, int coding, bool lossless);
  TLine(const TLine&) = delete;
  TLine& operator=(const TLine&) = delete;

  // The line as it stands in the file, in its coding.
  std::string_view Bytes() const { return Bytes_; }
  int Coding() const { return Coding_; }
  // Bytes is exactly what encoding Whole gives: they are valid in the coding, and a change
  // may be made in them directly.
  bool Lossless() const { return Lossless_ == TKnown::Unknown ? CheckLossless() : Lossless_ == TKnown::Yes; }

  // The decoded line, terminator included.
  std::u16string_view Whole() const;
  // The number of leading code units that are the line's text; the rest is its terminator.
  std::size_t TextLength() const;
  std::u16string_view Text() const { return Whole().substr(0, TextLength()); }
  std::u16string_view Terminator() const { return Whole().substr(TextLength()); }
  // The line holds characters but no terminator (a last line without line break).
  bool Unterminated() const;

  // ---- the same line in its bytes ----
  bool IsDecoded() const { return Decoded_; }
  // The bytes of the text, without those of the terminator.
  std::string_view TextBytes() const {
    if (TextBytes_ == std::string_view::npos) TextBytes_ = IsUtf16() ? CountUtf16TextBytes() : CountTextBytes();
    return Bytes_.substr(0, TextBytes_);
  }
  // The size in bytes of one code unit of the file: 2 in UTF-16, else 1. A pattern
  // found in the bytes is found in the text only at a multiple of it.
  std::size_t UnitBytes() const { return IsUtf16() ? 2 : 1; }
  // In a lossless line: the number of code units before byte `offset` (which begins a
  // character).
  std::size_t UnitsBefore(std::size_t offset) const;
  // In any line: the byte offset where its first `units` code units end (counted as Whole()
  // holds them, so a malformed sequence of UTF-8 is one U+FFFD); npos between the halves
  // of a surrogate pair.
  std::size_t ByteOffset(std::size_t units) const;
  // In a lossless line, for positions given in code units: whether the text holds at
  // least `units` of them, and the byte offset where its first `units` end (the text's
  // end when it holds fewer; npos when that is inside a character). Only as many are
  // counted as the answer needs: none in a coding of fixed width, in UTF-8 no further
  // than `units`, one byte each while the text is ASCII.
  bool TextHolds(std::size_t units) const;
  std::size_t TextOffset(std::size_t units) const;
  // Decodes the bytes from `from` on, about `limit` of them (an even number, 8 or more)
  // up to where a character may begin, appending to `out` exactly what decoding the whole
  // line gives for them; returns where the next piece begins (Bytes().size() at the end).
  // So a long line goes out a piece at a time, without its whole text in memory.
  std::size_t DecodePiece(std::size_t from, std::size_t limit, std::u16string& out) const;
  // The number of the block the line lies in (0: none), and the bytes from the line's
  // start to that block's end (the line alone when it lies in none), so that one search
  // can serve the lines that follow.
  std::uint64_t Block() const { return Block_; }
  std::string_view Ahead() const {
    return Block_ == 0 ? Bytes_ : std::string_view(Bytes_.data(), static_cast<std::size_t>(BlockEnd_ - Bytes_.data()));
  }

 private:
  enum class TKnown : unsigned char { No, Yes, Unknown };
  // How the coding decodes: ANSI for 0 and every value other than 1, 2 and 3.
  bool IsUtf8() const { return Coding_ == CodingUtf8; }
  bool IsUtf16() const { return Coding_ == CodingUtf16LE || Coding_ == CodingUtf16BE; }
  void Decode() const;
  bool CheckLossless() const;
  std::size_t CountTextBytes() const;
  std::size_t CountUtf16TextBytes() const;
  // In lossless UTF-8: where the text's first `units` code units end, counted on from the
  // anchor; npos past the text's end or between the halves of a surrogate pair.
  std::size_t CountUnits(std::size_t units) const;

  std::string_view Bytes_;
  int Coding_;
  std::u16string* Buffer_ = nullptr;
  mutable std::u16string_view Whole_;
  mutable bool Decoded_ = false;
  mutable TKnown Lossless_ = TKnown::Unknown;
  mutable std::size_t TextLength_ = std::string_view::npos;  // npos until known
  mutable std::size_t TextBytes_ = std::string_view::npos;   // npos until known
  // A place where a character begins, as a byte offset and as code units: counting goes on
  // from the last one found, so that the places of one change are counted once.
  mutable std::size_t AnchorByte_ = 0, AnchorUnits_ = 0;
  std::uint64_t Block_ = 0;
  const char* BlockEnd_ = nullptr;
};

// The number of bytes of `bytes`, a line in a single-byte coding (terminator included),
// that are its text: the terminator is a final LF and a CR directly before it.
inline std::size_t TextBytesOf(std::string_view bytes) {
  std::size_t n = bytes.size();
  if (n > 0 && bytes[n - 1] == '\n' && --n > 0 && bytes[n - 1] == '\r') --n;
  return n;
}

inline std::size_t TLine::CountTextBytes() const { return TextBytesOf(Bytes_); }

// The terminator is the final LF together with a CR directly before it, or nothing;
// a CR anywhere else is an ordinary character of the text.
inline std::size_t TextLengthOf(std::u16string_view whole) {
  std::size_t n = whole.size();
  if (n == 0 || whole[n - 1] != u'\n') return n;
  --n;
  if (n > 0 && whole[n - 1] == u'\r') --n;
  return n;
}

}  // namespace qln
