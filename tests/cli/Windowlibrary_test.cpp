// The window layer is a library that qln loads for the window alone: the unattended side
// never maps it nor Qt, and a window library that cannot be loaded is named.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::WriteFile;

// The dynamic loader names every object it loads, also those loaded later by dlopen.
TEST(Windowlibrary, UnattendedSideLoadsNoWindowLibraryAndNoQt) {
  test::TTempDir dir;
  test::MakeDatabaseWithTables(dir / "qln.dat");
  const std::string qln = test::InstallQln(dir.Path());
  const std::vector<std::vector<std::string>> commands = {{"--help"}, {"--list"}, {"/p:None", "/l:" + dir / "run.log"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front());
    const test::TRunResult result = test::RunProgram(qln, args, "", {"LD_DEBUG=files"});
    EXPECT_NE(result.Stderr.find("calling init"), std::string::npos) << "the loader said nothing";
    EXPECT_EQ(result.Stderr.find("libQt"), std::string::npos) << result.Stderr;
    EXPECT_EQ(result.Stderr.find("libqln_window"), std::string::npos) << result.Stderr;
  }
}

// Only the executable's own directory and the installation's library directory are
// tried; whatever fails is named with the loader's reason, and the status is 2.
TEST(Windowlibrary, WindowLibraryThatCannotBeLoadedIsNamed) {
  test::TTempDir dir;
  test::MakeDatabaseWithTables(dir / "qln.dat");
  const std::string qln = test::InstallQln(dir.Path());
  const std::string message = "qln: cannot load the window library ";

  // None beside the executable: the installation's is tried (where there is none, unless
  // this machine has one installed, which then finds no display).
  test::TRunResult result = test::RunProgram(qln, {});
  EXPECT_EQ(result.ExitStatus, 2);
  if (result.Stderr.starts_with("qln: no display")) GTEST_SKIP() << "a window library is installed here";
  EXPECT_TRUE(result.Stderr.starts_with(message + "/")) << result.Stderr;
  EXPECT_NE(result.Stderr.find("/quillon/libqln_window.so: "), std::string::npos) << result.Stderr;
  EXPECT_EQ(result.Stderr.find(dir.Path()), std::string::npos) << result.Stderr;

  // One beside the executable that is no library: that one is named, no other is tried.
  WriteFile(dir / "libqln_window.so", "not a library");
  result = test::RunProgram(qln, {});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_TRUE(result.Stderr.starts_with(message + dir / "libqln_window.so: ")) << result.Stderr;
  EXPECT_EQ(result.Stderr.back(), '\n');
}

}  // namespace
}  // namespace qln
