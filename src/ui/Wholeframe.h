#pragma once
// A list or text whose frame shows its four lines at any scale. At a scale between whole
// numbers (1.5) a framed list or text whose place falls between two pixels loses lines of
// its frame: the style's line, as wide as 1.5 pixels, is cut off at the edge rounded
// inwards, and the inside, rounded outwards, is painted over the line on its other side.
// There the frame's lines are drawn again as whole pixels on the edges, in the palette's
// colour for such lines, with a pixel kept free between them and the inside. At whole
// scales nothing changes.

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QShowEvent>

#include <cmath>

namespace qln {

template <class TArea>
class TWholeFrame : public TArea {
 public:
  using TArea::TArea;

 protected:
  // The pixels kept free inside the frame on each side: 1 at a scale between whole
  // numbers, else 0.
  int FreePixels() const {
    const qreal ratio = this->devicePixelRatioF();
    return ratio - std::floor(ratio) > 0.01 ? 1 : 0;
  }
  void showEvent(QShowEvent* event) override {
    const int free = FreePixels();
    this->setViewportMargins(free, free, free, free);
    TArea::showEvent(event);
  }
  bool event(QEvent* event) override {
    const bool handled = TArea::event(event);
    if (event->type() == QEvent::Paint && FreePixels() > 0 && this->frameShape() != QFrame::NoFrame) {
      // A filled rectangle covers the pixels whose middles it holds, at least one across.
      QPainter painter(this);
      const QColor line = this->palette().color(QPalette::Mid);
      const int width = this->width(), height = this->height();
      painter.fillRect(0, 0, width, 1, line);
      painter.fillRect(0, height - 1, width, 1, line);
      painter.fillRect(0, 0, 1, height, line);
      painter.fillRect(width - 1, 0, 1, height, line);
    }
    return handled;
  }
};

}  // namespace qln
