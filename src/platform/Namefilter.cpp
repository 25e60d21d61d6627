#include "platform/Namefilter.h"

namespace qln {

namespace {

// Where the bracket expression that opens at `open` ends (just after its "]"), read as
// fnmatch reads it: a "!" or "^" may negate it, a "]" first in it is one of its
// characters, "[:class:]", "[=e=]" and "[.e.]" lie whole inside it, "\" quotes the next
// character. npos where it never closes: the "[" is then an ordinary character.
std::size_t BracketEnd(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  if (i < text.size() && (text[i] == '!' || text[i] == '^')) ++i;
  if (i < text.size() && text[i] == ']') ++i;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ']') return i + 1;
    if (c == '\\') {
      i += 2;
    } else if (c == '[' && i + 1 < text.size() && (text[i + 1] == ':' || text[i + 1] == '=' || text[i + 1] == '.')) {
      const char close[] = {text[i + 1], ']', '\0'};
      const std::size_t end = text.find(close, i + 2);
      if (end == std::string_view::npos) return std::string_view::npos;
      i = end + 2;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

std::string_view Trimmed(std::string_view part) {
  const std::size_t first = part.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::size_t TNameFilter::WildcardEnd(std::string_view filter, std::size_t from) {
  std::size_t i = from;
  while (i < filter.size()) {
    const char c = filter[i];
    if (c == ';') return i;
    if (c == '\\') {
      i += 2;
    } else if (c == '[') {
      const std::size_t end = BracketEnd(filter, i);
      i = end == std::string_view::npos ? i + 1 : end;
    } else {
      ++i;
    }
  }
  return filter.size();
}

std::vector<std::string> TNameFilter::Split(std::string_view list) {
  std::vector<std::string> wildcards;
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t end = WildcardEnd(list, from);
    const std::string_view part = Trimmed(list.substr(from, end - from));
    if (!part.empty()) wildcards.emplace_back(part);
    from = end + 1;
  }
  return wildcards;
}

TNameFilter::TNameFilter(std::string_view filter) {
  const bool list = WildcardEnd(filter, 0) < filter.size();
  if (!list) {
    if (!filter.empty()) Wildcards_.emplace_back(std::string(filter), false);
    return;
  }
  for (std::string& wildcard : Split(filter)) Wildcards_.emplace_back(std::move(wildcard), false);
}

}  // namespace qln
