#pragma once
// The main window's own state between starts: its size and whether it was maximised, kept
// in the user's configuration (WindowStatePath), never in the settings database.

#include <QWidget>

namespace qln {

// Gives `window` the size it had when it was last closed (no smaller than its minimum, no
// larger than the screen's work area), maximised where it was; nothing without a saved state.
void RestoreWindowState(QWidget& window);
// Keeps `window`'s size (the size it returns to from maximised) and whether it is maximised.
void SaveWindowState(const QWidget& window);

}  // namespace qln
