/*
 * Blends hues into palette colours and measures how well two colours stand apart. Ink and Band
 * look up a palette colour and pass it to Mix with a fixed share, and Readable repeats Mix until
 * Contrast, which rests on Luminance, is high enough. Nothing here keeps state.
 */
#include "ui/Themecolours.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qln {

namespace {

constexpr qreal InkHue = 0.6;
constexpr qreal BandHue = 0.16;

// The text colour that goes with a ground colour role.
QPalette::ColorRole TextOn(QPalette::ColorRole ground) {
  switch (ground) {
    case QPalette::Button:
      return QPalette::ButtonText;
    case QPalette::Window:
      return QPalette::WindowText;
    default:
      return QPalette::Text;
  }
}

// Undoes each channel's gamma before weighting it. The weights add up to 1, so black gives 0 and
// white gives 1.
qreal Luminance(const QColor& colour) {
  const auto linear = [](qreal channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

// The result is opaque, as only red, green and blue are mixed.
QColor Mix(const QColor& from, const QColor& to, qreal share) {
  const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QColor Ink(const QPalette& palette, QPalette::ColorRole ground, const QColor& hue) {
  return Mix(palette.color(TextOn(ground)), hue, InkHue);
}

QColor Band(const QPalette& palette, QPalette::ColorRole ground, const QColor& hue) {
  return Mix(palette.color(ground), hue, BandHue);
}

QColor Readable(const QColor& colour, const QColor& ground, qreal least) {
  constexpr qreal Step = 0.1;
  // Towards white on a ground darker than the middle, towards black on a lighter one.
  const QColor away = Contrast(ground, Qt::black) < Contrast(ground, Qt::white) ? Qt::white : Qt::black;
  QColor readable = colour;
  // Each step covers a tenth of the way still left, so ten steps go about 65% of it (1 - 0.9^10);
  // the loop then ends whatever the contrast.
  for (int step = 0; step < 10 && Contrast(readable, ground) < least; ++step) readable = Mix(readable, away, Step);
  return readable;
}

QPalette DarkPalette() {
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), highlight(60, 110, 190);
  QPalette palette(window);
  for (const auto& [role, colour] :
       {std::pair{QPalette::Window, window}, std::pair{QPalette::Base, base},
        std::pair{QPalette::AlternateBase, window}, std::pair{QPalette::Button, window},
        std::pair{QPalette::WindowText, text}, std::pair{QPalette::Text, text}, std::pair{QPalette::ButtonText, text},
        std::pair{QPalette::BrightText, text}, std::pair{QPalette::ToolTipBase, base},
        std::pair{QPalette::ToolTipText, text}, std::pair{QPalette::Highlight, highlight},
        std::pair{QPalette::HighlightedText, QColor(Qt::white)},
        std::pair{QPalette::PlaceholderText, Mix(text, base, 0.5)}, std::pair{QPalette::Link, QColor(110, 160, 240)}})
    palette.setColor(role, colour);
  // Set after the loop, whose setColor writes all colour groups and would overwrite these. Red
  // becomes 230 - 185 * 0.55 = 128.25, so 128.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, Mix(text, window, 0.55));
  return palette;
}

// The order of the two does not matter; black and white give 1.05 / 0.05 = 21.
qreal Contrast(const QColor& one, const QColor& other) {
  const qreal a = Luminance(one), b = Luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace qln
