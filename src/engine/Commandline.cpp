#include "engine/Commandline.h"

#include <string>
#include <string_view>

#include "engine/Bpprocessunit.h"
#include "engine/Paramparseunit.h"

namespace qln {

namespace {

bool AsksForHelp(int argc, const char* const* argv) {
  if (argc != 2) return false;
  std::string_view argument(argv[1]);
  return argument == "--help" || argument == "-h";
}

// Runs the named batch or profile; an empty name runs nothing and does not fail.
bool RunNamed(bool isBatch, const std::string& name, TSqlQuery& query, const std::string& logFileName) {
  if (name.empty()) return true;
  return RunBatchProfile(false, isBatch, 0, name, &query, nullptr, logFileName, nullptr);
}

}  // namespace

std::optional<int> RunCommandLine(int argc, const char* const* argv, TSqlQuery& query, std::ostream& out,
                                  std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  if (AsksForHelp(argc, argv)) {
    out << ParamsSyntaxText << '\n';
    return ExitOk;
  }
  std::string batchName, profileName, logFileName;
  switch (ParseParams(CommandTextFromArguments(argc, argv), batchName, profileName, logFileName)) {
    case TParamsResult::Window:
      return std::nullopt;
    case TParamsResult::Usage:
      err << ParamsSyntaxText << '\n';
      return ExitUsage;
    case TParamsResult::OnlyOneName:
      err << OnlyOneNameText << '\n';
      return ExitUsage;
    case TParamsResult::Run:
      break;
  }
  // The parser lets through at most one of the two names.
  bool ok = RunNamed(true, batchName, query, logFileName);
  ok = RunNamed(false, profileName, query, logFileName) && ok;
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
