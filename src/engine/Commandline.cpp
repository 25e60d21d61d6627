#include "engine/Commandline.h"

#include <string>
#include <string_view>

#include "engine/Bpprocessunit.h"
#include "engine/Paramparseunit.h"
#include "platform/Files.h"

namespace qln {

namespace {

bool AsksForHelp(int argc, const char* const* argv) {
  if (argc != 2) return false;
  std::string_view argument(argv[1]);
  return argument == "--help" || argument == "-h";
}

// What a log file at `logFileName` would destroy, of the files every run needs: the
// settings database beside the program, and the program itself; empty when nothing.
std::string NeededFileAt(const std::string& logFileName) {
  if (logFileName.empty()) return "";
  if (SameFile(logFileName, ExecutableDirectory() + "qln.dat")) return "qln.dat, the settings database";
  if (SameFile(logFileName, "/proc/self/exe")) return "the qln program";
  return "";
}

// Runs the named batch or profile; an empty name runs nothing and does not fail. A log
// file that cannot be created is reported on `err`.
bool RunNamed(bool isBatch, const std::string& name, TSqlQuery& query, const std::string& logFileName,
              std::ostream& err) {
  if (name.empty()) return true;
  std::string logFileError;
  const bool ok = RunBatchProfile(false, isBatch, 0, name, &query, nullptr, logFileName, nullptr, &logFileError);
  if (!logFileError.empty()) err << logFileError << '\n';
  return ok;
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
  if (const std::string needed = NeededFileAt(logFileName); !needed.empty()) {
    err << "Refused log file " << logFileName << ": it is " << needed << '\n';
    return ExitUsage;
  }
  // The parser lets through at most one of the two names.
  bool ok = RunNamed(true, batchName, query, logFileName, err);
  ok = RunNamed(false, profileName, query, logFileName, err) && ok;
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
