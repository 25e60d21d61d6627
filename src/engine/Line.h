#pragma once
// One line of a source file as the rule objects see it: the bytes it has in the file,
// and its characters (UTF-16 code units), decoded only when a rule asks for them. Tests
// and changes that give the same result on the bytes run there, so most lines are never
// decoded and go out as they came in.

#include <cstddef>
#include <string>
#include <string_view>

namespace qln {

class TLine {
 public:
  // The line `bytes` (terminator included) in `coding`; decoded into `buffer` on demand.
  // `lossless` when the caller knows already that the line is (Lossless below).
  TLine(std::string_view bytes, int coding, std::u16string& buffer, bool lossless = false)
      : Bytes_(bytes), Coding_(coding), Buffer_(&buffer), Lossless_(lossless ? TKnown::Yes : TKnown::Unknown) {}
  // A line decoded already; `lossless` when encoding `whole` in `coding` gives `bytes`.
  TLine(std::u16string_view whole, std::string_view bytes, int coding, bool lossless);
  TLine(const TLine&) = delete;
  TLine& operator=(const TLine&) = delete;

  // The line as it stands in the file, in its coding.
  std::string_view Bytes() const { return Bytes_; }
  int Coding() const { return Coding_; }
  // Bytes is exactly what encoding Whole gives, so an unchanged line may be copied as is.
  bool Lossless() const;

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
  std::string_view TextBytes() const;
  // The size in bytes of one code unit of the file: 2 in UTF-16, else 1. A pattern
  // found in the bytes is found in the text only at a multiple of it.
  std::size_t UnitBytes() const;
  // In a lossless line: the number of code units before byte `offset` (which begins a
  // character), and the byte offset where the first `units` code units end (npos when
  // that is inside a character).
  std::size_t UnitsBefore(std::size_t offset) const;
  std::size_t ByteOffset(std::size_t units) const;

 private:
  enum class TKnown : unsigned char { No, Yes, Unknown };
  // How the coding decodes: ANSI for 0 and every value other than 1, 2 and 3.
  bool IsUtf8() const;
  bool IsUtf16() const;
  void Decode() const;

  std::string_view Bytes_;
  int Coding_;
  std::u16string* Buffer_ = nullptr;
  mutable std::u16string_view Whole_;
  mutable bool Decoded_ = false;
  mutable TKnown Lossless_ = TKnown::Unknown;
  mutable std::size_t TextLength_ = std::string_view::npos;  // npos until known
};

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
