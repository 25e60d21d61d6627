#include "ui/Windowentry.h"

#include "store/Maindatamoduleunit.h"
#include "ui/Application.h"

// The only name the library shows to the program that loads it.
extern "C" __attribute__((visibility("default"))) int QlnRunWindow(int argc, char** argv) {
  qln::TMainDataModule store;
  return qln::RunWindow(argc, argv, store);
}
