/*
 * Stores the state of the main window and of the Try pane in one INI file, under separate groups
 * of keys, so saving one leaves the other's values alone. The saving functions go through
 * PreparedPath, which makes the folder, while the restoring ones only read. Each call opens its
 * own QSettings, which writes its changes out at the latest when it is destroyed on return.
 */
#include "ui/Windowstate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <iostream>
#include <string>

#include "platform/Settingsfile.h"

namespace qln {

namespace {

constexpr const char* SizeKey = "window/size";
constexpr const char* MaximisedKey = "window/maximised";
constexpr const char* TryOpenKey = "try/open";
constexpr const char* TryGrownKey = "try/grown";
constexpr const char* TryWidthKey = "try/width";
constexpr const char* TryHeightKey = "try/height";
constexpr const char* TrySplitKey = "try/split";

// The user's window state file, its folder made where missing; empty (said on standard
// error) where there is none.
std::string PreparedPath() {
  std::string path = WindowStatePath();
  std::string message;
  if (path.empty()) return path;
  if (!PrepareWindowStateDirectory(path, message)) {
    std::cerr << "qln: " << message << '\n';
    return {};
  }
  return path;
}

}  // namespace

void RestoreWindowState(QWidget& window) {
  const std::string path = WindowStatePath();
  if (path.empty()) return;
  const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  // A missing key gives an invalid size, and the window then keeps the one it has.
  QSize size = settings.value(SizeKey).toSize();
  if (size.isValid()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      size = size.boundedTo(screen->availableGeometry().size());
    // The minimum is applied after the screen's limit and so wins over it. A saved 1600 x 900 on a
    // work area of 1280 x 1000 becomes 1280 x 900, then grows if the minimum is larger.
    window.resize(size.expandedTo(window.minimumSize()));
  }
  // Comes after the resize, so that the window has a size to go back to; the flag is added to the
  // state's others.
  if (settings.value(MaximisedKey).toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowState(const QWidget& window) {
  const std::string path = PreparedPath();
  if (path.empty()) return;
  QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  const bool maximised = window.isMaximized();
  // Maximised, the size to keep is the one the window goes back to.
  settings.setValue(SizeKey,
                    maximised && window.normalGeometry().isValid() ? window.normalGeometry().size() : window.size());
  settings.setValue(MaximisedKey, maximised);
}

TTryPaneState RestoreTryPaneState() {
  const std::string path = WindowStatePath();
  if (path.empty()) return {};
  const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  // Missing keys give the same as no file: closed, an invalid size, zeros and an empty split.
  return {.Open = settings.value(TryOpenKey).toBool(),
          .Grown = settings.value(TryGrownKey).toSize(),
          .Width = settings.value(TryWidthKey).toInt(),
          .Height = settings.value(TryHeightKey).toInt(),
          .Split = settings.value(TrySplitKey).toByteArray()};
}

void SaveTryPaneState(const TTryPaneState& state) {
  const std::string path = PreparedPath();
  if (path.empty()) return;
  QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  settings.setValue(TryOpenKey, state.Open);
  settings.setValue(TryGrownKey, state.Grown);
  settings.setValue(TryWidthKey, state.Width);
  settings.setValue(TryHeightKey, state.Height);
  settings.setValue(TrySplitKey, state.Split);
}

}  // namespace qln
