#pragma once
// The Log tab: the run log of the last run, preview or undo started from the window, its
// lines as the run wrote them, below the list of the run's files.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include "ui/tabs/Fileslist.h"

namespace qln {

class TLogTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  explicit TLogTab(QWidget* parent);

  void Clear();
  // A file of the run done: a row of the list, which scrolls the log to its lines.
  void AddFile(const TFileRow& row);
  // Every file done shows in the list: the run has ended.
  void ShowAllFiles();
  // One entry of the run log; one that holds CR LF ("SOURCE: ...", "TARGET: ...") shows as
  // its lines.
  void AppendLine(const QString& text);
  // The keyboard focus to the log.
  void TakeFocus();

 private:
  TFilesList* LoPgFileListView = nullptr;
  QPlainTextEdit* LoPgMemo = nullptr;
};

}  // namespace qln
