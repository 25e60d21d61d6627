#include "ui/Formlook.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace qln {

namespace {

void Centre(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect frame = window.frameGeometry();
  window.move(window.pos() + screen->availableGeometry().center() - frame.center());
}

// A window manager frames a window only once it is on screen, so the window is centred
// again when its frame has come. Gone with the window's first paint: a window the user
// moves later stays where it is put.
class TCentreWhenFramed : public QObject {
 public:
  explicit TCentreWhenFramed(QWidget& window) : QObject(&window), Window_(window) {
    setObjectName(Name);
    window.installEventFilter(this);
  }

  static constexpr const char* Name = "CentreWhenFramed";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &Window_) return false;
    if (event->type() == QEvent::Move && Window_.frameGeometry().size() != Window_.size()) {
      Done();
      Centre(Window_);
    } else if (event->type() == QEvent::Paint) {
      Done();
    }
    return false;
  }

 private:
  void Done() {
    Window_.removeEventFilter(this);
    deleteLater();
  }

  QWidget& Window_;
};

}  // namespace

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
  Centre(window);
  if (!window.findChild<QObject*>(TCentreWhenFramed::Name, Qt::FindDirectChildrenOnly)) new TCentreWhenFramed(window);
}

}  // namespace qln
