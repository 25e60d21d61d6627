#include "cli/Commandline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cataloguelist.h"
#include "cli/Commandsupport.h"
#include "cli/Historycommands.h"
#include "cli/Logfileguard.h"
#include "cli/Oneoffedit.h"
#include "cli/Paramparseunit.h"
#include "cli/Previewoutput.h"
#include "engine/report/Runconsole.h"
#include "engine/rules/Rulepattern.h"
#include "engine/run/Bpprocessunit.h"
#include "platform/Copyrecords.h"
#include "platform/Files.h"
#include "platform/Settingsfile.h"
#include "platform/Stopsignals.h"
#include "store/Databaseidentity.h"
#include "store/Profiletransfer.h"

namespace qln {

namespace {

// The arguments are exactly one of `options`.
bool AsksFor(int argc, const char* const* argv, std::initializer_list<std::string_view> options) {
  return argc == 2 && std::find(options.begin(), options.end(), std::string_view(argv[1])) != options.end();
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

// The long options, which --help shows after the switches.
constexpr std::string_view LongOptionsText =
    "\n\n--preview [--color=WHEN] /p:profile_name | /b:batch_name"
    "\n                 print what the run would change as a unified diff from each source to"
    "\n                 what the rules make of it (\"# new target\" or \"# replaces the existing"
    "\n                 target\" before the header where the run writes a target); writes nothing."
    "\n                 WHEN: auto (colour on a terminal unless NO_COLOR is set), always, never"
    "\n--list           print the batches and profiles, one per line"
    "\n--history        say where the history is, then list the runs it keeps, newest first"
    "\n--undo [N]       take back run N (without N: the newest run that is neither undone nor an undo,"
    "\n                 so undo after undo walks back)"
    "\n--recover DIR    finish the copies a killed run left in DIR, then go on with the rest"
    "\n--export /b:NAME write the batch and its profiles as TOML on standard output (/p:NAME one profile)"
    "\n--import FILE    create the batch and profiles of a TOML file (- standard input); with --replace,"
    "\n                 replace the settings of those that exist"
    "\n--replace FIND REPLACEMENT [OPTION...] [PATH...]"
    "\n                 a one-off edit: every match of FIND replaced by REPLACEMENT in each PATH (a file,"
    "\n                 or a directory and the folders below it: its text files that its ignore files"
    "\n                 and its hidden names leave in), in place, kept in the history"
    "\n                 (qln --undo takes it back); without a PATH, standard input edited to standard"
    "\n                 output. FIND and REPLACEMENT are the two arguments after --replace, whatever"
    "\n                 they begin with. OPTION:"
    "\n  --first        only the first match in a line"
    "\n  --regex, -e    FIND is a regular expression (PCRE2); REPLACEMENT may take $1, ${name}, $0"
    "\n  --ignore-case, -i  letters match in either case"
    "\n  --word, -w     only matches whose edges are inside no word"
    "\n  --glob WILDCARD  in a directory only the files whose names match (repeatable; ; separates two)"
    "\n  --exclude WILDCARD  leave out what matches, as a tree row's excludes (repeatable)"
    "\n  --no-ignore    take the files .gitignore and .ignore leave out too"
    "\n  --hidden       take hidden files and folders too (.git never)"
    "\n  --coding CODING  the files' coding: ANSI, UTF-8 (the default), UTF-16LE or UTF-16BE"
    "\n  --preview [--color=WHEN]  print the diff, as --preview does, and write nothing"
    "\n  --save-as NAME also keep the edit as the profile NAME, so qln /p:NAME repeats it"
    "\n  --json, /l:LOG as for a run"
    "\n  --             the arguments after it are PATHs, also one that begins with -"
    "\n--json           with a run or --preview: one JSON object per file on standard output, and"
    "\n                 a summary object at the end (JSON Lines)"
    "\n--version, -V    print the version"
    "\n--help, -h       print this text";

// Finishes the copies into files with several names that killed runs left in `directory`
// (relative to the working directory when it is not absolute), each said on `err`; false
// when one cannot be finished or the directory cannot be read.
bool Recover(std::string directory, std::FILE* err) {
  directory = FromWorkingDirectory(std::move(directory));
  std::vector<TFinishedCopy> copies;
  if (!FinishCopies(directory, copies)) {
    Say(err, {"qln: cannot read the directory ", directory, ": ", std::strerror(errno), "\n"});
    return false;
  }
  bool done = true;
  for (const TFinishedCopy& copy : copies) {
    Say(err, {"qln: ", DescribeCopy(copy), "\n"});
    done = done && copy.Done;
  }
  return done;
}

// Looks the batch or profile up before it runs: a row it cannot use is said on `err` (its
// run logs it too), and a log file that is one of the files it takes is refused (the
// reason, as LogFileClash gives it). What cannot be looked up is left to the run, which
// fails on it before it takes any file.
std::string CheckBeforeRun(bool isBatch, const std::string& name, TSqlQuery& query, const std::string& logFileName,
                           std::FILE* err) {
  if (name.empty()) return "";
  std::string clash;
  try {
    TRunLog unwritten(nullptr, nullptr);
    const TProfilesFound found = ProfilesToRun(TRunChoice::Named(isBatch, name), query, unwritten);
    if (!found.Unusable.empty())
      Say(err, {"qln: settings database ", SettingsDatabasePath(), ": ", found.Unusable, "\n"});
    if (found.Profiles && IsAbsolutePath(logFileName)) clash = LogFileClash(*found.Profiles, query, logFileName);
  } catch (...) {
    // The run meets it again, logs it and says it.
  }
  query.Close();
  return clash;
}

// Takes every `option` out of the arguments: whether there was one.
bool TakeOption(std::vector<const char*>& args, std::string_view option) {
  return std::erase_if(args, [option](const char* arg) { return option == arg; }) > 0;
}

// Runs the named batch or profile, which `console` follows; its output is flushed. A log
// file that cannot be created is reported on `err`.
bool RunNamed(bool isBatch, const std::string& name, TSqlQuery& query, const std::string& logFileName,
              TStopRequest& stop, TRunConsole& console, std::FILE* out, std::FILE* err) {
  console.Begin(isBatch, name);
  const TRunResult run = RunBatchProfile(
      {.What = TRunChoice::Named(isBatch, name), .LogFileName = logFileName, .Stop = &stop, .Report = &console},
      &query);
  return FinishRun(console, run.Whole, stop.Honoured(), run.LogFileFailure, "the JSON lines", out, err);
}

// Runs `work`; a database failure is said naming the settings database, and fails.
template <class TWork>
int WithSettings(std::FILE* err, TWork&& work) {
  if (!SettingsReady(err)) return ExitRunFailed;
  try {
    return work();
  } catch (const std::exception& error) {
    Say(err, {"qln: settings database ", SettingsDatabasePath(), ": ", error.what(), "\n"});
  } catch (...) {
    Say(err, {"qln: settings database ", SettingsDatabasePath(), ": ", CaughtErrorText(), "\n"});
  }
  return ExitRunFailed;
}

// The options a command line may begin with; --replace follows --import's file.
constexpr std::string_view KnownOptions[] = {"--help",    "-h",     "--version", "-V",       "--recover", "--list",
                                             "--history", "--undo", "--export",  "--import", "--replace", "--preview"};

// Where the arguments of a run (or a preview) hold something that looks like an option and
// is none of qln's, it is named on `err` and gives the exit status; a known one in the wrong
// place is left to the syntax text.
std::optional<int> RefuseUnknownOption(int argc, const char* const* argv, std::FILE* err) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (!arg.starts_with('-') ||
        std::find(std::begin(KnownOptions), std::end(KnownOptions), arg) != std::end(KnownOptions))
      continue;
    // A preview takes --color out before it looks.
    if (arg == "--color" || arg.starts_with("--color="))
      Say(err, {"qln: --color goes with --preview\n"});
    else
      Say(err, {"qln: unknown option '", arg, "' (qln --help lists them)\n"});
    return ExitUsage;
  }
  return std::nullopt;
}

// The batch or profile that an option's arguments name.
struct TNamed {
  bool IsBatch = false;
  std::string Name;
  std::string LogFileName;  // a /l: given with it
};

// Reads the one batch or profile that the arguments (`argv[0]` the option) name, and a
// /l: given with it. A usage error is said on `err`, as `usage` where the arguments are
// not one name, and gives the exit status.
std::optional<int> ReadSingleName(int argc, const char* const* argv, std::string_view usage, TNamed& named,
                                  std::FILE* err) {
  if (const std::optional<int> refused = RefuseUnknownOption(argc - 1, argv + 1, err)) return refused;
  std::string batchName, profileName;
  const TParamsResult parsed =
      ParseParams(CommandTextFromArguments(argc, argv), batchName, profileName, named.LogFileName);
  if (parsed == TParamsResult::OnlyOneName) {
    Say(err, {OnlyOneNameText, "\n"});
    return ExitUsage;
  }
  if (parsed != TParamsResult::Run || (batchName.empty() && profileName.empty())) {
    Say(err, {usage, "\n"});
    return ExitUsage;
  }
  named.IsBatch = !batchName.empty();
  named.Name = named.IsBatch ? batchName : profileName;
  return std::nullopt;
}

// --export /b:NAME or /p:NAME: the document on `out`.
int Export(int argc, const char* const* argv, TSqlQuery& query, std::FILE* out, std::FILE* err) {
  constexpr std::string_view usage = "qln: --export needs one /b:NAME or /p:NAME and nothing else";
  TNamed named;
  if (const std::optional<int> refused = ReadSingleName(argc, argv, usage, named, err)) return *refused;
  if (!named.LogFileName.empty()) {
    Say(err, {usage, "\n"});
    return ExitUsage;
  }
  return WithSettings(err, [&] {
    TProfileDocument document;
    std::string text, error;
    const bool read = ReadForExport(query, named.IsBatch, named.Name, document, error);
    query.Close();
    if (!read || !WriteProfileDocument(document, text, error)) {
      Say(err, {"qln: cannot export: ", error, "\n"});
      return ExitRunFailed;
    }
    Say(out, {text});
    if (std::fflush(out) == 0 && !std::ferror(out)) return ExitOk;
    Say(err, {"qln: cannot write the document: ", std::strerror(errno), "\n"});
    return ExitRunFailed;
  });
}

// --import FILE [--replace]: FILE "-" is standard input.
int Import(int argc, const char* const* argv, std::FILE* err) {
  if (const std::optional<int> refused = RefuseUnknownOption(argc - 3, argv + 3, err)) return *refused;
  const bool replace = argc == 4 && std::string_view(argv[3]) == "--replace";
  if (argc != 3 && !replace) {
    Say(err, {"qln: --import needs a file (- for standard input), and may be followed by --replace\n"});
    return ExitUsage;
  }
  // Standard input, and a pipe such as <(...) gives, are read as they come.
  const bool standardInput = std::string_view(argv[2]) == "-";
  const std::string shownName = standardInput ? "standard input" : argv[2];
  std::string text, error;
  if (!(standardInput ? ReadDocumentStream(STDIN_FILENO, text, error)
                      : ReadDocumentFile(FromWorkingDirectory(argv[2]), text, error))) {
    Say(err, {"qln: cannot read ", shownName, ": ", error, "\n"});
    return ExitRunFailed;
  }
  TProfileDocument document;
  TDocumentError fault;
  if (!ReadProfileDocument(text, document, fault, PatternProblem)) {
    Say(err, {"qln: ", DocumentErrorText(shownName, fault), "\n"});
    return ExitRunFailed;
  }
  return WithSettings(err, [&] {
    TMainDataModule store;
    TImported imported;
    if (ImportDocument(store, document, replace, imported, error)) return ExitOk;
    Say(err, {"qln: nothing imported from ", shownName, ": ", error, "\n"});
    return ExitRunFailed;
  });
}

// `qln --preview` and a batch or profile: the run's files are passed as it would pass
// them, and what it would write goes to `out` as a unified diff; nothing is written. The
// failures and the counts go to `err`.
int Preview(int argc, const char* const* argv, bool json, TSqlQuery& query, std::FILE* out, std::FILE* err) {
  std::vector<const char*> args(argv, argv + argc);
  const std::optional<bool> colour = ColourWanted(args, out);
  if (!colour) {
    Say(err, {ColourValuesText, "\n"});
    return ExitUsage;
  }
  TNamed named;
  if (const std::optional<int> refused = ReadSingleName(static_cast<int>(args.size()), args.data(),
                                                        std::string("qln --preview: ") + ParamsSyntaxText, named, err))
    return *refused;
  if (!named.LogFileName.empty()) {
    Say(err, {"qln: a preview writes no log: /l: is refused\n"});
    return ExitUsage;
  }
  TStopRequest stop;
  const TStopSignals signals(stop);
  if (!SettingsReady(err)) return ExitRunFailed;
  const TSqlHeldRead settingsRead(query.Connection());
  TPreviewOutput output(out, err, *colour, json);
  // The preview says its failures itself.
  TRunConsole console(out, err, {.Json = json, .Failures = false});
  console.Begin(named.IsBatch, named.Name);
  bool ok = RunBatchProfile({.What = TRunChoice::Named(named.IsBatch, named.Name),
                             .LogMemo = output.Failures(),
                             .Stop = &stop,
                             .Preview = &output.Diff(),
                             .Report = json ? &console : nullptr},
                            &query)
                .Whole;
  query.Close();
  if (json) console.End(ok, stop.Honoured());
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Say(err, {"qln: cannot write the preview\n"});
    ok = false;
  }
  Say(err, {output.Summary(), "\n"});
  if (stop.Honoured()) return ExitStoppedBy + signals.Caught();
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace

std::optional<int> RunCommandLine(int argc, const char* const* argv, TSqlQuery& query, std::FILE* out, std::FILE* err) {
  if (argc <= 1) return std::nullopt;
  if (AsksFor(argc, argv, {"--help", "-h"})) {
    Say(out, {ParamsSyntaxText, LongOptionsText, "\n"});
    return ExitOk;
  }
  if (AsksFor(argc, argv, {"--version", "-V"})) {
    Say(out, {"qln ", QLN_VERSION, "\n"});
    return ExitOk;
  }
  if (std::string_view(argv[1]) == "--recover") {
    if (argc < 3) {
      Say(err, {"qln: --recover needs a directory\n"});
      return ExitUsage;
    }
    if (!Recover(argv[2], err)) return ExitRunFailed;
    // What follows the directory is a command line of its own.
    return argc == 3 ? ExitOk : RunCommandLine(argc - 2, argv + 2, query, out, err);
  }
  // A one-off edit reads its own options: its FIND may be any text, "--json" too.
  if (std::string_view(argv[1]) == "--replace")
    return OneOffEdit(std::span<const char* const>(argv + 2, static_cast<std::size_t>(argc - 2)), query, out, err);
  // --json goes with a run or a preview, anywhere among its arguments.
  std::vector<const char*> args(argv, argv + argc);
  const bool json = TakeOption(args, "--json");
  if (json) {
    const std::string_view rest = args.size() > 1 ? args[1] : "";
    if (rest != "--preview" && !rest.starts_with('/')) {
      Say(err, {"qln: --json goes with a run (/b: or /p:) or with --preview\n"});
      return ExitUsage;
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
  }
  const std::string_view first(argv[1]);
  if (AsksFor(argc, argv, {"--list"})) return ListSettings(query, out, err);
  if (AsksFor(argc, argv, {"--history"})) return ListHistory(out, err);
  if (first == "--undo") return UndoFromCommandLine(argc - 1, argv + 1, out, err);
  if (first == "--export") return Export(argc - 1, argv + 1, query, out, err);
  if (first == "--import") return Import(argc, argv, err);
  if (first == "--preview") return Preview(argc - 1, argv + 1, json, query, out, err);
  if (const std::optional<int> refused = RefuseUnknownOption(argc - 1, argv + 1, err)) return *refused;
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
  if (!logFileName.empty()) logFileName = FromWorkingDirectory(std::move(logFileName));
  if (const std::string needed = NeededFileAt(logFileName); !needed.empty()) {
    Say(err, {"Refused log file ", logFileName, ": it is ", needed, "\n"});
    return ExitUsage;
  }
  TStopRequest stop;
  const TStopSignals signals(stop);
  if ((!batchName.empty() || !profileName.empty()) && !SettingsReady(err)) return ExitRunFailed;
  // The check and the run's start read the settings once; the run ends the read before
  // its first file.
  const std::optional<TSqlHeldRead> settingsRead =
      batchName.empty() && profileName.empty() ? std::nullopt : std::make_optional<TSqlHeldRead>(query.Connection());
  // The parser lets through at most one of the two names.
  const bool isBatch = !batchName.empty();
  if (const std::string clash = CheckBeforeRun(isBatch, isBatch ? batchName : profileName, query, logFileName, err);
      !clash.empty()) {
    Say(err, {"Refused log file ", logFileName, ": it is ", clash, "\n"});
    return ExitUsage;
  }
  if (batchName.empty() && profileName.empty()) return ExitOk;
  TRunConsole console(out, err, {.Terminal = OnTerminal(err), .Json = json});
  const bool ok = RunNamed(isBatch, isBatch ? batchName : profileName, query, logFileName, stop, console, out, err);
  if (stop.Honoured()) return ExitStoppedBy + signals.Caught();
  return ok ? ExitOk : ExitRunFailed;
}

}  // namespace qln
