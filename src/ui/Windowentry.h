#pragma once
// The window layer's one entry. The window is a library of its own (libqln_window.so) that
// qln loads only when the window is asked for, so that an unattended run maps no Qt
// library. The library carries its own copy of the core, and nothing but the arguments
// crosses this boundary: no object, no state of either side is shared.

extern "C" {
// Runs the window until it closes, on a settings store of its own; the process's exit status.
int QlnRunWindow(int argc, char** argv);
}

namespace qln {

inline constexpr const char* WindowEntryName = "QlnRunWindow";
using TWindowEntry = int (*)(int argc, char** argv);

}  // namespace qln
