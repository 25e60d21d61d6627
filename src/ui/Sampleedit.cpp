/*
 * Draws a strip of marks to the left of a plain text editor, from one byte of flags for each text
 * block. The strip is a child widget over the space that the viewport margins keep free, and it
 * hands its painting back to the editor, which knows where its blocks stand. SetMarks replaces the
 * flags and repaints, and updateRequest keeps the strip in step with scrolling and edits.
 */
#include "ui/Sampleedit.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

#include <utility>

#include "engine/pass/Trypass.h"
#include "ui/Controlnames.h"
#include "ui/Themecolours.h"

namespace qln {

namespace {

constexpr int MarginWidth = 16;
const QColor RangeHue(0, 90, 220);
const QColor ChangedHue(0, 160, 0);

}  // namespace

class TSampleEdit::TMargin : public QWidget {
 public:
  explicit TMargin(TSampleEdit* edit) : QWidget(edit), Edit_(edit) {}
  QSize sizeHint() const override { return {MarginWidth, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { Edit_->PaintMargin(event); }

 private:
  TSampleEdit* Edit_;
};

TSampleEdit::TSampleEdit(QWidget* parent) : QPlainTextEdit(parent) {
  Margin_ = Named(new TMargin(this), "TryPnMarksPanel", "Marks",
                  "A bar: the range takes the line; a ring: the selection chooses it; a dot: the action changes it");
  setViewportMargins(MarginWidth, 0, 0, 0);
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // On a scroll the strip's pixels are moved along, and only the part uncovered is painted anew.
    if (dy != 0)
      Margin_->scroll(0, dy);
    else
      Margin_->update(0, rect.y(), Margin_->width(), rect.height());
  });
}

void TSampleEdit::SetMarks(std::vector<std::uint8_t> marks) {
  Marks_ = std::move(marks);
  Margin_->update();
}

void TSampleEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect inside = contentsRect();
  Margin_->setGeometry(inside.left(), inside.top(), MarginWidth, inside.height());
}

void TSampleEdit::PaintMargin(QPaintEvent* event) {
  QPainter painter(Margin_);
  const QPalette& colours = palette();
  painter.fillRect(event->rect(), colours.color(QPalette::Base));
  painter.setRenderHint(QPainter::Antialiasing);
  // The bar stands out from the ground less than the ring and the dot do.
  const QColor bar = Readable(Band(colours, QPalette::Base, RangeHue), colours.color(QPalette::Base), 1.6);
  const QColor ring = Ink(colours, QPalette::Base, RangeHue), dot = Ink(colours, QPalette::Base, ChangedHue);
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF line = blockBoundingGeometry(block).translated(contentOffset());
    // Blocks run downwards, so none after this one can touch the area to paint.
    if (line.top() > event->rect().bottom()) break;
    const std::size_t number = static_cast<std::size_t>(block.blockNumber());
    // The text may have more blocks than there are marks; those beyond the end get none.
    if (!block.isVisible() || number >= Marks_.size() || Marks_[number] == 0) continue;
    const std::uint8_t mark = Marks_[number];
    if (mark & MarkInRange) painter.fillRect(QRectF(1, line.top(), 3, line.height()), bar);
    const qreal size = std::min<qreal>(8, line.height() - 2);
    // With a size of 8 the spot starts at 16 - 8 - 2 = 6, clear of the bar, which covers 1 to 4.
    const QRectF spot(MarginWidth - size - 2, line.center().y() - size / 2, size, size);
    // A line both modified and selected gets the dot alone.
    if (mark & MarkModified) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(dot);
      painter.drawEllipse(spot);
    } else if (mark & MarkSelected) {
      painter.setPen(QPen(ring, 1.5));
      painter.setBrush(Qt::NoBrush);
      // Drawn in by half the pen's width, so the ring's outer edge stays within the spot.
      painter.drawEllipse(spot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
  }
}

}  // namespace qln
