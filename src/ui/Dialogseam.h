#pragma once
// Every message box and every modal dialog of the program goes through here, so a test can
// answer it instead of a person and nothing blocks; so does every file the program hands to
// the desktop's application for it, so a test sees which and nothing is started.

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>

namespace qln {

class TDialogSeam {
 public:
  using TMessageFunction = std::function<QMessageBox::StandardButton(
      QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
      QMessageBox::StandardButton defaultButton)>;
  // Given the dialog about to be shown modally; returns its result (QDialog::Accepted or
  // QDialog::Rejected), as exec() would.
  using TExecFunction = std::function<int(QDialog& dialog)>;

  // Shows a message box captioned with the application title; the button pressed. The box
  // is shown through Exec, so an Exec replacement gets it (a QMessageBox, whose result is
  // the button) unless the boxes are replaced themselves.
  static QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
  // Shows the dialog modally; its result.
  static int Exec(QDialog& dialog);
  // Opens the file at `path` in the desktop's application for it; false when none took it.
  using TOpenFunction = std::function<bool(const QString& path)>;
  static bool Open(const QString& path);

  // Replace the boxes and the dialogs (tests); an empty function brings the real ones back.
  static void Replace(TMessageFunction function);
  static void ReplaceExec(TExecFunction function);
  static void ReplaceOpen(TOpenFunction function);
};

}  // namespace qln
