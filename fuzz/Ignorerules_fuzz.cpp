// The rules of an ignore file, which a tree brings along and anyone may have written. With
// the first byte even, the rest is a whole file of rules, matched against some paths: no
// crash, no hang. With it odd, a pattern of "a", "b", "*", "?" and "/" and a path of "a",
// "b" and "/" are made from the rest, and the rule's verdict is held to a plain recursive
// reading of git's wildcards (a "**" part any number of parts, one at the end at least one;
// "*" and "?" within a part), which no shortcut of the matcher can bend.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzzinput.h"
#include "platform/Ignorerules.h"

namespace qln::fuzz {
namespace {

std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t slash = text.find('/', from);
    parts.push_back(text.substr(from, slash - from));
    if (slash == std::string_view::npos) return parts;
    from = slash + 1;
  }
}

// Whether pattern[i..] matches text[j..], for every i and j, from the ends backwards: each
// element is tried at every place, so no choice is left out (and no time explodes).
template <typename TPattern, typename TText, typename TOne, typename TMany>
bool Matches(const TPattern& pattern, const TText& text, TOne one, TMany many, bool manyNeedsOne) {
  const std::size_t p = pattern.size(), t = text.size();
  std::vector<std::vector<char>> from(p + 1, std::vector<char>(t + 1, 0));
  from[p][t] = 1;
  for (std::size_t i = p; i-- > 0;) {
    for (std::size_t j = t + 1; j-- > 0;) {
      if (many(pattern[i])) {
        // A "**" at the end takes at least one part.
        const bool last = manyNeedsOne && i + 1 == p;
        from[i][j] = (!last && from[i + 1][j]) || (j < t && (from[i][j + 1] || (last && j + 1 == t)));
      } else {
        from[i][j] = j < t && one(pattern[i], text[j]) && from[i + 1][j + 1];
      }
    }
  }
  return from[0][0];
}

bool PartMatches(std::string_view pattern, std::string_view text) {
  return Matches(
      pattern, text, [](char p, char c) { return p == '?' || p == c; }, [](char p) { return p == '*'; }, false);
}

bool AnyFolders(std::string_view part) {
  return part.size() > 1 && part.find_first_not_of('*') == std::string_view::npos;
}

bool PathMatches(std::string_view pattern, std::string_view path) {
  return Matches(Parts(pattern), Parts(path), PartMatches, AnyFolders, true);
}

// What git makes of the one rule `line` for the path `path` (a folder's where `folder`).
TIgnoreMatch Reference(std::string_view line, std::string_view path, bool folder) {
  const bool folderOnly = line.ends_with('/');
  if (folderOnly) line.remove_suffix(1);
  const bool nameOnly = line.find('/') == std::string_view::npos;
  if (line.starts_with('/')) line.remove_prefix(1);
  if (line.empty() || (folderOnly && !folder)) return TIgnoreMatch::None;
  const bool matches = nameOnly ? PartMatches(line, path.substr(path.rfind('/') + 1)) : PathMatches(line, path);
  return matches ? TIgnoreMatch::Ignored : TIgnoreMatch::None;
}

void CheckAgainstReference(TFuzzInput& input) {
  std::string line, path;
  for (char c : input.Bytes(24)) line += "ab*?/"[static_cast<unsigned char>(c) % 5];
  // A path has no empty part.
  for (char c : input.Rest().substr(0, 24)) {
    const char next = "ab/"[static_cast<unsigned char>(c) % 3];
    if (next != '/' || (!path.empty() && path.back() != '/')) path += next;
  }
  while (path.ends_with('/')) path.pop_back();
  if (path.empty()) path = "a";
  const TIgnoreRules rules(line + "\n");
  for (const bool folder : {false, true})
    Check(
        rules.Match(path, std::string_view(path).substr(path.rfind('/') + 1), folder) == Reference(line, path, folder),
        "the rule matches as git's wildcards read plainly");
}

void MatchAFile(std::string_view text) {
  const TIgnoreRules rules(text);
  for (const char* path : {"a", "a/b", "x.o", "src/lib/x.c", "a/b/c/d/e/f/g/h", "\xC3\xA9/\xFF", ".git", "a b"})
    for (const bool folder : {false, true})
      rules.Match(path, std::string_view(path).substr(std::string_view(path).rfind('/') + 1), folder);
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qln::fuzz::TFuzzInput input(data, size);
  if (input.Flag())
    qln::fuzz::CheckAgainstReference(input);
  else
    qln::fuzz::MatchAFile(input.Rest());
  return 0;
}
