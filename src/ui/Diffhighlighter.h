#pragma once
// The colours of a unified diff in the Preview tab: removed lines red, added lines green,
// the file headers bold and the hunk headers blue on a tinted band, comments (the coding,
// the counts) dimmed, the failures the preview met ("qln: " and the file) bold red on a
// reddish band. Every colour is mixed from the palette's own, so it reads on a light and
// on a dark window alike.

#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace qln {

class TDiffHighlighter : public QSyntaxHighlighter {
 public:
  TDiffHighlighter(QTextDocument* document, const QPalette& palette);

  // The colours anew from `palette` (the window's changed), and the text coloured with them.
  void SetPalette(const QPalette& palette);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat Removed_, Added_, FileHeader_, HunkHeader_, Comment_, Failure_;
};

}  // namespace qln
