/*
 * Turns the arguments after --replace into a checked request, and that request into a profile an
 * ordinary run can take. ReadOneOffRequest walks the arguments once, passing options to
 * ReadOption, and ends with CheckRequest, so combinations are judged when everything has been read
 * and the order of options does not matter. A failure comes back as an optional holding the
 * message; an empty optional means go on. OneOffProfile and OneOffRunName rely on those checks and
 * make none themselves.
 */
#include "cli/Oneoffrequest.h"

#include <algorithm>
#include <cctype>

#include "cli/Commandsupport.h"
#include "engine/pass/Profileprocunit.h"
#include "engine/rules/Rulepattern.h"
#include "platform/Codepage.h"
#include "store/Profiledocument.h"
#include "store/Settingsrules.h"

namespace qln {

namespace {

// The codings --coding names, as the window's coding list has them, without its blanks.
constexpr std::pair<std::string_view, int> CodingNames[] = {
    {"ANSI", CodingAnsi}, {"UTF-8", CodingUtf8}, {"UTF-16LE", CodingUtf16LE}, {"UTF-16BE", CodingUtf16BE}};

// Texts of different lengths are unequal, so "utf-8" matches "UTF-8" but "UTF8" does not. The
// casts are needed because toupper is undefined for negative char values.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

// What an option does with the request: a flag sets, a value is taken.
struct TOneOffOption {
  std::string_view Long;
  std::string_view Short;  // empty: none
  // Each row of the table sets exactly one of these three pointers. ReadOption tests Flag, then
  // List, and otherwise follows Value unchecked, so a row with none of them would dereference
  // null.
  bool TOneOffRequest::*Flag = nullptr;
  std::optional<std::string> TOneOffRequest::*Value = nullptr;
  std::vector<std::string> TOneOffRequest::*List = nullptr;  // a value each time it is given
};

// --color and --coding are absent because ReadOption handles them itself: the value of the first
// is optional, and that of the second becomes a number.
constexpr TOneOffOption Options[] = {
    {"--first", "", &TOneOffRequest::First},
    {"--regex", "-e", &TOneOffRequest::Regex},
    {"--ignore-case", "-i", &TOneOffRequest::IgnoreCase},
    {"--word", "-w", &TOneOffRequest::Word},
    {"--glob", "", nullptr, nullptr, &TOneOffRequest::Globs},
    {"--exclude", "", nullptr, nullptr, &TOneOffRequest::Excludes},
    {"--no-ignore", "", &TOneOffRequest::NoIgnore},
    {"--hidden", "", &TOneOffRequest::Hidden},
    {"--preview", "", &TOneOffRequest::Preview},
    {"--json", "", &TOneOffRequest::Json},
    {"--save-as", "", nullptr, &TOneOffRequest::SaveAs},
};

const TOneOffOption* FindOption(std::string_view name) {
  for (const TOneOffOption& option : Options)
    if (name == option.Long || (!option.Short.empty() && name == option.Short)) return &option;
  return nullptr;
}

// Reads one option at `args[at]` (which begins with "-"), and its value where it takes one
// (after "=" or as the next argument, `at` then moved on to it).
std::optional<std::string> ReadOption(std::span<const char* const> args, std::size_t& at, TOneOffRequest& request) {
  const std::string_view arg = args[at];
  // Only long options are split, and at the first "=", so "--glob=a=b" gives the value "a=b",
  // while "-e=x" stays whole and is unknown.
  const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
  const std::string_view name = arg.substr(0, equals);
  // "--glob=" yields a value that is present but empty, which differs from no value: the next
  // argument is then not consumed.
  const std::optional<std::string_view> given =
      equals == std::string_view::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
  // A value counts only after "=", so in "--color file.txt" the file stays a path.
  if (name == "--color") {
    request.Colour = given ? std::string(*given) : "always";
    return std::nullopt;
  }
  const bool coding = name == "--coding";
  const TOneOffOption* option = coding ? nullptr : FindOption(name);
  // Short options cannot be joined: "-iw" is looked up as one name and refused.
  if (!coding && !option) return "qln: unknown option '" + std::string(arg) + "' (qln --help lists them)";
  if (option && option->Flag) {
    if (given) return "qln: " + std::string(name) + " takes no value";
    request.*(option->Flag) = true;
    return std::nullopt;
  }
  std::string value;
  if (given) {
    value = *given;
  } else if (at + 1 < args.size()) {
    // Taken whatever it looks like, even with a leading "-". Moving `at` keeps the caller from
    // reading the value again as an option or a path.
    value = args[++at];
  } else {
    return "qln: " + std::string(name) + " needs a value";
  }
  if (option && option->List) {
    (request.*(option->List)).push_back(std::move(value));
    return std::nullopt;
  }
  if (option) {
    // Given twice, the later value replaces the earlier one.
    request.*(option->Value) = std::move(value);
    return std::nullopt;
  }
  for (const auto& [codingName, number] : CodingNames)
    if (SameLetters(value, codingName)) {
      request.Coding = number;
      return std::nullopt;
    }
  return "qln: --coding takes ANSI, UTF-8, UTF-16LE or UTF-16BE, not '" + value + "'";
}

TPatternFlags FlagsOf(const TOneOffRequest& request) {
  return {.IgnoreCase = request.IgnoreCase, .WholeWord = request.Word, .Regex = request.Regex};
}

// The checks of what was read that need no file.
std::optional<std::string> CheckRequest(const TOneOffRequest& request) {
  if (request.Find.empty()) return "qln: --replace needs a FIND that is not empty";
  for (const std::string_view text : {std::string_view(request.Find), std::string_view(request.Replacement)})
    if (!IsWellFormedUtf8(text)) return "qln: FIND and REPLACEMENT must be UTF-8";
  // This looks for real line end characters; a regular expression's backslash followed by "n" is
  // two other characters and passes.
  if (request.Find.find_first_of("\r\n") != std::string::npos)
    return "qln: FIND holds a line end, and lines are edited one by one";
  const TPatternFlags flags = FlagsOf(request);
  const std::u16string find = Utf8ToUtf16(request.Find), replacement = Utf8ToUtf16(request.Replacement);
  // FIND is tried alone first, so that a fault in it is not blamed on REPLACEMENT by the second
  // call.
  if (const std::optional<std::string> problem = PatternProblem(find, flags, nullptr))
    return "qln: FIND is not a valid regular expression: " + *problem;
  if (const std::optional<std::string> problem = PatternProblem(find, flags, &replacement))
    return "qln: REPLACEMENT is not valid for the regular expression: " + *problem;
  for (const std::string& glob : request.Globs)
    if (glob.empty() || !FilterAllowed(Utf8ToUtf16(glob)))
      return "qln: --glob '" + glob + "': a wildcard for file names, not empty, holds none of \" ' \\ / < > : |";
  if (!request.Colour.empty() && !request.Preview) return "qln: --color goes with --preview";
  if (!request.Colour.empty() && request.Colour != "auto" && request.Colour != "always" && request.Colour != "never")
    return std::string(ColourValuesText);
  if (request.Preview && !request.LogFileName.empty()) return "qln: a preview writes no log: /l: is refused";
  if (request.Paths.empty() && request.Preview)
    return "qln: --preview needs a PATH (without one, standard input is edited to standard output)";
  if (request.Paths.empty() && request.Json)
    return "qln: --json needs a PATH (without one, standard output carries the edited text)";
  if (request.Paths.empty() && request.SaveAs)
    return "qln: --save-as needs a PATH (a profile cannot keep standard input)";
  return std::nullopt;
}

// `text` as a shell reads it back: as it is where it holds nothing a shell would take
// apart, else in single quotes.
std::string ShellWord(const std::string& text) {
  // Empty text is not plain, since a shell would drop it; it becomes ''. Bytes from 0x80 up pass,
  // so non-ASCII letters need no quotes.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("%+,-./:=@_^").find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 0x80;
  });
  if (plain) return text;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes them, adds an escaped one
  // and reopens: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The filter of a directory row that takes the files `globs` match (every file without
// one): they are its wildcards, a ";" in one separating two as in any row's filter.
std::string Filter(const std::vector<std::string>& globs) {
  // "*.c" and "*.h" become "*.c;*.h".
  std::string filter;
  for (const std::string& glob : globs) filter += (filter.empty() ? "" : ";") + glob;
  return globs.empty() ? "*" : filter;
}

}  // namespace

