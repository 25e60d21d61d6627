#pragma once
// Random patterns and lines from a subset that Perl and PCRE2 read alike, for the tests
// that hold the matcher and the pass to perl, with what they need to talk to it.

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/Codepage.h"

namespace qln::test {

inline std::string Hex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += Digits[static_cast<unsigned char>(c) >> 4];
    out += Digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

inline std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return {};
}

// Characters on which Perl and PCRE2 agree in case folding (simple folding is all there
// is for each of them), in \w, \d and \b: letters with case pairs in and beyond the BMP,
// the three sigmas, the Kelvin sign, digits of two scripts, punctuation and a symbol.
constexpr std::u16string_view Alphabet[] = {
    u"a",      u"b", u"c", u"A", u"B", u"é", u"É", u"ж", u"Ж",          u"σ",          u"ς",          u"Σ", u"k", u"K",
    u"\u212A", u"1", u"٣", u"_", u" ", u"-", u".", u"é", u"\U0001F600", u"\U00010400", u"\U00010428", u"a", u"b"};

class TCases {
 public:
  explicit TCases(unsigned seed) : Random_(seed) {}

  std::u16string Text() {
    std::u16string text;
    const std::size_t n = Random_() % 13;
    while (text.size() < n) text += Pick();
    return text;
  }
  // An expression and the number of its groups.
  std::u16string Expression(int& groups) {
    groups = 0;
    if (Random_() % 25 == 0) return {};
    return Alternation(groups, 0);
  }
  std::u16string Literal(const std::u16string& text) {
    // Mostly a piece of the line, so that it is found.
    if (!text.empty() && Random_() % 3 != 0) {
      const std::size_t at = Random_() % text.size(), n = 1 + Random_() % 3;
      std::u16string piece = text.substr(at, n);
      // Not half a surrogate pair.
      while (!piece.empty() && IsHighSurrogate(piece.back())) piece.pop_back();
      if (!piece.empty() && IsLowSurrogate(piece.front())) piece.erase(0, 1);
      return piece;
    }
    std::u16string literal;
    for (std::size_t n = 1 + Random_() % 2; n > 0; --n) literal += Pick();
    return literal;
  }
  bool Chance(unsigned in) { return Random_() % in == 0; }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Random_() % n); }

 private:
  std::u16string Pick() { return std::u16string(Alphabet[Random_() % std::size(Alphabet)]); }
  // A character of the alphabet as an expression matches it.
  std::u16string Char() {
    std::u16string c = Pick();
    if (c == u"." || c == u"-") c.insert(0, u"\\");
    return c;
  }
  std::u16string Alternation(int& groups, int depth) {
    std::u16string out = Sequence(groups, depth);
    if (Random_() % 4 == 0) out += u"|" + Sequence(groups, depth);
    return out;
  }
  std::u16string Sequence(int& groups, int depth) {
    std::u16string out;
    for (std::size_t n = 1 + Random_() % 3; n > 0; --n) out += Item(groups, depth);
    return out;
  }
  std::u16string Item(int& groups, int depth) {
    static constexpr std::u16string_view Assertions[] = {u"^", u"$", u"\\b", u"\\B"};
    static constexpr std::u16string_view Classes[] = {u".",    u"\\w",  u"\\d",   u"\\W",  u"\\s",
                                                      u"[ab]", u"[^a]", u"[a-c]", u"[éж]", u"[\\d_]"};
    static constexpr std::u16string_view Quantifiers[] = {u"*", u"+", u"?", u"{1,2}", u"*?", u"+?", u"??"};
    const auto quantified = [&](std::u16string atom) {
      if (Random_() % 3 == 0) atom += Quantifiers[Random_() % std::size(Quantifiers)];
      return atom;
    };
    switch (Random_() % 10) {
      case 0:
        return std::u16string(Assertions[Random_() % std::size(Assertions)]);
      case 1:
        return std::u16string(u"(?") + (Random_() % 2 ? u"=" : u"!") + Char() + u")";
      case 2:
        return std::u16string(u"(?<") + (Random_() % 2 ? u"=" : u"!") + Char() + u")";
      case 3:
        if (depth < 2) {
          ++groups;
          return quantified(u"(" + Alternation(groups, depth + 1) + u")");
        }
        [[fallthrough]];
      case 4:
        if (depth < 2) return quantified(u"(?:" + Alternation(groups, depth + 1) + u")");
        [[fallthrough]];
      case 5:
      case 6:
        return quantified(std::u16string(Classes[Random_() % std::size(Classes)]));
      default:
        return quantified(Char());
    }
  }

  std::mt19937 Random_;
};

}  // namespace qln::test
