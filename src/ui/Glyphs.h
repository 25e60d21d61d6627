#pragma once
// The program's own small pictures, drawn at run time so nothing has to be shipped or
// fetched: the tool buttons' glyphs and the logo. Qt derives the greyed look of a
// disabled button from them. A glyph's lines are drawn in the ink of the palette it is
// drawn for (Themecolours), so it reads on a light and on a dark button alike.

#include <QIcon>
#include <QPalette>
#include <QPixmap>

namespace qln {

// A folder, and on the right, past a thin line, the arrow of the recent-batches menu.
QIcon OpenBatchGlyph(const QPalette& palette);
// One green "play" triangle: run one profile.
QIcon StartProfileGlyph(const QPalette& palette);
// Two green triangles: run the whole batch.
QIcon StartBatchGlyph(const QPalette& palette);
// A magnifying glass: preview the profile.
QIcon PreviewGlyph(const QPalette& palette);
// Two magnifying glasses: preview the whole batch.
QIcon PreviewBatchGlyph(const QPalette& palette);
// A red square: stop the run going.
QIcon StopRunGlyph(const QPalette& palette);
// An arrow bending back to the left: undo the last run.
QIcon UndoRunGlyph(const QPalette& palette);
// The logo, 64 x 64: a page of lines, one of them rewritten, and a quill.
QPixmap LogoPicture();

}  // namespace qln
