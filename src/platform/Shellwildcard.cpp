#include "platform/Shellwildcard.h"

#include <fnmatch.h>

#include <utility>

#include "platform/Utf8matching.h"

namespace qln {

// A name a byte comparison decides exactly as fnmatch would: a literal part holds no
// character special to it. UTF-8 is self-synchronising, so a byte suffix that is a whole
// valid sequence ends on a character of the name; where either is not valid UTF-8,
// fnmatch itself falls back to bytes.
TShellWildcard::TShellWildcard(std::string wildcard, bool path) : Wildcard_(std::move(wildcard)), Path_(path) {
  const std::string_view all = Wildcard_;
  const auto plain = [](std::string_view part) { return part.find_first_of("*?[\\") == std::string_view::npos; };
  if (all == "*" && !Path_) {
    Shape_ = TShape::Everything;
  } else if (plain(all)) {
    Shape_ = TShape::Literal;
  } else if (!Path_ && all.size() > 1 && all[0] == '*' && plain(all.substr(1))) {
    Shape_ = TShape::Ending;
    LiteralFrom_ = 1;
  } else {
    Shape_ = TShape::Other;
  }
}

bool TShellWildcard::Matches(std::string_view text) const {
  const std::string_view literal = std::string_view(Wildcard_).substr(LiteralFrom_);
  switch (Shape_) {
    case TShape::Everything:
      return true;
    case TShape::Literal:
      return text == literal;
    case TShape::Ending:
      return text.ends_with(literal);
    case TShape::Other:
      break;
  }
  TUtf8Matching utf8;
  return fnmatch(Wildcard_.c_str(), text.data(), Path_ ? FNM_PATHNAME : 0) == 0;
}

}  // namespace qln
