#include "ui/Application.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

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
}

int RunWindow(int argc, char** argv, TMainDataModule& store) {
  if (!DisplayAvailable()) {
    std::cerr << "qln: no display for the window; use /b:, /p: and /l: for an unattended run\n";
    return 2;
  }
  QApplication app(argc, argv);
  NameApplication();
  TMainForm form(store);
  CentreOnScreen(form);
  form.show();
  return app.exec();
}

}  // namespace qln
