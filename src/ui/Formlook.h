#pragma once
// What the program's windows share in their look: the form font (the desktop's sans at a
// given pixel size, in place of Tahoma), the fixed dialog frame, and the place on screen.

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace qln {

// A tab page of the main window at the window's design size, in the standard style: where
// its controls are placed, and the least room it is given.
constexpr QSize TabPageDesignSize(772, 217);

// `base` at `pixelSize` pixels; the windows' layouts are in pixels.
QFont PixelFont(const QFont& base, int pixelSize, bool bold = false);
// A dialog border with a close button only, the caption and the 11-pixel form font.
void SetUpDialog(QDialog& dialog, const char* objectName, const QString& caption);
// Shows `text` in the label at `pixelSize`, or, where it is wider than the label, at the
// largest size down to `smallestPixelSize` that shows it whole.
void ShowFitting(QLabel& label, const QString& text, int pixelSize, int smallestPixelSize);
// Puts the window, frame included, at the centre of the primary screen's work area; a
// frame a window manager puts around it once shown is taken into account then.
void CentreOnScreen(QWidget& window);

}  // namespace qln
