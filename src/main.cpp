// Quillon: rewrites text files in bulk by stored profiles and batches.

#include <iostream>

#include "engine/Commandline.h"
#include "platform/Files.h"
#include "store/Maindatamoduleunit.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
  qln::ReportBrokenPipeAsError();
  qln::TMainDataModule store;
  if (auto status = qln::RunCommandLine(argc, argv, store.SQLQuery, std::cout, std::cerr)) return *status;
  return qln::RunWindow(argc, argv, store);
}
