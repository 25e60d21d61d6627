#pragma once
// The window side of the program entry.

#include "store/Maindatamoduleunit.h"

namespace qln {

// The program's name as windows and message boxes show it.
void NameApplication();

// Runs the window until it closes; the process's exit status.
int RunWindow(int argc, char** argv, TMainDataModule& store);

}  // namespace qln
