/*
 * Lists the recorded runs and takes one back, turning the outcome into text and an exit status.
 * The list is gathered whole before anything is printed, so a history that fails midway yields an
 * error and no partial list. An undo instead reports file by file: what came back goes to standard
 * output, while failures and the closing count go to standard error.
 */
#include "cli/Historycommands.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "cli/Exitstatus.h"
#include "engine/history/Historyrecorder.h"
#include "engine/history/Runundo.h"
#include "platform/Settingsfile.h"

namespace qln {

namespace {

void Say(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// A time in the local zone, "-" for none.
std::string LocalTime(std::int64_t seconds) {
  // Zero stands for no time, so the epoch itself is never shown as a date.
  if (seconds == 0) return "-";
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[32];
  // "?" covers a time whose year does not fit the calendar fields or whose text does not fit the
  // buffer.
  if (!localtime_r(&time, &parts) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts) == 0) return "?";
  return text;
}

std::string RunLine(const THistoryRun& run) {
  // Fields are separated by tabs, and the count carries its noun: 1 gives "1 file", 0 and 2 give
  // "0 files" and "2 files". The undone note is an extra last field, present only for a run that
  // was undone.
  std::string line = std::to_string(run.Number) + "\t" + LocalTime(run.Started) + "\t" + LocalTime(run.Ended) + "\t" +
                     run.Name + "\t" + std::to_string(run.FilesChanged) + (run.FilesChanged == 1 ? " file" : " files") +
                     "\t" + run.Status;
  if (run.UndoneBy != 0) line += "\tundone by " + std::to_string(run.UndoneBy);
  return line + "\n";
}

}  // namespace

int ListHistory(std::FILE* out, std::FILE* err) {
  // Three outcomes are told apart: a failed choice is a usage error, a null recorder means the
  // history is off, and otherwise `chosen` owns the recorder and must outlive the pointer taken
  // from it.
  const TOutcome<std::unique_ptr<THistoryRecorder>> chosen = THistoryRecorder::FromEnvironment("");
  if (!chosen) {
    Say(err, "qln: " + chosen.Reason() + "\n");
    return ExitUsage;
  }
  THistoryRecorder* const recorder = chosen->get();
  if (!recorder) {
    Say(err, "qln: the history is off (QLN_HISTORY=off)\n");
    return ExitRunFailed;
  }
  // Where the list comes from first: a portable layout's history may be the user's own.
  std::string why;
  const std::string directory = HistoryDirectoryPath(&why);
  std::string lines = "History: " + directory + (why.empty() ? "" : " (" + why + ")") + "\n";
  const TOutcome<TRunHistory*> history = recorder->History();
  // Takes the reason the history could not be opened; an exception while reading the runs replaces
  // it. Either one stops the list below.
  std::string problem = history.Reason();
  try {
    if (history)
      for (const THistoryRun& run : (*history)->Runs()) lines += RunLine(run);
  } catch (const std::exception& error) {
    problem = std::string("cannot read the history: ") + error.what();
  }
  if (!problem.empty()) {
    Say(err, "qln: " + problem + "\n");
    return ExitRunFailed;
  }
  Say(out, lines);
  if (std::fflush(out) == 0 && !std::ferror(out)) return ExitOk;
  Say(err, "qln: cannot write the list\n");
  return ExitRunFailed;
}

// `argv[0]` is the option itself, so a count of 2 means a number was given. Run 0 stands for none
// given, which is why 0 is refused as typed input.
int UndoFromCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  std::int64_t run = 0;
  if (argc > 2) {
    Say(err, "qln: --undo takes at most one run number\n");
    return ExitUsage;
  }
  if (argc == 2) {
    const std::string_view text = argv[1];
    // The whole text must be consumed: "12x" stops early, while "" and a number too large for 64
    // bits give an error. "-3" parses but fails the sign check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), run);
    if (error != std::errc() || end != text.data() + text.size() || run <= 0) {
      Say(err, "qln: --undo takes a run number, as qln --history lists them: " + std::string(text) + "\n");
      return ExitUsage;
    }
  }
  // Without a number, undo after undo walks back through the runs.
  const TUndoReport report = UndoRun(run, TNewestRun::NotAnUndo);
  std::size_t back = 0;
  for (const TUndoFile& file : report.Files) {
    // A file counts as back when its contents were restored or when it was removed; other outcomes
    // are reported as failures.
    const bool fileBack = file.Outcome == TUndoOutcome::Restored || file.Outcome == TUndoOutcome::Removed;
    back += fileBack;
    Say(fileBack ? out : err, (fileBack ? "" : "qln: ") + DescribeUndoFile(file, report.Run) + "\n");
  }
  // The count is shown only when the report names a run, for instance "Undo of run 7: 2 of 3 files
  // back, recorded as run 8."
  if (report.Run != 0)
    Say(err, "Undo of run " + std::to_string(report.Run) + ": " + std::to_string(back) + " of " +
                 std::to_string(report.Files.size()) + (report.Files.size() == 1 ? " file" : " files") + " back" +
                 (report.UndoRun != 0 ? ", recorded as run " + std::to_string(report.UndoRun) : std::string()) + ".\n");
  if (!report.Problem.empty()) Say(err, "qln: " + report.Problem + "\n");
  std::fflush(out);
  // The status rests on the report's own verdict, not on the count made above.
  return report.AllBack() ? ExitOk : ExitRunFailed;
}

}  // namespace qln
