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

}  // namespace

void RestoreWindowState(QWidget& window) {
  const std::string path = WindowStatePath();
  if (path.empty()) return;
  const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  QSize size = settings.value(SizeKey).toSize();
  if (size.isValid()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size.expandedTo(window.minimumSize()));
  }
  if (settings.value(MaximisedKey).toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowState(const QWidget& window) {
  const std::string path = WindowStatePath();
  std::string message;
  if (path.empty()) return;
  if (!PrepareWindowStateDirectory(path, message)) {
    std::cerr << "qln: " << message << '\n';
    return;
  }
  QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
  const bool maximised = window.isMaximized();
  // Maximised, the size to keep is the one the window goes back to.
  settings.setValue(SizeKey,
                    maximised && window.normalGeometry().isValid() ? window.normalGeometry().size() : window.size());
  settings.setValue(MaximisedKey, maximised);
}

}  // namespace qln
