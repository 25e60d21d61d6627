#pragma once
// Text codings of source and target files, and the UTF-8 used for names and paths.
// Every decoder appends to `out` and tells whether encoding the result again in the
// same coding gives back exactly the input bytes (so an unchanged line may be copied
// as its original bytes).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

// The codings of a source/target row.
constexpr int CodingAnsi = 0;
constexpr int CodingUtf8 = 1;
constexpr int CodingUtf16LE = 2;
constexpr int CodingUtf16BE = 3;
// Their short names, by number.
inline constexpr const char* CodingNames[] = {"ANSI", "UTF-8", "UTF-16 LE", "UTF-16 BE"};
// The codings whose bytes go out as they were read wherever no rule changes them, valid in
// the coding or not. A value outside them reads as ANSI and writes UTF-8, so every line
// of such a row is encoded again.
inline bool KeepsBytes(int coding) { return coding >= CodingAnsi && coding <= CodingUtf16BE; }

// The halves of a surrogate pair, which stand for one character together.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Windows-1252. Every byte maps to one character and back; the five bytes the code page
// leaves unassigned stand for the C1 controls of the same value.
bool DecodeAnsi(std::string_view bytes, std::u16string& out);
// A character that Windows-1252 lacks becomes "?".
void EncodeAnsi(std::u16string_view text, std::string& out);

// Malformed input becomes U+FFFD, one per maximal invalid subpart.
bool DecodeUtf8(std::string_view bytes, std::u16string& out);
// Where the first `units` code units that DecodeUtf8 makes of `bytes` end in them, malformed
// or not: bytes.size() when they make fewer, npos between the halves of a surrogate pair.
std::size_t Utf8UnitsEnd(std::string_view bytes, std::size_t units);
// A lone surrogate becomes U+FFFD.
void EncodeUtf8(std::u16string_view text, std::string& out);

// Well-formed UTF-8 is what DecodeUtf8 reads without loss: without decoding, whether the
// bytes are well formed, how many UTF-16 code units they stand for, and where the first
// `units` code units end (npos past the end, or between the halves of a surrogate pair).
// The check runs the fastest way the processor has (Utf8check.h); every way gives what the
// check byte by byte gives.
bool IsWellFormedUtf8(std::string_view bytes);
bool IsWellFormedUtf8Bytewise(std::string_view bytes);
std::size_t Utf16Length(std::string_view wellFormed);
std::size_t Utf8Offset(std::string_view wellFormed, std::size_t units);

// Two bytes per code unit; a trailing odd byte is ignored (and makes the result lossy).
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);
void EncodeUtf16(std::u16string_view text, bool bigEndian, std::string& out);

// Decoding by a row's coding as lines are read: UTF-8 for 1, UTF-16 for 2 and 3, ANSI for
// 0 and every other value. A value outside 0 to 3 is written as UTF-8, so its lines are
// never taken as lossless: they go out from their characters.
bool DecodeText(int coding, std::string_view bytes, std::u16string& out);
// What DecodeText tells of `bytes` (whether encoding gives them back), without decoding.
bool IsLosslessText(int coding, std::string_view bytes);
// Encoding by a row's coding; any value other than 0, 2 and 3 is UTF-8.
void EncodeText(int coding, std::u16string_view text, std::string& out);

// Whether a file holds text in `coding`, told by `head`, its first TextHeadBytes bytes (all
// of it when it is shorter), and its size. In ANSI and UTF-8 (and every value but 2 and 3)
// a NUL byte in the head makes it none, as grep and ripgrep decide. In UTF-16 (in the byte
// order its byte order mark declares, else the coding's) so do an odd size without a mark,
// and a NUL code unit or half a surrogate pair without its other half in the head: text
// holds neither, while other data shows one within a few kilobytes.
inline constexpr std::size_t TextHeadBytes = 64 * 1024;
bool HoldsText(int coding, std::string_view head, std::uint64_t fileSize);

// Conveniences for names, paths and patterns held as UTF-8.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qln
