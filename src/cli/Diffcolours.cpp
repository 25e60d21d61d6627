/*
 * Colours a diff piece by piece, passing each piece on in a single call to the output. A line's
 * colour is chosen from its first characters and remembered across pieces until its LF arrives.
 */
#include "cli/Diffcolours.h"

#include <cstring>

namespace qln {

namespace {

constexpr const char* Bold = "\033[1m";
constexpr const char* Cyan = "\033[36m";
constexpr const char* Red = "\033[31m";
constexpr const char* Green = "\033[32m";
constexpr std::string_view Reset = "\033[m";

}  // namespace

const char* TDiffColours::ColourOf(std::string_view line) {
  // The headers first: "--- " and "+++ " would read as a removed and an added line.
  if (line.starts_with("--- ") || line.starts_with("+++ ") || line.starts_with("# ")) return Bold;
  if (line.starts_with("@@")) return Cyan;
  if (line.starts_with('-')) return Red;
  if (line.starts_with('+')) return Green;
  return nullptr;
}

void TDiffColours::Put(std::string_view text) {
  Coloured_.clear();
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    // Only the start of a line chooses a colour; a continuation may itself begin with '-' or '+'
    // and must not be judged again.
    if (!InLine_) {
      Open_ = ColourOf(text.substr(0, end));
      if (Open_) Coloured_ += Open_;
      InLine_ = true;
    }
    Coloured_.append(text.substr(0, end));
    // Without an LF the line stays open and unreset: "-ab" then "c\n" gives red, "-ab", and in the
    // next piece "c", the reset and the LF.
    if (!lf) break;
    if (Open_) Coloured_ += Reset;
    Coloured_ += '\n';
    InLine_ = false;
    text.remove_prefix(end + 1);
  }
  Output_(Coloured_);
}

}  // namespace qln
