#include "cli/Oneoffedit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commandsupport.h"
#include "cli/Exitstatus.h"
#include "cli/Oneoffrequest.h"
#include "cli/Previewoutput.h"
#include "engine/report/Runconsole.h"
#include "engine/run/Bpprocessunit.h"
#include "platform/Codepage.h"
#include "platform/Settingsfile.h"
#include "platform/Stopsignals.h"
#include "store/Maindatamoduleunit.h"
#include "store/Profiletransfer.h"
#include "store/Settingsread.h"
#include "store/Settingsrules.h"

namespace qln {

namespace {

// The paths of the request, absolute, and which of them are directories (with a final
// "/"); the line that says why, for one that is neither a file nor a directory.
std::optional<std::string> LookAtPaths(const TOneOffRequest& request, std::vector<std::string>& paths,
                                       std::vector<bool>& directories) {
  for (const std::string& given : request.Paths) {
    std::string path = WithoutEmptyParts(FromWorkingDirectory(given));
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "qln: " + given + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return "qln: " + given + ": neither a file nor a directory";
    if (S_ISDIR(st.st_mode) && !path.ends_with('/')) path += '/';
    directories.push_back(S_ISDIR(st.st_mode));
    paths.push_back(std::move(path));
  }
  return std::nullopt;
}

// Why the edit cannot be kept as the profile `name`: not a name the window could hold, or
// the name of a profile there is; nothing when it can.
std::optional<std::string> SaveAsRefused(const std::string& name, TSqlQuery& query) {
  const std::string said = "qln: --save-as '" + name + "': ";
  if (!NameAllowed(Utf8ToUtf16(name)))
    return said + "a profile name is 1 to 30 characters, holds none of \" ' \\ nor a control character, and does "
                  "not begin with a blank";
  const bool taken = FindProfile(query, name).has_value();
  query.Close();
  if (taken) return said + "there is a profile of that name (qln --list shows them)";
  return std::nullopt;
}

// Keeps `profile` as the profile `name`: false, said on `err`, when it cannot be.
bool SaveAs(TProfileSettings profile, const std::string& name, std::FILE* err) {
  profile.Name = name;
  TProfileDocument document;
  document.Profiles.push_back({.Settings = std::move(profile)});
  TMainDataModule store;
  TImported imported;
  std::string error;
  if (ImportDocument(store, document, false, imported, error)) return true;
  Say(err, {"qln: cannot keep the edit as profile '", name, "': ", error, "\n"});
  return false;
}

}  // namespace

int OneOffEdit(std::span<const char* const> args, TSqlQuery& query, std::FILE* out, std::FILE* err) {
  TOneOffRequest request;
  std::vector<std::string> paths;
  std::vector<bool> directories;
  std::optional<std::string> wrong = ReadOneOffRequest(args, request);
  if (!wrong) wrong = LookAtPaths(request, paths, directories);
  std::string logFileName = request.LogFileName.empty() ? "" : FromWorkingDirectory(request.LogFileName);
  if (!wrong && !logFileName.empty()) {
    if (const std::string needed = NeededFileAt(logFileName); !needed.empty())
      wrong = "Refused log file " + logFileName + ": it is " + needed;
  }
  const std::optional<bool> colour = ColourFor(request.Colour.empty() ? "auto" : request.Colour, out);
  if (wrong) {
    Say(err, {*wrong, "\n"});
    return ExitUsage;
  }
  const bool filter = paths.empty();
  TStopRequest stop;
  // A filter may wait on its input for ever, where a stop would not be noticed; it writes
  // nothing a signal could leave half done, so a signal ends it as it ends sed.
  std::optional<TStopSignals> signals;
  if (!filter) signals.emplace(stop);
  const TProfileSettings profile = OneOffProfile(request, paths, directories);
  if (request.SaveAs) {
    if (!SettingsReady(err)) return ExitRunFailed;
    try {
      if (const std::optional<std::string> refused = SaveAsRefused(*request.SaveAs, query)) {
        Say(err, {*refused, "\n"});
        return ExitUsage;
      }
    } catch (const std::exception& error) {
      query.Close();
      Say(err, {"qln: settings database ", SettingsDatabasePath(), ": ", error.what(), "\n"});
      return ExitRunFailed;
    }
    if (!SaveAs(profile, *request.SaveAs, err)) return ExitRunFailed;
  }
  std::optional<TPreviewOutput> preview;
  if (request.Preview) preview.emplace(out, err, *colour, request.Json);
  using TSummary = TRunConsole::TSummary;
  TRunConsole console(out, err,
                      {.Terminal = !filter && OnTerminal(err),
                       .Json = request.Json,
                       .Failures = !preview,
                       .Summary = preview ? TSummary::OneOffPreview : TSummary::OneOff});
  console.Begin(false, OneOffProfileName);
  const TRunResult run = RunBatchProfile({.LogMemo = preview ? preview->Failures() : nullptr,
                                          .LogFileName = logFileName,
                                          .Stop = &stop,
                                          .Preview = preview ? &preview->Diff() : nullptr,
                                          .Report = &console,
                                          .Given = &profile,
                                          .HistoryName = filter ? "" : OneOffRunName(request),
                                          .StandardStreams = filter},
                                         nullptr);
  const bool ok = FinishRun(console, run.Whole, stop.Honoured(), run.LogFileFailure,
                            preview ? "the preview" : "the JSON lines", out, err);
  if (stop.Honoured()) return ExitStoppedBy + (signals ? signals->Caught() : 0);
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