// On failure `request` keeps what was read before the fault.
std::optional<std::string> ReadOneOffRequest(std::span<const char* const> args, TOneOffRequest& request) {
  if (args.size() < 2) return "qln: --replace needs FIND and REPLACEMENT (qln --help shows how)";
  // Taken by position before options are looked for, so both texts may begin with "-".
  request.Find = args[0];
  request.Replacement = args[1];
  bool options = true;
  for (std::size_t at = 2; at < args.size(); ++at) {
    const std::string_view arg = args[at];
    if (options && arg == "--") {
      // From here on everything is a path, which lets a file named "-i" or "/l:x" be given.
      options = false;
    } else if (options && arg.size() >= 3 && arg[0] == '/' && (arg[1] == 'l' || arg[1] == 'L') && arg[2] == ':') {
      request.LogFileName = arg.substr(3);
      if (request.LogFileName.empty()) return "qln: /l: needs a file name";
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (std::optional<std::string> wrong = ReadOption(args, at, request)) return wrong;
    } else {
      // A lone "-" also lands here as a path.
      request.Paths.emplace_back(arg);
    }
  }
  return CheckRequest(request);
}

std::string OneOffRunName(const TOneOffRequest& request) {
  return std::string(OneOffProfileName) + " " + ShellWord(request.Find) + " " + ShellWord(request.Replacement);
}

