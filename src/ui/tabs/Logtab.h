#pragma once
// The Log tab: the run log of the last run, preview or undo started from the window, its
// lines as the run wrote them.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace qln {

class TLogTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  explicit TLogTab(QWidget* parent);

  void Clear();
  // One entry of the run log; one that holds CR LF ("SOURCE: ...", "TARGET: ...") shows as
  // its lines.
  void AppendLine(const QString& text);
  // The keyboard focus to the log.
  void TakeFocus();

 private:
  QPlainTextEdit* LoPgMemo = nullptr;
};

}  // namespace qln
