#pragma once
// The catalogue for scripts and the shell's completion: the batches and profiles of the
// settings database, read without any window.

#include <string>

#include "platform/Sqldatabase.h"

namespace qln {

// Writes one line per batch, then one per profile: "batch" or "profile", a tab, the name.
// Each kind comes in the window's order (by name, letter case aside), equal names by age.
// A tab, CR or LF in a name is written as a blank, so that every line keeps its two
// fields; any other control character (C0, DEL, C1, also a C1 byte that is no UTF-8) as
// "\x" and two hex digits per byte, so that a name never works on the terminal. A database whose tables were not made
// yet holds nothing and lists nothing. False, with `message` and `lines` untouched, for a file that is not a settings
// database; a database error is thrown, also with `lines` untouched.
bool ListCatalogue(TSqlQuery& query, std::string& lines, std::string& message);

}  // namespace qln
