#include "ui/Diffhighlighter.h"

namespace qln {

TDiffHighlighter::TDiffHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  Removed_.setForeground(QColor(180, 0, 0));
  Added_.setForeground(QColor(0, 120, 0));
  FileHeader_.setFontWeight(QFont::Bold);
  HunkHeader_.setForeground(QColor(0, 70, 160));
  HunkHeader_.setBackground(QColor(232, 240, 252));
  Comment_.setForeground(QColor(110, 110, 110));
  Failure_.setForeground(QColor(150, 0, 0));
  Failure_.setBackground(QColor(253, 228, 228));
  Failure_.setFontWeight(QFont::Bold);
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
  if (format) setFormat(0, static_cast<int>(text.size()), *format);
}

}  // namespace qln
