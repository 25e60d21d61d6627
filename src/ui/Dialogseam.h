#pragma once
// Every message box of the program goes through here, so a test can answer it instead of
// a person and nothing blocks.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace qln {

class TDialogSeam {
 public:
  using TMessageFunction = std::function<QMessageBox::StandardButton(
      QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
      QMessageBox::StandardButton defaultButton)>;

  // Shows a message box captioned with the application title; the button pressed.
  static QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
  // Replaces the boxes (tests); an empty function brings the real ones back.
  static void Replace(TMessageFunction function);
};

}  // namespace qln
