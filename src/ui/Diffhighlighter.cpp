/*
 * Colours a diff line by line, choosing one format from how the line starts. SetPalette fills the
 * formats that highlightBlock then picks from. Nothing carries over from one line to the next, so
 * a line can be recoloured without its neighbours.
 */
#include "ui/Diffhighlighter.h"

#include "ui/Themecolours.h"

namespace qln {

namespace {

const QColor RemovedHue(230, 30, 30);
const QColor AddedHue(0, 160, 0);
const QColor HunkHue(0, 90, 220);
constexpr qreal CommentDimming = 0.4;

}  // namespace

TDiffHighlighter::TDiffHighlighter(QTextDocument* document, const QPalette& palette) : QSyntaxHighlighter(document) {
  // The weights are set once, as SetPalette touches only colours and leaves them in place.
  FileHeader_.setFontWeight(QFont::Bold);
  Failure_.setFontWeight(QFont::Bold);
  SetPalette(palette);
}

void TDiffHighlighter::SetPalette(const QPalette& palette) {
  Removed_.setForeground(Ink(palette, QPalette::Base, RemovedHue));
  Added_.setForeground(Ink(palette, QPalette::Base, AddedHue));
  HunkHeader_.setForeground(Ink(palette, QPalette::Base, HunkHue));
  HunkHeader_.setBackground(Band(palette, QPalette::Base, HunkHue));
  Comment_.setForeground(Mix(palette.color(QPalette::Text), palette.color(QPalette::Base), CommentDimming));
  Failure_.setForeground(Ink(palette, QPalette::Base, RemovedHue));
  Failure_.setBackground(Band(palette, QPalette::Base, RemovedHue));
  // Text already coloured holds the old colours, so every line has to be formatted again.
  rehighlight();
}

void TDiffHighlighter::highlightBlock(const QString& text) {
  const QTextCharFormat* format = nullptr;
  // Headers first: "--- " and "+++ " would otherwise read as a removed and an added line.
  if (text.startsWith("--- ") || text.startsWith("+++ "))
    format = &FileHeader_;
  else if (text.startsWith("@@"))
    format = &HunkHeader_;
  else if (text.startsWith("qln: "))
    format = &Failure_;
  else if (text.startsWith('#') || text.startsWith('\\'))
    format = &Comment_;
  else if (text.startsWith('-'))
    format = &Removed_;
  else if (text.startsWith('+'))
    format = &Added_;
  // A line that matched nothing, such as context starting with a space, keeps the document's own
  // look.
  if (format) setFormat(0, static_cast<int>(text.size()), *format);
}

}  // namespace qln
