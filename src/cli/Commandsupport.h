#pragma once
// What the commands of the command line share: saying a message in one piece, paths
// given relative to the working directory, the settings database made ready, a log file
// that would destroy a file every run needs, and whether a person reads standard error.

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

class TRunConsole;

// Writes the parts of one message in one piece, so that an unbuffered stream does not
// interleave it with another writer's.
void Say(std::FILE* stream, std::initializer_list<std::string_view> parts);

// `path` as an absolute path: relative to the working directory when it is not one.
std::string FromWorkingDirectory(std::string path);

// `path` without its parts that say nothing: "." and the empty ones of "a//b", so that what
// qln shows and keeps of a path the user typed reads as they would write it. ".." stays:
// where it leads depends on the links before it.
std::string WithoutEmptyParts(const std::string& path);

// The settings database is made ready before anything reads it (a first start makes the
// user's own); a failure names the path on `err` and is false.
bool SettingsReady(std::FILE* err);

// What a log file at `logFileName` would destroy, of the files every run needs: the
// settings database in use, and the program itself; empty when nothing.
std::string NeededFileAt(const std::string& logFileName);

// Whether `stream` is a terminal, where a person reads what qln says as it runs.
bool OnTerminal(std::FILE* stream);

// The end of a run that `console` followed: a log file that could not be made
// (`logFileError`, else empty) said on `err`, the summary, and `out` flushed, where `what`
// went ("the JSON lines"); false where the run failed or that cannot be written.
bool FinishRun(TRunConsole& console, bool ok, bool stopped, const std::string& logFileError, std::string_view what,
               std::FILE* out, std::FILE* err);

// Whether the diff of a preview is coloured, as --color=WHEN says: "auto" (the default)
// where `out` is a terminal and NO_COLOR is not set, "always", "never"; a bare --color is
// "always". Takes the option out of the arguments; nothing where its value is no WHEN.
std::optional<bool> ColourWanted(std::vector<const char*>& args, std::FILE* out);
// The same for the WHEN given ("auto" where none was).
std::optional<bool> ColourFor(std::string_view when, std::FILE* out);
inline constexpr std::string_view ColourValuesText = "qln: --color takes auto, always or never";

}  // namespace qln
