#pragma once
// Names and paths as a terminal may be given them: no character of theirs works on it.

#include <cstddef>
#include <string>
#include <string_view>

namespace qln {

// The length of the well-formed UTF-8 character at the start of `bytes` (not empty), 0
// when there is none.
std::size_t Utf8CharacterLength(std::string_view bytes);
// Appends `name` to `shown` with a tab, CR or LF as a blank, and every other control
// character (C0, DEL, C1, also a C1 byte that is no UTF-8) as "\x" and two hex digits per
// byte.
void AppendVisibly(std::string& shown, std::string_view name);
// `text` as AppendVisibly gives it.
std::string Visibly(std::string_view text);

}  // namespace qln
