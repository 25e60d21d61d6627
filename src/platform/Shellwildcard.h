#pragma once
// One shell wildcard (`*`, `?`, `[...]`, `\` quoting), matched as fnmatch matches it in
// C.UTF-8, case-sensitive: the wildcards of a row's filter and excludes. The usual shapes
// (a plain name, `*.html`, `*`) are told apart once, so that a walk over a large tree
// compares bytes for them instead of converting every name to wide characters.

#include <string>
#include <string_view>

namespace qln {

class TShellWildcard {
 public:
  // With `path`, `*`, `?` and `[...]` never match "/" (FNM_PATHNAME): the wildcard is held
  // to a path below a folder, part by part.
  TShellWildcard(std::string wildcard, bool path);

  // `text` must end where its string ends (a NUL follows it), as fnmatch reads it.
  bool Matches(std::string_view text) const;
  const std::string& Text() const { return Wildcard_; }

 private:
  enum class TShape : unsigned char { Everything, Literal, Ending, Other };

  std::string Wildcard_;
  std::size_t LiteralFrom_ = 0;  // where the literal part of a Literal or Ending shape begins
  bool Path_;
  TShape Shape_;
};

}  // namespace qln
