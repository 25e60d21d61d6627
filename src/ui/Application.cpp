#include "ui/Application.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/Settingsfile.h"
#include "store/Databaseidentity.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"
#include "ui/Mainunit.h"

namespace qln {

namespace {

// Qt aborts when it finds no display; say so plainly instead.
bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

void NameApplication() {
  // The name only: a display name set as well would be appended to every window's title
  // ("About QLN — Quillon"), and each window has exactly the caption it is given. Message
  // boxes read the name as the display name all the same.
  QApplication::setApplicationName("Quillon");
  // The desktop matches the window to its menu entry and icon by this name.
  QGuiApplication::setDesktopFileName(QLN_APP_ID);
  QApplication::setWindowIcon(QIcon::fromTheme(QLN_APP_ID));
}

int RunWindow(int argc, char** argv, TMainDataModule& store) {
  if (!DisplayAvailable()) {
    std::cerr << "qln: no display for the window; use /b:, /p: and /l: for an unattended run\n";
    return 2;
  }
  QApplication app(argc, argv);
  NameApplication();
  // Before anything connects: a connection would leave an empty file where the user's
  // own settings database belongs, and it would be used as found from then on. The
  // program ends as after a failed database check.
  std::string message;
  if (!PrepareSettingsDatabase(message, FileIdentityProblem)) {
    std::cerr << "qln: " << message << '\n';
    QString text = QString::fromStdString(message);
    text[0] = text[0].toUpper();
    TDialogSeam::Message(nullptr, QMessageBox::Critical, text);
    return 0;
  }
  TMainForm form(store);
  CentreOnScreen(form);
  form.show();
  return app.exec();
}

}  // namespace qln
