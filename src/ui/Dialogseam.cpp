#include "ui/Dialogseam.h"

#include <QApplication>

namespace qln {

namespace {
TDialogSeam::TMessageFunction& Replacement() {
  static TDialogSeam::TMessageFunction function;
  return function;
}
}  // namespace

QMessageBox::StandardButton TDialogSeam::Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
  if (Replacement()) return Replacement()(parent, icon, text, buttons, defaultButton);
  QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TDialogSeam::Replace(TMessageFunction function) { Replacement() = std::move(function); }

}  // namespace qln
