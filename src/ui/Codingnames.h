#pragma once
// The names of the four codings as the user sees them; a name's list index is the coding
// stored with a source (0 ANSI, 1 UTF-8, 2 UTF-16 LE, 3 UTF-16 BE).

#include <QStringList>

namespace qln {

inline const QStringList& CodingNames() {
  static const QStringList names{"ANSI", "UTF-8", "UTF-16 LE (by BOM or Little Endian)",
                                 "UTF-16 BE (by BOM or Big Endian)"};
  return names;
}

// The coding new sources get unless the user chooses another.
constexpr int DefaultCoding = 1;

}  // namespace qln
