#pragma once
// The command line: "/b:" batch name, "/p:" profile name, "/l:" log file name.

#include <string>

namespace qln {

enum class TParamsResult {
  Window,       // empty command text: the window runs
  Run,          // the whole text was read as switches
  Usage,        // malformed: the usage text is shown and nothing runs
  OnlyOneName,  // a batch and a profile were both named: the warning is shown
};

inline constexpr const char* ParamsSyntaxText =
    "Command-line parameters syntax:\n\n/b:batch_name\n/p:profile_name\n/l:log_file_name";
inline constexpr const char* OnlyOneNameText = "Only one name (Batch or Profile) is accepted.";

// Reads the command text (what follows the program name). The three names are set to
// empty first and hold what was read.
TParamsResult ParseParams(std::string commandText, std::string& batchName, std::string& profileName,
                          std::string& logFileName);

// The command text for the program's arguments: joined with one blank each, an argument
// that holds a blank quoted after its switch ("/b:My batch" becomes /b:"My batch").
std::string CommandTextFromArguments(int argc, const char* const* argv);

}  // namespace qln
