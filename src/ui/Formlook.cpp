#include "ui/Formlook.h"

#include <QFontMetrics>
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

void ShowFitting(QLabel& label, const QString& text, int pixelSize, int smallestPixelSize) {
  QFont font = PixelFont(label.font(), pixelSize, label.font().bold());
  const int room = label.contentsRect().width();
  while (pixelSize > smallestPixelSize && QFontMetrics(font).horizontalAdvance(text) > room)
    font.setPixelSize(--pixelSize);
  label.setFont(font);
  label.setText(text);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = window.frameGeometry();
  window.move(window.pos() + screen->availableGeometry().center() - frame.center());
}

}  // namespace qln
