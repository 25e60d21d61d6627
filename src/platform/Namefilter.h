#pragma once
// A directory row's filter: one shell wildcard, or several separated by ";"
// ("*.html;*.htm"), a name matching any of them taken. A ";" inside "[...]" or after "\"
// belongs to its wildcard. Blanks around the wildcards of a list are left out, so
// "*.html; *.htm" says what it seems to; a filter without ";" is one wildcard exactly as
// written. An empty filter, or a list of nothing but ";" and blanks, takes no name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Shellwildcard.h"

namespace qln {

class TNameFilter {
 public:
  explicit TNameFilter(std::string_view filter);

  // `name` must end where its string ends, as for TShellWildcard.
  bool Matches(std::string_view name) const {
    for (const TShellWildcard& wildcard : Wildcards_)
      if (wildcard.Matches(name)) return true;
    return false;
  }

  // Where the wildcard that begins at `from` ends: the next ";" that neither a "[...]" nor
  // a "\" holds, or the end.
  static std::size_t WildcardEnd(std::string_view filter, std::size_t from);
  // The wildcards of a list, as a filter of several reads them: blanks around each left
  // out, empty ones dropped (for a list typed into one edit, as the excludes are).
  static std::vector<std::string> Split(std::string_view list);

 private:
  std::vector<TShellWildcard> Wildcards_;
};

}  // namespace qln
