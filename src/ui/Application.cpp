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
  QApplication::setApplicationName("Quillon");
  QApplication::setApplicationDisplayName("Quillon");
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