// `directories` runs parallel to `paths` and must be as long.
TProfileSettings OneOffProfile(const TOneOffRequest& request, const std::vector<std::string>& paths,
                               const std::vector<bool>& directories) {
  TProfileSettings profile;
  profile.Name = OneOffProfileName;
  const auto addRow = [&](std::int32_t kind, std::string source, std::string target) {
    TSourceTarget row = NewSourceTarget();
    row.SATisDir = kind;
    row.SATsource = std::move(source);
    row.SATfilter = kind == RowIsFile ? "" : Filter(request.Globs);
    if (kind != RowIsFile) {
      row.SRLexcludes = request.Excludes;
      row.SRLignoreFiles = request.NoIgnore ? 0 : 1;
      row.SRLhidden = request.Hidden ? 1 : 0;
    }
    row.SATcoding = request.Coding;
    // Must come before `target` is moved from. An empty target means the source is rewritten in
    // place.
    row.SATsame = target.empty() ? 1 : 0;
    row.SATtarget = std::move(target);
    profile.Rows.push_back(std::move(row));
  };
  if (paths.empty()) addRow(RowIsFile, TProfileProc::StandardInputName, TProfileProc::StandardOutputName);
  for (std::size_t i = 0; i < paths.size(); ++i) addRow(directories[i] ? RowIsTree : RowIsFile, paths[i], "");
  profile.Range = NewRange();
  profile.Range.RNGfull = 1;
  profile.Triggers = {NewTrigger(), NewTrigger(), NewTrigger(), NewTrigger()};
  profile.Selection = NewSelection();
  profile.Selection.SELallLines = 1;
  profile.Action = NewAction();
  profile.Action.ACTpattern = Utf8ToUtf16(request.Find);
  profile.Action.ACTreplace = Utf8ToUtf16(request.Replacement);
  // An empty replacement needs its own action: TActionProc, for one, leaves the line unchanged
  // when ActReplacePattern has nothing to insert.
  profile.Action.ACTindex = request.Replacement.empty() ? ActRemovePattern : ActReplacePattern;
  profile.Action.ACTflags = FlagsOf(request);
  profile.Action.ACTeveryMatch = request.First ? 0 : 1;
  return profile;
}

}  // namespace qln
