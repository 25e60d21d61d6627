// The command line: any command text is read without harm, and arguments made of
// switches come back from the command text made of them as they were given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzzinput.h"
#include "cli/Paramparseunit.h"

namespace qln::fuzz {
namespace {

void CheckAnyText(const std::string& text) {
  std::string batch, profile, log;
  const TParamsResult result = ParseParams(text, batch, profile, log);
  Check((result == TParamsResult::Window) == text.empty(), "only an empty command text asks for the window");
  if (result == TParamsResult::Run) Check(batch.empty() || profile.empty(), "a run names one batch or one profile");
}

// What the parser must read from arguments that are all switches with names free of
// quotes: the last name of each kind, unless a batch and a profile are both named.
struct TExpected {
  TParamsResult Result = TParamsResult::Run;
  std::string Batch, Profile, Log;
};

TExpected Expect(const std::vector<std::string>& arguments, const std::string& text) {
  TExpected expected;
  if (text.size() < 4) return {TParamsResult::Usage, "", "", ""};
  for (const std::string& argument : arguments) {
    std::string name = argument.substr(3);
    switch (argument[1]) {
      case 'b':
      case 'B':
        if (!expected.Profile.empty()) return {TParamsResult::OnlyOneName, "", "", ""};
        expected.Batch = name;
        break;
      case 'p':
      case 'P':
        if (!expected.Batch.empty()) return {TParamsResult::OnlyOneName, "", "", ""};
        expected.Profile = name;
        break;
      default:
        expected.Log = name;
        break;
    }
  }
  return expected;
}

bool IsNameSwitch(std::string_view argument) {
  return argument.size() >= 3 && argument[0] == '/' &&
         std::string_view("bBpPlL").find(argument[1]) != std::string_view::npos && argument[2] == ':' &&
         argument.find('"') == std::string_view::npos;
}

void CheckArguments(std::string_view data) {
  // The arguments are the parts of the input between NUL bytes, after the program's name.
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= data.size();) {
    const std::size_t end = std::min(data.find('\0', start), data.size());
    arguments.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv{"qln"};
  bool allSwitches = true;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
    allSwitches = allSwitches && IsNameSwitch(argument);
  }
  const std::string text = CommandTextFromArguments(static_cast<int>(argv.size()), argv.data());
  CheckAnyText(text);
  if (!allSwitches) return;
  const TExpected expected = Expect(arguments, text);
  std::string batch, profile, log;
  const TParamsResult result = ParseParams(text, batch, profile, log);
  Check(result == expected.Result, "the switches give the expected result");
  if (result == TParamsResult::Run)
    Check(batch == expected.Batch && profile == expected.Profile && log == expected.Log,
          "the names come back as they were given");
}

}  // namespace
}  // namespace qln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qln::fuzz::CheckAnyText(std::string(input));
  qln::fuzz::CheckArguments(input);
  return 0;
}
