#include "engine/Commandline.h"

// Placeholder until the command line is built: no arguments run the window.
namespace qln {

std::optional<int> RunCommandLine(int argc, const char* const*, TSqlQuery&, std::ostream&, std::ostream&) {
  if (argc <= 1) return std::nullopt;
  return ExitUsage;
}

}  // namespace qln
