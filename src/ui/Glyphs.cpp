/*
 * Paints the button icons and the logo at fixed pixel coordinates. Each picture gives Draw a size
 * and a lambda; Draw prepares a painter, runs the lambda and returns the pixmap. Strong glyph
 * colours pass through On to suit the button's colour, while pale fills and the logo's colours are
 * fixed. A finished icon doesn't follow the palette, so it has to be made again when the palette
 * changes.
 */
#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "ui/Themecolours.h"

namespace qln {

namespace {

const QColor Outline(60, 60, 60);
const QColor RunGreen(40, 150, 60);
const QColor GlassBlue(40, 80, 140);

// Where a glyph's lines stand out from the button they are drawn on (the design's colours
// stand out from a light one already), as WCAG asks of a picture's parts.
constexpr qreal GlyphContrast = 3;

QColor On(const QPalette& palette, const QColor& colour) {
  return Readable(colour, palette.color(QPalette::Button), GlyphContrast);
}

// Runs the callback before returning, which is why the lambdas below may capture the palette by
// reference.
QPixmap Draw(QSize size, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(size);
  // A new pixmap's content is undefined, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

// Points right, its tip halfway down: 3.5, 1.5, 10, 13 gives corners (3.5, 1.5), (13.5, 8) and
// (3.5, 14.5).
void PlayTriangle(QPainter& painter, qreal left, qreal top, qreal width, qreal height, const QPalette& palette) {
  QPainterPath triangle;
  triangle.moveTo(left, top);
  triangle.lineTo(left + width, top + height / 2);
  triangle.lineTo(left, top + height);
  triangle.closeSubpath();
  const QColor green = On(palette, RunGreen);
  painter.setPen(QPen(green.darker(140), 1));
  painter.setBrush(green);
  painter.drawPath(triangle);
}

// A magnifying glass 16 pixels wide, `left` pixels from the left edge.
void Magnifier(QPainter& painter, qreal left, const QPalette& palette) {
  const QColor ink = On(palette, GlassBlue);
  painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
  // The handle starts just inside the lens's rim, so the lens has to be drawn after it to cover
  // that end.
  painter.drawLine(QPointF(left + 9.5, 9.5), QPointF(left + 14, 14));
  painter.setPen(QPen(ink, 1.5));
  painter.setBrush(QColor(225, 238, 252));
  painter.drawEllipse(QPointF(left + 6.5, 6.5), 4.5, 4.5);
}

}  // namespace

QIcon OpenBatchGlyph(const QPalette& palette) {
  // 31 pixels wide, centred on the 37-pixel button: the arrow lies right of the button's
  // 22nd pixel, where a click opens the menu.
  return QIcon(Draw(QSize(31, 16), [&palette](QPainter& painter) {
    painter.setPen(QPen(On(palette, QColor(150, 110, 20)), 1));
    painter.setBrush(QColor(240, 200, 90));
    painter.drawRoundedRect(QRectF(0.5, 2.5, 7, 3), 1, 1);
    // Starts at 4.5, above the tab's lower edge at 5.5, and so covers it: tab and body read as one
    // folder.
    painter.drawRect(QRectF(0.5, 4.5, 15, 10));
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // With a margin of (37 - 31) / 2 = 3 pixels this line falls at 22.5 on the button, matching
    // OpenArrowStart (22) in the main window. Move one and the other has to follow.
    painter.drawLine(QPointF(19.5, 1), QPointF(19.5, 15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::ButtonText));
    QPainterPath arrow;
    arrow.moveTo(22, 6);
    arrow.lineTo(29, 6);
    arrow.lineTo(25.5, 10.5);
    arrow.closeSubpath();
    painter.drawPath(arrow);
  }));
}

QIcon StartProfileGlyph(const QPalette& palette) {
  return QIcon(
      Draw(QSize(16, 16), [&palette](QPainter& painter) { PlayTriangle(painter, 3.5, 1.5, 10, 13, palette); }));
}

QIcon StartBatchGlyph(const QPalette& palette) {
  return QIcon(Draw(QSize(26, 16), [&palette](QPainter& painter) {
    PlayTriangle(painter, 2.5, 1.5, 10, 13, palette);
    // Starts 1 pixel past the first tip (2.5 + 10 = 12.5) and ends at 23.5, leaving 2.5 pixels
    // free on both sides of the 26.
    PlayTriangle(painter, 13.5, 1.5, 10, 13, palette);
  }));
}

QIcon PreviewGlyph(const QPalette& palette) {
  return QIcon(Draw(QSize(16, 16), [&palette](QPainter& painter) { Magnifier(painter, 0, palette); }));
}

QIcon PreviewBatchGlyph(const QPalette& palette) {
  return QIcon(Draw(QSize(25, 16), [&palette](QPainter& painter) {
    Magnifier(painter, 0, palette);
    // At 10 pixels on, this lens sits above the first one's handle, and its own handle with the
    // round cap just reaches the 25-pixel edge.
    Magnifier(painter, 10, palette);
  }));
}

QIcon StopRunGlyph(const QPalette& palette) {
  return QIcon(Draw(QSize(16, 16), [&palette](QPainter& painter) {
    const QColor red = On(palette, QColor(200, 40, 40));
    painter.setPen(QPen(red.darker(140), 1));
    painter.setBrush(red);
    painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
  }));
}

QIcon UndoRunGlyph(const QPalette& palette) {
  return QIcon(Draw(QSize(16, 16), [&palette](QPainter& painter) {
    const QColor blue = On(palette, GlassBlue);
    // The shaft comes from the lower right, rises and turns back to the left.
    QPainterPath shaft;
    shaft.moveTo(12, 14);
    shaft.cubicTo(15.5, 10, 14, 5, 8.5, 5);
    // Ends inside the head, whose base is at 6.5, so that the round cap is hidden.
    shaft.lineTo(5.5, 5);
    painter.setPen(QPen(blue, 2, Qt::SolidLine, Qt::RoundCap));
    // No brush is set yet, so the path is only stroked; with one, the bend would be filled.
    painter.drawPath(shaft);
    QPainterPath head;
    head.moveTo(1, 5);
    head.lineTo(6.5, 0.5);
    head.lineTo(6.5, 9.5);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawPath(head);
  }));
}

QPixmap LogoPicture() {
  return Draw(QSize(64, 64), [](QPainter& painter) {
    // The page, with its corner folded.
    QPainterPath page;
    page.moveTo(10.5, 4.5);
    page.lineTo(42.5, 4.5);
    page.lineTo(54.5, 16.5);
    page.lineTo(54.5, 59.5);
    page.lineTo(10.5, 59.5);
    page.closeSubpath();
    painter.setPen(QPen(Outline, 1.5));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(QColor(220, 220, 220));
    // Fills the corner cut off between (42.5, 4.5) and (54.5, 16.5) as the folded flap.
    painter.drawPolygon(QPolygonF({QPointF(42.5, 4.5), QPointF(42.5, 16.5), QPointF(54.5, 16.5)}));
    // Lines of text; the fourth has been rewritten.
    const qreal widths[] = {24, 30, 20, 28, 26, 16, 30};
    for (int i = 0; i < 7; ++i) {
      const qreal y = 14 + i * 6;
      const bool changed = i == 3;
      painter.setPen(
          QPen(changed ? QColor(30, 110, 200) : QColor(140, 140, 140), changed ? 3 : 2, Qt::SolidLine, Qt::RoundCap));
      // The first line is shortened to 24 - 6 = 18 and ends at 34, well clear of the fold at 42.5.
      painter.drawLine(QPointF(16, y), QPointF(16 + (i == 0 ? widths[i] - 6 : widths[i]), y));
    }
    // The quill across the page's lower right.
    QPainterPath feather;
    feather.moveTo(61, 24);
    feather.cubicTo(52, 28, 42, 40, 36, 54);
    feather.cubicTo(46, 46, 56, 38, 61, 24);
    painter.setPen(QPen(QColor(120, 70, 20), 1));
    painter.setBrush(QColor(250, 230, 170));
    painter.drawPath(feather);
    painter.setPen(QPen(QColor(60, 40, 20), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Runs on past the feather's lower point at (36, 54) to form the nib.
    painter.drawLine(QPointF(60, 25), QPointF(33, 60));
  });
}

}  // namespace qln
