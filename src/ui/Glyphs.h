#pragma once
// The program's own small pictures, drawn at run time so nothing has to be shipped or
// fetched: the tool buttons' glyphs and the logo. Qt derives the greyed look of a
// disabled button from them.

#include <QIcon>
#include <QPixmap>

namespace qln {

// A folder, and on the right, past a thin line, the arrow of the recent-batches menu.
QIcon OpenBatchGlyph();
// One green "play" triangle: run one profile.
QIcon StartProfileGlyph();
// Two green triangles: run the whole batch.
QIcon StartBatchGlyph();
// A magnifying glass: preview the profile.
QIcon PreviewGlyph();
// Two magnifying glasses: preview the whole batch.
QIcon PreviewBatchGlyph();
// A red square: stop the run going.
QIcon StopRunGlyph();
// An arrow bending back to the left: undo the last run.
QIcon UndoRunGlyph();
// The logo, 64 x 64: a page of lines, one of them rewritten, and a quill.
QPixmap LogoPicture();

}  // namespace qln
