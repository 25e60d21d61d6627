#pragma once
// A one-off edit as the command line asks for it ("qln --replace FIND REPLACEMENT
// [OPTION...] [PATH...]"), read and checked before anything is read of a file, and the
// profile it runs as: made for the one run and never stored (unless --save-as asks).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/Settings.h"

namespace qln {

struct TOneOffRequest {
  std::string Find;
  std::string Replacement;
  bool First = false;  // only the first match in a line
  bool Regex = false;  // FIND a regular expression (PCRE2), REPLACEMENT with $1, ${name} ...
  bool IgnoreCase = false;
  bool Word = false;  // whole words only
  // What a directory's walk takes: the files whose names match one of Globs (none: every
  // file), none that Excludes leaves out; ignore files honoured unless NoIgnore; hidden
  // files and folders only with Hidden.
  std::vector<std::string> Globs;
  std::vector<std::string> Excludes;
  bool NoIgnore = false;
  bool Hidden = false;
  bool Preview = false;
  std::string Colour;  // --color's WHEN as given ("always" for a bare --color); empty: none
  bool Json = false;
  std::optional<std::string> SaveAs;  // the profile to keep the edit as
  std::string LogFileName;            // /l:, as given
  int Coding = 1;                     // UTF-8
  // Each a file or a directory, as given; none: standard input to standard output.
  std::vector<std::string> Paths;
};

// How the profile of a one-off edit is named, in its log and its failures.
inline constexpr const char* OneOffProfileName = "--replace";

// Reads the arguments that follow --replace into `request`: nothing when they are well
// formed, else the one line (without LF) that says what is wrong. Paths are not looked at.
std::optional<std::string> ReadOneOffRequest(std::span<const char* const> args, TOneOffRequest& request);

// How the history names the run: "--replace FIND REPLACEMENT", each quoted as a shell
// would need it.
std::string OneOffRunName(const TOneOffRequest& request);

// The profile of the edit: one row a path (absolute; a directory's ends in "/"), each a
// file rewritten in place or a directory's tree (taking what the request's walk settings
// say), in the request's coding; the whole of
// every file, every line, the FIND replaced (removed where the REPLACEMENT is empty).
// `directories` says which paths are directories. Without a path, the one row reads
// standard input and writes standard output (TProfileProc::StandardStreams).
TProfileSettings OneOffProfile(const TOneOffRequest& request, const std::vector<std::string>& paths,
                               const std::vector<bool>& directories);

}  // namespace qln
