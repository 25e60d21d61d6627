// Prepares a qln.dat for a benchmark: the delivered database with its tables, and a
// profile that copies SOURCE to TARGET unchanged (UTF-8).
// Usage: qln_benchdb DATABASE PROFILE SOURCE TARGET

#include <exception>
#include <iostream>

#include "support/Testsupport.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: qln_benchdb DATABASE PROFILE SOURCE TARGET\n";
    return 2;
  }
  try {
    qln::test::MakeDatabaseWithTables(argv[1]);
    const int profile = qln::test::AddCopyProfile(argv[1], argv[2]);
    qln::test::AddSourceTarget(argv[1], profile, {.Source = argv[3], .Target = argv[4]});
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
