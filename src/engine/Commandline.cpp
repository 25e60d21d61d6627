#include "engine/Commandline.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Bpprocessunit.h"
#include "engine/Cataloguelist.h"
#include "engine/Paramparseunit.h"
#include "platform/Files.h"
#include "platform/Settingsfile.h"
#include "platform/Stopsignals.h"

namespace qln {

namespace {

// The arguments are exactly one of `options`.
bool AsksFor(int argc, const char* const* argv, std::initializer_list<std::string_view> options) {
  return argc == 2 && std::find(options.begin(), options.end(), std::string_view(argv[1])) != options.end();
}

// Writes the parts of one message in one piece, so that an unbuffered stream does not
// interleave it with another writer's.
void Say(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The settings database is made ready before anything reads it (a first start makes the
// user's own); a failure names the path and ends like a failed run.
bool SettingsReady(std::FILE* err) {
  std::string message;
  if (PrepareSettingsDatabase(message)) return true;
  Say(err, {"qln: ", message, "\n"});
  return false;
}

int ListSettings(TSqlQuery& query, std::FILE* out, std::FILE* err) {
  if (!SettingsReady(err)) return ExitRunFailed;
  std::string message;
  try {
    std::string lines;
    if (ListCatalogue(query, lines, message)) {
      Say(out, {lines});
      if (std::fflush(out) == 0 && !std::ferror(out)) return ExitOk;
      Say(err, {"qln: cannot write the list\n"});
      return ExitRunFailed;
    }
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = CaughtErrorText();
  }
  query.Close();
  Say(err, {"qln: settings database ", SettingsDatabasePath(), ": ", message, "\n"});
  return ExitRunFailed;
}

// What a log file at `logFileName` would destroy, of the files every run needs: the
// settings database in use, and the program itself; empty when nothing.
std::string NeededFileAt(const std::string& logFileName) {
  if (logFileName.empty()) return "";
  if (SameFile(logFileName, SettingsDatabasePath())) return "the settings database";
  if (SameFile(logFileName, "/proc/self/exe")) return "the qln program";
  return "";
}

// Runs the named batch or profile; an empty name runs nothing and does not fail. A log
// file that cannot be created is reported on `err`.
bool RunNamed(bool isBatch, const std::string& name, TSqlQuery& query, const std::string& logFileName,
              TStopRequest& stop, std::FILE* err) {
  if (name.empty()) return true;
  std::string logFileError;
  const bool ok = RunBatchProfile(false, isBatch, 0, name, &query, nullptr, logFileName, nullptr, &stop, &logFileError);
  if (!logFileError.empty()) Say(err, {logFileError, "\n"});
  return ok;
}

}  // namespace

std::optional<int> RunCommandLine(int argc, const char* const* argv, TSqlQuery& query, std::FILE* out,
                                  std::FILE* err) {
  if (argc <= 1) return std::nullopt;
  if (AsksFor(argc, argv, {"--help", "-h"})) {
    Say(out, {ParamsSyntaxText, "\n"});
    return ExitOk;
  }
  if (AsksFor(argc, argv, {"--list"})) return ListSettings(query, out, err);
  std::string batchName, profileName, logFileName;
  switch (ParseParams(CommandTextFromArguments(argc, argv), batchName, profileName, logFileName)) {
    case TParamsResult::Window:
      return std::nullopt;
    case TParamsResult::Usage:
      Say(err, {ParamsSyntaxText, "\n"});
      return ExitUsage;
    case TParamsResult::OnlyOneName:
      Say(err, {OnlyOneNameText, "\n"});
      return ExitUsage;
    case TParamsResult::Run:
      break;
  }
  if (const std::string needed = NeededFileAt(logFileName); !needed.empty()) {
    Say(err, {"Refused log file ", logFileName, ": it is ", needed, "\n"});
    return ExitUsage;
  }
  TStopRequest stop;
  const TStopSignals signals(stop);
  if ((!batchName.empty() || !profileName.empty()) && !SettingsReady(err)) return ExitRunFailed;
  // The parser lets through at most one of the two names.
  bool ok = RunNamed(true, batchName, query, logFileName, stop, err);
  ok = RunNamed(false, profileName, query, logFileName, stop, err) && ok;
  if (stop.Honoured()) return ExitStoppedBy + signals.Caught();
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
