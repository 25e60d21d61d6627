#include "cli/Paramparseunit.h"

#include <algorithm>
#include <string_view>

namespace qln {

namespace {

// One switch's name cut from the front of `rest`; `rest` is left at what follows it.
std::string CutName(std::string& rest) {
  const bool quoted = !rest.empty() && rest[0] == '"';
  const std::size_t blank = rest.find(' ');
  if (!quoted) {
    // Unquoted: up to the first blank, which separates it from the next switch.
    std::string name = rest.substr(0, blank);
    rest.erase(0, blank == std::string::npos ? rest.size() : blank + 1);
    return name;
  }
  const std::size_t close = rest.find('"', 1);
  std::string name = close == std::string::npos ? std::string() : rest.substr(1, close - 1);
  if (blank == std::string::npos || close == std::string::npos)
    rest.clear();  // without a blank anywhere, whatever follows the closing quote is ignored
  else
    rest.erase(0, std::min(close + 2, rest.size()));  // the quote and its separator
  return name;
}

bool StartsWithSwitch(std::string_view text) { return text.size() >= 3 && text[0] == '/' && text[2] == ':'; }

}  // namespace

TParamsResult ParseParams(std::string commandText, std::string& batchName, std::string& profileName,
                          std::string& logFileName) {
  batchName.clear();
  profileName.clear();
  logFileName.clear();
  if (commandText.empty()) return TParamsResult::Window;
  if (commandText.size() < 4) return TParamsResult::Usage;
  while (StartsWithSwitch(commandText)) {
    const char letter = commandText[1];
    commandText.erase(0, 3);
    std::string name = CutName(commandText);
    switch (letter) {
      case 'b':
      case 'B':
        if (!profileName.empty()) return TParamsResult::OnlyOneName;
        batchName = std::move(name);
        break;
      case 'p':
      case 'P':
        if (!batchName.empty()) return TParamsResult::OnlyOneName;
        profileName = std::move(name);
        break;
      case 'l':
      case 'L':
        logFileName = std::move(name);
        break;
      default:
        return TParamsResult::Usage;
    }
  }
  return commandText.empty() ? TParamsResult::Run : TParamsResult::Usage;
}

std::string CommandTextFromArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    std::string_view argument(argv[i]);
    // A shell hands over a quoted name without its quotes; put them back where the
    // parser expects them: after the switch, or around an argument that is no switch.
    // An argument that already carries its quotes, and an empty one, keep the form a
    // command line would have given them.
    const std::size_t nameStart = StartsWithSwitch(argument) ? 3 : 0;
    const bool holdsBlank = argument.find(' ') != std::string_view::npos;
    const bool quote = argument.empty() || (holdsBlank && (argument.size() == nameStart || argument[nameStart] != '"'));
    if (!quote) {
      text.append(argument);
      continue;
    }
    text.append(argument.substr(0, nameStart));
    text.push_back('"');
    text.append(argument.substr(nameStart));
    text.push_back('"');
  }
  return text;
}

}  // namespace qln
