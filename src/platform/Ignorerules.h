#pragma once
// The rules of one ignore file (a .gitignore, an .ignore, a repository's info/exclude, the
// user's excludes file), read and matched as git reads and matches them:
// - one rule a line; a line "\r\n" ends as well; blank lines and lines beginning with "#"
//   say nothing; spaces at a line's end are left out unless "\" quotes them; a UTF-8 byte
//   order mark before the first line is passed over;
// - "!" before a rule makes it take back what an earlier rule left out;
// - a rule ending in "/" matches folders only;
// - a rule without any other "/" matches an entry's name at any depth; one with a "/" at
//   its start or in its middle matches the entry's path below the file's folder;
// - "*", "?" and "[...]" never match a "/" in a path; "**" between slashes, or at the
//   start before one, matches any number of folders, and "/**" at the end everything
//   below; "\" quotes the next character; bytes are compared as they are, case-sensitive;
// - the last rule of the file that matches decides.
// Leaving a folder out, and not entering it, is the caller's part, as is the order of
// several files.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

// What the rules of one file say of an entry: nothing, leave it out, or keep it (a "!" rule).
enum class TIgnoreMatch : unsigned char { None, Ignored, Kept };

class TIgnoreRules {
 public:
  TIgnoreRules() = default;
  explicit TIgnoreRules(std::string_view text);

  bool Empty() const { return Rules_.empty(); }
  // `path` is the entry's path below the folder of the file, ending in its `name`.
  TIgnoreMatch Match(std::string_view path, std::string_view name, bool folder) const;

 private:
  // A rule's pattern, compiled: a run of elements per part between slashes.
  enum class TOp : std::uint8_t {
    Byte,        // the byte Arg
    Set,         // a byte of the set Sets_[Arg]
    Star,        // any run of bytes within a part
    Separator,   // the end of a part (a "/")
    AnyFolders,  // any number of whole parts ("**")
  };
  struct TElement {
    TOp Op;
    std::uint8_t Byte = 0;
    std::uint16_t Set = 0;
  };
  // How a rule is matched: by comparing bytes where its pattern is plain.
  enum class TShape : std::uint8_t { Literal, Ending, Pattern, Never };
  struct TRule {
    std::uint32_t From = 0, To = 0;  // its elements in Code_, or its literal in Literals_
    TShape Shape = TShape::Never;
    bool Negative = false;
    bool FolderOnly = false;
    bool NameOnly = false;
  };

  void Add(std::string_view line);
  // Compiles `pattern` into Code_; false where git never matches it (an unclosed "[",
  // an unknown class, a "\" at the end).
  bool Compile(std::string_view pattern, bool path);
  // The set of bytes of the bracket expression at `pattern`[i] ("[" there), i moved past
  // it; false where it is not well formed.
  bool CompileSet(std::string_view pattern, std::size_t& i, std::bitset<256>& set) const;
  // Plain shapes are compared in place, here, where the loop over the rules sees them:
  // most rules are of them.
  bool Matches(const TRule& rule, std::string_view text) const {
    const std::size_t length = rule.To - rule.From;
    switch (rule.Shape) {
      case TShape::Literal:
        return text.size() == length &&
               std::char_traits<char>::compare(text.data(), Literals_.data() + rule.From, length) == 0;
      case TShape::Ending:
        return text.size() >= length && std::char_traits<char>::compare(text.data() + text.size() - length,
                                                                        Literals_.data() + rule.From, length) == 0;
      case TShape::Pattern:
        return rule.NameOnly ? PartMatches(rule.From, rule.To, text) : PathMatches(rule.From, rule.To, text);
      case TShape::Never:
        break;
    }
    return false;
  }
  // The elements [from, to) of one part against one part of the text.
  bool PartMatches(std::uint32_t from, std::uint32_t to, std::string_view part) const;
  bool PathMatches(std::uint32_t from, std::uint32_t to, std::string_view path) const;
  bool ElementMatches(const TElement& element, unsigned char byte) const {
    return element.Op == TOp::Byte ? element.Byte == byte : Sets_[element.Set][byte];
  }

  static constexpr std::uint32_t NoStar = ~std::uint32_t{0};

  std::vector<TRule> Rules_;
  std::vector<TElement> Code_;
  std::vector<std::bitset<256>> Sets_;
  std::string Literals_;
};

}  // namespace qln
