#include "ui/Formlook.h"

#include <QGuiApplication>
#include <QScreen>

namespace qln {

QFont PixelFont(const QFont& base, int pixelSize, bool bold) {
  QFont font = base;
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void SetUpDialog(QDialog& dialog, const char* objectName, const QString& caption) {
  dialog.setObjectName(QString::fromLatin1(objectName));
  dialog.setWindowTitle(caption);
  dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setFont(PixelFont(dialog.font(), 11));
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = window.frameGeometry();
  window.move(window.pos() + screen->availableGeometry().center() - frame.center());
}

}  // namespace qln
