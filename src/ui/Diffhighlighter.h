#pragma once
// The colours of a unified diff in the Preview tab: removed lines red, added lines green,
// the file headers and the hunk headers set apart, comments (the coding, the counts) grey,
// the failures the preview met ("qln: " and the file) bold dark red on a pale red ground.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace qln {

class TDiffHighlighter : public QSyntaxHighlighter {
 public:
  explicit TDiffHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat Removed_, Added_, FileHeader_, HunkHeader_, Comment_, Failure_;
};

}  // namespace qln
