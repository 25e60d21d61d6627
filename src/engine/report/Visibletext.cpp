#include "engine/report/Visibletext.h"

#include <algorithm>

#include "platform/Codepage.h"

namespace qln {

namespace {

// A C0 control, DEL, or a C1 control (U+0080 to U+009F, or one of those bytes standing
// alone, which an 8-bit terminal takes as one).
bool IsControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  const auto last = static_cast<unsigned char>(character.back());
  if (character.size() == 1) return first < 0x20 || first == 0x7F || (first >= 0x80 && first < 0xA0);
  return character.size() == 2 && first == 0xC2 && last < 0xA0;
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return length <= bytes.size() && IsWellFormedUtf8(bytes.substr(0, length)) ? length : 0;
}

void AppendVisibly(std::string& listed, std::string_view name) {
  // Mostly plain ASCII, which is taken as it is.
  if (std::all_of(name.begin(), name.end(), [](char byte) { return byte >= 0x20 && byte < 0x7F; })) {
    listed.append(name);
    return;
  }
  constexpr char Hex[] = "0123456789abcdef";
  while (!name.empty()) {
    const std::size_t length = std::max<std::size_t>(Utf8CharacterLength(name), 1);
    const std::string_view character = name.substr(0, length);
    name.remove_prefix(length);
    if (character == "\t" || character == "\r" || character == "\n") {
      listed.push_back(' ');
    } else if (!IsControl(character)) {
      listed.append(character);
    } else {
      for (const char byte : character) {
        const auto value = static_cast<unsigned char>(byte);
        listed.append("\\x").append(1, Hex[value >> 4]).append(1, Hex[value & 0xF]);
      }
    }
  }
}

std::string Visibly(std::string_view text) {
  std::string shown;
  AppendVisibly(shown, text);
  return shown;
}

}  // namespace qln
