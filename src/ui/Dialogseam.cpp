/*
 * Sends message boxes, modal dialogs and file opening to a replacement function when one is set,
 * and to Qt when it is empty. The three replacements are process-wide and stay until replaced
 * again, so a test that sets one has to clear it. Message asks its own replacement first; without
 * one it builds a real box, which Exec may still hand to the dialog replacement.
 */
#include "ui/Dialogseam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace qln {

namespace {
// Built on first use, so it exists even when a caller runs during static initialisation.
TDialogSeam::TMessageFunction& MessageReplacement() {
  static TDialogSeam::TMessageFunction function;
  return function;
}
TDialogSeam::TExecFunction& ExecReplacement() {
  static TDialogSeam::TExecFunction function;
  return function;
}
TDialogSeam::TOpenFunction& OpenReplacement() {
  static TDialogSeam::TOpenFunction function;
  return function;
}
}  // namespace

QMessageBox::StandardButton TDialogSeam::Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
  if (MessageReplacement()) return MessageReplacement()(parent, icon, text, buttons, defaultButton);
  QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
  box.setDefaultButton(defaultButton);
  // A box is a modal dialog like the others: whoever answers the dialogs answers it too.
  return static_cast<QMessageBox::StandardButton>(Exec(box));
}

int TDialogSeam::Exec(QDialog& dialog) {
  if (ExecReplacement()) return ExecReplacement()(dialog);
  return dialog.exec();
}

bool TDialogSeam::Open(const QString& path) {
  if (OpenReplacement()) return OpenReplacement()(path);
  // fromLocalFile keeps characters such as "#" in the path part of the file name.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TDialogSeam::Replace(TMessageFunction function) { MessageReplacement() = std::move(function); }

void TDialogSeam::ReplaceExec(TExecFunction function) { ExecReplacement() = std::move(function); }

void TDialogSeam::ReplaceOpen(TOpenFunction function) { OpenReplacement() = std::move(function); }

}  // namespace qln
