#pragma once
// One JSON object on one line (JSON Lines), written key by key, for scripts that read what
// a run did. Only written, never read: a few lines of escaping need no library.

#include <cstdint>
#include <string>
#include <string_view>

namespace qln {

class TJsonLine {
 public:
  // A text value: '"', '\' and the control characters escaped, valid UTF-8 as it is, and
  // each byte that is no part of valid UTF-8 (a path may hold any) as U+FFFD.
  TJsonLine& Text(std::string_view key, std::string_view value);
  TJsonLine& Number(std::string_view key, std::int64_t value);
  TJsonLine& Bool(std::string_view key, bool value);
  TJsonLine& Null(std::string_view key);
  // A text, or null where `value` is empty.
  TJsonLine& TextOrNull(std::string_view key, std::string_view value);
  // The object, closed and ended by LF.
  std::string Line() const { return Text_ + "}\n"; }

 private:
  void Key(std::string_view key);

  std::string Text_ = "{";
};

}  // namespace qln
