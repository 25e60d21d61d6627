// One coding's decoder and encoder (QLN_FUZZ_CODING: 0 ANSI, 1 UTF-8, 2 UTF-16 LE,
// 3 UTF-16 BE). The input is read as that coding's bytes, and as UTF-16 text to encode.
// Decoding tells truly whether encoding gives the bytes back; UTF-8 decodes as Unicode's
// table of well-formed sequences says, one U+FFFD per maximal invalid subpart; text
// encoded decodes to itself, less what the coding cannot hold.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fuzzinput.h"
#include "platform/Codepage.h"

namespace qln::fuzz {
namespace {

constexpr int Coding = QLN_FUZZ_CODING;
constexpr char16_t Replacement = 0xFFFD;
// Every result is appended after what `out` held.
constexpr std::u16string_view TextBefore = u"\u00E9";
constexpr std::string_view BytesBefore = "\xC3";

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The well-formed UTF-8 sequences: for the lead bytes [Lead, LeadLast], the number of
// bytes that follow and the range each of them must lie in.
struct TSequence {
  std::uint8_t Lead, LeadLast;
  int Follow;
  std::uint8_t Low[3], High[3];
};
constexpr TSequence WellFormed[] = {
    {0xC2, 0xDF, 1, {0x80}, {0xBF}},
    {0xE0, 0xE0, 2, {0xA0, 0x80}, {0xBF, 0xBF}},
    {0xE1, 0xEC, 2, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xED, 0xED, 2, {0x80, 0x80}, {0x9F, 0xBF}},
    {0xEE, 0xEF, 2, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xF0, 0xF0, 3, {0x90, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF1, 0xF3, 3, {0x80, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF4, 0xF4, 3, {0x80, 0x80, 0x80}, {0x8F, 0xBF, 0xBF}},
};

void AppendCodePoint(std::uint32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// UTF-8 read by the table; false when any U+FFFD was made.
bool DecodeByTable(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  bool wellFormed = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t lead = p[i];
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    const TSequence* sequence = nullptr;
    for (const TSequence& s : WellFormed)
      if (lead >= s.Lead && lead <= s.LeadLast) sequence = &s;
    int matched = 0;
    std::uint32_t cp = lead & (0x7F >> ((sequence ? sequence->Follow : 0) + 1));
    while (sequence && matched < sequence->Follow && i + 1 + matched < bytes.size() &&
           p[i + 1 + matched] >= sequence->Low[matched] && p[i + 1 + matched] <= sequence->High[matched]) {
      cp = (cp << 6) | (p[i + 1 + matched] & 0x3F);
      ++matched;
    }
    if (sequence && matched == sequence->Follow) {
      AppendCodePoint(cp, out);
    } else {
      out += Replacement;
      wellFormed = false;
    }
    i += 1 + static_cast<std::size_t>(matched);
  }
  return wellFormed;
}

// Where the first `units` code units of `text` end in its UTF-8 bytes: npos between the
// halves of a surrogate pair and past the end.
void CheckUtf8Offsets(std::string_view bytes, std::u16string_view text) {
  const std::size_t step = text.size() / 128 + 1;
  std::size_t offset = 0;
  for (std::size_t units = 0; units <= text.size(); ++units) {
    const bool inPair = units > 0 && units < text.size() && IsHigh(text[units - 1]);
    if (units % step == 0 || units == text.size())
      Check(Utf8Offset(bytes, units) == (inPair ? std::string_view::npos : offset), "Utf8Offset");
    if (units == text.size()) break;
    const char16_t c = text[units];
    offset += c < 0x80 ? 1 : c < 0x800 ? 2 : IsHigh(c) ? 4 : IsLow(c) ? 0 : 3;
  }
  Check(Utf8Offset(bytes, text.size() + 1) == std::string_view::npos, "Utf8Offset past the end");
}

void CheckDecoding(std::string_view bytes) {
  std::u16string text(TextBefore);
  const bool lossless = DecodeText(Coding, bytes, text);
  Check(text.starts_with(TextBefore), "decoding appends");
  const std::u16string_view decoded = std::u16string_view(text).substr(TextBefore.size());
  std::string again(BytesBefore);
  EncodeText(Coding, decoded, again);
  Check(again.starts_with(BytesBefore), "encoding appends");
  Check((std::string_view(again).substr(BytesBefore.size()) == bytes) == lossless,
        "lossless exactly when encoding gives the bytes back");
  Check(IsLosslessText(Coding, bytes) == lossless, "lossless told alike without decoding");
  switch (Coding) {
    case CodingAnsi:
      Check(lossless && decoded.size() == bytes.size(), "every ANSI byte is one character");
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        Check((b >= 0x80 && b < 0xA0 && !unassigned) ? decoded[i] > 0xFF : decoded[i] == b,
              "an ANSI byte stands for its character");
      }
      break;
    case CodingUtf8: {
      std::u16string expected;
      const bool wellFormed = DecodeByTable(bytes, expected);
      Check(decoded == expected, "UTF-8 decodes by the table");
      Check(lossless == wellFormed && IsWellFormedUtf8(bytes) == wellFormed, "well formed exactly when lossless");
      if (wellFormed) {
        Check(Utf16Length(bytes) == decoded.size(), "Utf16Length");
        CheckUtf8Offsets(bytes, decoded);
      }
      break;
    }
    default:
      Check(lossless == (bytes.size() % 2 == 0) && decoded.size() == bytes.size() / 2,
            "two bytes per code unit, an odd byte lost");
      for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto first = static_cast<std::uint8_t>(bytes[2 * i]),
                   second = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        Check(decoded[i] == (Coding == CodingUtf16BE ? (first << 8 | second) : (second << 8 | first)),
              "the byte order of the coding");
      }
      break;
  }
}

// The character that Windows-1252 writes for `c`, found by decoding every byte.
char16_t AnsiRoundTrip(char16_t c) {
  static const std::array<bool, 0x10000> held = [] {
    std::array<bool, 0x10000> chars{};
    for (int b = 0; b < 256; ++b) {
      std::u16string one;
      DecodeAnsi(std::string(1, static_cast<char>(b)), one);
      chars[one[0]] = true;
    }
    return chars;
  }();
  return held[c] ? c : u'?';
}

void CheckEncoding(std::u16string_view text) {
  std::string bytes(BytesBefore);
  EncodeText(Coding, text, bytes);
  Check(bytes.starts_with(BytesBefore), "encoding appends");
  const std::string_view encoded = std::string_view(bytes).substr(BytesBefore.size());
  std::u16string back;
  const bool lossless = DecodeText(Coding, encoded, back);
  // What the text becomes in the coding.
  std::u16string expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = i + 1 < text.size() && IsHigh(text[i]) && IsLow(text[i + 1]);
    if (pair) {
      // One character: "?" in ANSI, itself elsewhere.
      expected += Coding == CodingAnsi ? std::u16string_view(u"?") : text.substr(i, 2);
      ++i;
    } else if (Coding == CodingAnsi) {
      expected += AnsiRoundTrip(text[i]);
    } else if (Coding == CodingUtf8 && (IsHigh(text[i]) || IsLow(text[i]))) {
      expected += Replacement;
    } else {
      expected += text[i];
    }
  }
  Check(lossless && back == expected, "encoded text decodes to itself, less what the coding lacks");
  if (Coding == CodingUtf8)
    Check(IsWellFormedUtf8(encoded) && Utf16Length(encoded) == back.size(), "UTF-8 written well formed");
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qln::fuzz::CheckDecoding(std::string_view(reinterpret_cast<const char*>(data), size));
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  qln::fuzz::CheckEncoding(text);
  return 0;
}
