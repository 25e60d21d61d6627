// Quillon: rewrites text files in bulk by stored profiles and batches.

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Commandline.h"
#include "platform/Files.h"
#include "store/Maindatamoduleunit.h"
#include "ui/Windowentry.h"

namespace {

// The window library lies beside the executable (a build tree, a copy on a stick) or else
// where the installation put it. Never a search path nor the working directory: a library
// someone else placed there would run unchecked as the user.
std::string WindowLibraryPath() {
  const std::string beside = qln::ExecutableDirectory() + QLN_WINDOW_LIBRARY;
  return qln::RegularFileExists(beside) ? beside : std::string(QLN_WINDOW_LIBRARY_INSTALLED);
}

// Loads the window layer and runs the window; a library that is missing or does not load
// is named with the loader's reason.
int RunWindowLibrary(int argc, char** argv) {
  const std::string path = WindowLibraryPath();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto entry = library ? reinterpret_cast<qln::TWindowEntry>(dlsym(library, qln::WindowEntryName)) : nullptr;
  if (!entry) {
    // The loader's reason mostly begins with the path already.
    std::string_view reason = dlerror();
    if (reason.starts_with(path + ": ")) reason.remove_prefix(path.size() + 2);
    std::fprintf(stderr, "qln: cannot load the window library %s: %.*s\n", path.c_str(),
                 static_cast<int>(reason.size()), reason.data());
    return qln::ExitUsage;
  }
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  qln::ReportBrokenPipeAsError();
  qln::ReportFileSizeLimitAsError();
  {
    qln::TMainDataModule store;
    if (auto status = qln::RunCommandLine(argc, argv, store.SQLQuery, stdout, stderr)) return *status;
  }
  return RunWindowLibrary(argc, argv);
}
