#include "engine/Commandline.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Bpprocessunit.h"
#include "engine/Cataloguelist.h"
#include "engine/Paramparseunit.h"
#include "platform/Settingsfile.h"

namespace qln {

namespace {

// The arguments are exactly one of `options`.
bool AsksFor(int argc, const char* const* argv, std::initializer_list<std::string_view> options) {
  return argc == 2 && std::find(options.begin(), options.end(), std::string_view(argv[1])) != options.end();
}

// The settings database is made ready before anything reads it (a first start makes the
// user's own); a failure names the path and ends like a failed run.
bool SettingsReady(std::ostream& err) {
  std::string message;
  if (PrepareSettingsDatabase(message)) return true;
  err << "qln: " << message << '\n';
  return false;
}

int ListSettings(TSqlQuery& query, std::ostream& out, std::ostream& err) {
  if (!SettingsReady(err)) return ExitRunFailed;
  std::string message;
  try {
    if (ListCatalogue(query, out, message)) {
      if (out.flush()) return ExitOk;
      err << "qln: cannot write the list\n";
      return ExitRunFailed;
    }
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = CaughtErrorText();
  }
  query.Close();
  err << "qln: settings database " << SettingsDatabasePath() << ": " << message << '\n';
  return ExitRunFailed;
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
  if (AsksFor(argc, argv, {"--help", "-h"})) {
    out << ParamsSyntaxText << '\n';
    return ExitOk;
  }
  if (AsksFor(argc, argv, {"--list"})) return ListSettings(query, out, err);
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
  if ((!batchName.empty() || !profileName.empty()) && !SettingsReady(err)) return ExitRunFailed;
  // The parser lets through at most one of the two names.
  bool ok = RunNamed(true, batchName, query, logFileName);
  ok = RunNamed(false, profileName, query, logFileName) && ok;
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
