/*
 * Helpers around a command's work, none of which keeps state between calls. Paths and the database
 * are settled beforehand, with a failure put on the error stream. Afterwards a run's result and
 * the health of its output stream are folded into one bool. Colour is decided from the arguments,
 * the terminal and the environment together.
 */
#include "cli/Commandsupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/report/Runconsole.h"
#include "platform/Files.h"
#include "platform/Settingsfile.h"
#include "store/Databaseidentity.h"

namespace qln {

void Say(std::FILE* stream, std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string WithoutEmptyParts(const std::string& path) {
  std::string kept = path.starts_with('/') ? "/" : "";
  bool folder = false;
  // Runs up to and including size(), so the empty part after a final slash is seen too: "/a//./b/"
  // collects "/a/b", then ends with `folder` set.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = std::string_view(path).substr(at, end - at);
    folder = part.empty() || part == ".";
    if (!folder) {
      if (!kept.empty() && !kept.ends_with('/')) kept += '/';
      kept += part;
    }
    at = end + 1;
  }
  // A final "/" or "/." demands a directory, so it survives as one slash: "a/." becomes "a/". A
  // path with nothing left, such as ".", comes back unchanged.
  if (folder && !kept.empty() && !kept.ends_with('/')) kept += '/';
  return kept.empty() ? path : kept;
}

std::string FromWorkingDirectory(std::string path) {
  if (!IsAbsolutePath(path)) {
    // The call allocates with malloc, hence free. Where it fails, the path stays relative.
    const std::unique_ptr<char, decltype(&free)> here(get_current_dir_name(), free);
    if (here) path = std::string(here.get()) + "/" + path;
  }
  return path;
}

bool SettingsReady(std::FILE* err) {
  std::string message;
  if (PrepareSettingsDatabase(message, FileIdentityProblem)) return true;
  Say(err, {"qln: ", message, "\n"});
  return false;
}

std::string NeededFileAt(const std::string& logFileName) {
  struct stat log;
  // A log still to be made is neither.
  if (logFileName.empty() || stat(logFileName.c_str(), &log) != 0) return "";
  // Device and inode decide, and stat follows links, so another spelling, a symlink or a hard link
  // is recognised as well.
  const auto isLog = [&log](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_dev == log.st_dev && st.st_ino == log.st_ino;
  };
  if (isLog(SettingsDatabasePath())) return "the settings database";
  if (isLog("/proc/self/exe")) return "the qln program";
  return "";
}

bool FinishRun(TRunConsole& console, bool ok, bool stopped, const std::string& logFileError, std::string_view what,
               std::FILE* out, std::FILE* err) {
  if (!logFileError.empty()) {
    Say(err, {logFileError, "\n"});
    console.FailedBeforeRun(logFileError);
  }
  console.End(ok, stopped);
  // A flush can succeed after an earlier write failed, so the stream's sticky error flag is asked
  // too. A log failure alone leaves `ok` as it was.
  if (std::fflush(out) == 0 && !std::ferror(out)) return ok;
  Say(err, {"qln: cannot write ", what, "\n"});
  return false;
}

bool OnTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

std::optional<bool> ColourWanted(std::vector<const char*>& args, std::FILE* out) {
  std::string_view when = "auto";
  for (auto arg = args.begin(); arg != args.end();) {
    const std::string_view text(*arg);
    if (text == "--color" || text.starts_with("--color=")) {
      // The last option wins. 8 is the length of "--color=", so "--color=never" leaves "never",
      // and an empty value is refused by ColourFor. The view points into the argument's own
      // characters, so erasing the vector's entry does not disturb it.
      when = text == "--color" ? "always" : text.substr(8);
      arg = args.erase(arg);
    } else {
      ++arg;
    }
  }
  return ColourFor(when, out);
}

std::optional<bool> ColourFor(std::string_view when, std::FILE* out) {
  if (when == "always") return true;
  if (when == "never") return false;
  if (when != "auto") return std::nullopt;
  // An empty NO_COLOR counts as not set.
  const char* noColour = std::getenv("NO_COLOR");
  return OnTerminal(out) && (noColour == nullptr || *noColour == '\0');
}

}  // namespace qln
