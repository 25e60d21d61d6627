#include "engine/Cataloguelist.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Codepage.h"
#include "store/Databaseidentity.h"
#include "store/Settingsread.h"

namespace qln {

namespace {

// The length of the well-formed UTF-8 character at the start of `bytes`, 0 when there is none.
std::size_t CharacterLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return length <= bytes.size() && IsWellFormedUtf8(bytes.substr(0, length)) ? length : 0;
}

// A C0 control, DEL, or a C1 control (U+0080 to U+009F, or one of those bytes standing
// alone, which an 8-bit terminal takes as one).
bool IsControl(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  const auto last = static_cast<unsigned char>(character.back());
  if (character.size() == 1) return first < 0x20 || first == 0x7F || (first >= 0x80 && first < 0xA0);
  return character.size() == 2 && first == 0xC2 && last < 0xA0;
}

// Appends `name` with every control character written as "\x" and two hex digits for each
// of its bytes, a tab, CR or LF as a blank.
void AppendVisibly(std::string& listed, std::string_view name) {
  constexpr char Hex[] = "0123456789abcdef";
  while (!name.empty()) {
    const std::size_t length = std::max<std::size_t>(CharacterLength(name), 1);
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

}  // namespace

bool ListCatalogue(TSqlQuery& query, std::string& lines, std::string& message) {
  if (std::string problem = IdentityProblem(query); !problem.empty()) {
    message = std::move(problem);
    return false;
  }
  std::string listed;
  std::vector<std::string> names;
  for (const auto& [kind, label] :
       {std::pair{TCatalogueKind::Batches, "batch"}, std::pair{TCatalogueKind::Profiles, "profile"}}) {
    ReadAllNames(query, kind, names);
    for (const std::string& name : names) {
      listed.append(label).append(1, '\t');
      AppendVisibly(listed, name);
      listed.append(1, '\n');
    }
  }
  lines = std::move(listed);
  return true;
}

}  // namespace qln
