#include "platform/Ignorerules.h"

#include <limits>
#include <string>

namespace qln {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A line without the spaces at its end, but for one that "\" quotes.
std::string_view WithoutTrailingSpaces(std::string_view line) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    keep = i + 1;
  }
  return line.substr(0, keep);
}

bool Plain(std::string_view pattern) { return pattern.find_first_of("*?[\\") == std::string_view::npos; }

// The bytes of a character class by its name (ASCII, as git has them); false for a name
// it does not know.
bool AddClass(std::string_view name, std::bitset<256>& set) {
  const auto add = [&](auto in) {
    for (int c = 0; c < 128; ++c)
      if (in(c)) set.set(static_cast<std::size_t>(c));
    return true;
  };
  const auto lower = [](int c) { return c >= 'a' && c <= 'z'; };
  const auto upper = [](int c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](int c) { return c >= '0' && c <= '9'; };
  const auto alpha = [&](int c) { return lower(c) || upper(c); };
  const auto graph = [](int c) { return c > ' ' && c < 127; };
  if (name == "alnum") return add([&](int c) { return alpha(c) || digit(c); });
  if (name == "alpha") return add(alpha);
  if (name == "blank") return add([](int c) { return c == ' ' || c == '\t'; });
  if (name == "cntrl") return add([](int c) { return c < ' ' || c == 127; });
  if (name == "digit") return add(digit);
  if (name == "graph") return add(graph);
  if (name == "lower") return add(lower);
  if (name == "print") return add([&](int c) { return c == ' ' || graph(c); });
  if (name == "punct") return add([&](int c) { return graph(c) && !alpha(c) && !digit(c); });
  if (name == "space") return add([](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  if (name == "upper") return add(upper);
  if (name == "xdigit") return add([&](int c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
  return false;
}

}  // namespace

TIgnoreRules::TIgnoreRules(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with('#')) Add(WithoutTrailingSpaces(line));
  }
}

void TIgnoreRules::Add(std::string_view line) {
  TRule rule;
  if (line.starts_with('!')) {
    rule.Negative = true;
    line.remove_prefix(1);
  }
  if (line.ends_with('/')) {
    rule.FolderOnly = true;
    line.remove_suffix(1);
  }
  rule.NameOnly = line.find('/') == std::string_view::npos;
  if (line.starts_with('/')) line.remove_prefix(1);
  // An empty pattern matches no entry: it is no rule at all.
  if (line.empty()) return;
  if (Plain(line) || (rule.NameOnly && line[0] == '*' && Plain(line.substr(1)))) {
    rule.Shape = Plain(line) ? TShape::Literal : TShape::Ending;
    if (rule.Shape == TShape::Ending) line.remove_prefix(1);
    rule.From = static_cast<std::uint32_t>(Literals_.size());
    Literals_ += line;
    rule.To = static_cast<std::uint32_t>(Literals_.size());
  } else {
    rule.From = static_cast<std::uint32_t>(Code_.size());
    rule.Shape = Compile(line, !rule.NameOnly) ? TShape::Pattern : TShape::Never;
    rule.To = static_cast<std::uint32_t>(Code_.size());
  }
  if (rule.Shape != TShape::Never) Rules_.push_back(rule);
}

bool TIgnoreRules::Compile(std::string_view pattern, bool path) {
  // "?" matches any byte of a part.
  std::uint16_t anyByte = std::numeric_limits<std::uint16_t>::max();
  bool partStart = true;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    // A quoted "/" still ends a part.
    const bool separator = path && (c == '/' || (c == '\\' && i + 1 < pattern.size() && pattern[i + 1] == '/'));
    if (separator) {
      Code_.push_back({TOp::Separator});
      i += c == '/' ? 1 : 2;
      partStart = true;
      continue;
    }
    if (c == '*') {
      std::size_t stars = i;
      while (stars < pattern.size() && pattern[stars] == '*') ++stars;
      const std::string_view rest = pattern.substr(stars);
      const bool partEnd = rest.empty() || rest.starts_with('/') || rest.starts_with("\\/");
      Code_.push_back({path && partStart && partEnd && stars - i > 1 ? TOp::AnyFolders : TOp::Star});
      i = stars;
      partStart = false;
      continue;
    }
    partStart = false;
    if (c == '?') {
      if (anyByte == std::numeric_limits<std::uint16_t>::max()) {
        anyByte = static_cast<std::uint16_t>(Sets_.size());
        Sets_.emplace_back().set();
      }
      Code_.push_back({TOp::Set, 0, anyByte});
      ++i;
    } else if (c == '[') {
      std::bitset<256> set;
      if (!CompileSet(pattern, i, set)) return false;
      Code_.push_back({TOp::Set, 0, static_cast<std::uint16_t>(Sets_.size())});
      Sets_.push_back(set);
    } else if (c == '\\') {
      if (i + 1 == pattern.size()) return false;
      Code_.push_back({TOp::Byte, static_cast<std::uint8_t>(pattern[i + 1])});
      i += 2;
    } else {
      Code_.push_back({TOp::Byte, static_cast<std::uint8_t>(c)});
      ++i;
    }
  }
  return Sets_.size() <= std::numeric_limits<std::uint16_t>::max();
}

