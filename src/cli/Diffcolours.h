#pragma once
// A diff in colour for a terminal, as git colours one: removed lines red, added lines
// green, the file headers and the comment lines before them bold, the hunk headers cyan;
// context and "\ No newline at end of file" as they are. Each line's colour ends before
// its LF, so a line cut off or paged on its own never bleeds into the next.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qln {

class TDiffColours {
 public:
  using TOutput = std::function<void(std::string_view)>;
  explicit TDiffColours(TOutput output) : Output_(std::move(output)) {}

  // The next piece of the diff: whole lines (a line that a piece leaves unfinished keeps
  // its colour into the next piece).
  void Put(std::string_view text);

 private:
  // The colour a line that begins so takes; none for plain.
  static const char* ColourOf(std::string_view line);

  TOutput Output_;
  const char* Open_ = nullptr;  // the colour of a line not finished yet
  bool InLine_ = false;
  std::string Coloured_;
};

}  // namespace qln
