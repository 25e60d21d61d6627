#pragma once
// The main window's own state between starts: its size and whether it was maximised, kept
// in the user's configuration (WindowStatePath), never in the settings database.

#include <QByteArray>
#include <QSize>
#include <QWidget>

namespace qln {

// Gives `window` the size it had when it was last closed (no smaller than its minimum, no
// larger than the screen's work area), maximised where it was; nothing without a saved state.
void RestoreWindowState(QWidget& window);
// Keeps `window`'s size (the size it returns to from maximised) and whether it is maximised.
void SaveWindowState(const QWidget& window);

// The Try pane's state, kept with the window's: whether it is open, the room the window
// took for it, its width beside the tabs and its height below them (0: never set), and how
// its sample and result share it.
struct TTryPaneState {
  bool Open = false;
  QSize Grown;
  int Width = 0, Height = 0;
  QByteArray Split;
};
TTryPaneState RestoreTryPaneState();
void SaveTryPaneState(const TTryPaneState& state);

}  // namespace qln