bool TIgnoreRules::CompileSet(std::string_view pattern, std::size_t& i, std::bitset<256>& set) const {
  const auto byte = [](char c) { return static_cast<std::size_t>(static_cast<unsigned char>(c)); };
  std::size_t at = i + 1;
  const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  // The byte a "-" would make a range from: none at the start, after a range or a class.
  int previous = -1;
  for (bool first = true;; first = false) {
    if (at >= pattern.size()) return false;
    char c = pattern[at];
    if (c == ']' && !first) break;
    if (c == '\\') {
      if (++at == pattern.size()) return false;
      c = pattern[at];
    } else if (c == '-' && previous >= 0 && at + 1 < pattern.size() && pattern[at + 1] != ']') {
      char last = pattern[++at];
      if (last == '\\') {
        if (++at == pattern.size()) return false;
        last = pattern[at];
      }
      for (std::size_t b = static_cast<std::size_t>(previous); b <= byte(last); ++b) set.set(b);
      previous = -1;
      ++at;
      continue;
    } else if (c == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
      const std::size_t close = pattern.find(']', at + 2);
      if (close == std::string_view::npos) return false;
      // "[:name:]"; anything else there is a "[" among the set's bytes, and the ":" after
      // it is passed over.
      if (close >= at + 3 && pattern[close - 1] == ':') {
        if (!AddClass(pattern.substr(at + 2, close - 1 - (at + 2)), set)) return false;
        previous = -1;
        at = close + 1;
      } else {
        set.set(byte(c));
        previous = static_cast<unsigned char>(c);
        at += 2;
      }
      continue;
    }
    set.set(byte(c));
    previous = static_cast<unsigned char>(c);
    ++at;
  }
  if (negated) set.flip();
  i = at + 1;
  return true;
}

TIgnoreMatch TIgnoreRules::Match(std::string_view path, std::string_view name, bool folder) const {
  for (auto rule = Rules_.rbegin(); rule != Rules_.rend(); ++rule) {
    if (rule->FolderOnly && !folder) continue;
    if (Matches(*rule, rule->NameOnly ? name : path))
      return rule->Negative ? TIgnoreMatch::Kept : TIgnoreMatch::Ignored;
  }
  return TIgnoreMatch::None;
}

// Stars within a part: on a mismatch the last star takes one byte more. Every other
// element matches exactly one byte, so no earlier star needs to be tried again.
bool TIgnoreRules::PartMatches(std::uint32_t from, std::uint32_t to, std::string_view part) const {
  std::uint32_t p = from, star = NoStar;
  std::size_t t = 0, starText = 0;
  while (t < part.size()) {
    if (p < to && Code_[p].Op == TOp::Star) {
      star = ++p;
      starText = t;
    } else if (p < to && ElementMatches(Code_[p], static_cast<unsigned char>(part[t]))) {
      ++p;
      ++t;
    } else if (star != NoStar) {
      p = star;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < to && Code_[p].Op == TOp::Star) ++p;
  return p == to;
}

// The same one level up: a "**" part is the star, every other part matches exactly one
// part of the path. A "**" at the end matches at least one part (everything below).
bool TIgnoreRules::PathMatches(std::uint32_t from, std::uint32_t to, std::string_view path) const {
  const std::size_t past = path.size() + 1;  // the text position after the last part
  const auto partEnd = [&](std::size_t t) {
    const std::size_t slash = path.find('/', t);
    return slash == std::string_view::npos ? path.size() : slash;
  };
  const auto patternPartEnd = [&](std::uint32_t p) {
    while (p < to && Code_[p].Op != TOp::Separator) ++p;
    return p;
  };
  std::uint32_t p = from, star = NoStar;
  std::size_t t = 0, starText = 0;
  for (;;) {
    if (p < to && Code_[p].Op == TOp::AnyFolders) {
      if (p + 1 == to) {
        if (t < past) return true;
      } else {
        star = p + 2;  // past the "/" after it
        starText = t;
        p = star;
        continue;
      }
    } else if (p > to) {
      if (t == past) return true;
    } else if (t < past) {
      const std::uint32_t end = patternPartEnd(p);
      const std::size_t textEnd = partEnd(t);
      if (PartMatches(p, end, path.substr(t, textEnd - t))) {
        // Past the "/" to the next part (which may be empty), or past every part.
        p = end < to ? end + 1 : to + 1;
        t = textEnd + 1;
        continue;
      }
    }
    if (star == NoStar || starText == past) return false;
    starText = partEnd(starText) + 1;
    p = star;
    t = starText;
  }
}

}  // namespace qln
