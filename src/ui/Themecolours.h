#pragma once
// Colours that read on whatever palette the desktop gives the window, light or dark: a hue
// is mixed into the palette's own text colour (ink) or ground colour (a band), so red stays
// red and stands out as well on a white page as on a black one.

#include <QColor>
#include <QPalette>

namespace qln {

// `from` moved `share` (0 to 1) of the way to `to`, channel by channel.
QColor Mix(const QColor& from, const QColor& to, qreal share);
// Text of hue `hue` on the palette's `ground` (Base for a text, Button for a button): the
// role's text colour with the hue mixed in, so it contrasts with the ground as the
// palette's text does.
QColor Ink(const QPalette& palette, QPalette::ColorRole ground, const QColor& hue);
// A ground tinted by `hue`, for a band behind a line: the palette's `ground` with a little
// of the hue.
QColor Band(const QPalette& palette, QPalette::ColorRole ground, const QColor& hue);
// `colour`, lightened on a dark `ground` or darkened on a light one just as far as it takes
// to stand out from it by a contrast of `least` (as it is where it does already).
QColor Readable(const QColor& colour, const QColor& ground, qreal least);
// A dark palette, as a dark desktop theme gives one: the window pictured and tested on
// a dark desktop uses it.
QPalette DarkPalette();
// The contrast of two colours as the web's accessibility guidelines measure it, 1 to 21.
qreal Contrast(const QColor& one, const QColor& other);

}  // namespace qln
