#pragma once
// The list of the files of the last run or preview, above the Log and Preview texts: a row
// for each file as it is done, with its target, the lines modified and what became of it
// (changed, unchanged, failed with the reason, skipped), sortable by each column. Choosing a
// row scrolls the text beside it to the file's part; Enter or a double click opens the file
// in the desktop's application for it; its context menu copies the paths.

#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QString>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

#include "ui/Filerow.h"
#include "ui/Wholeframe.h"

namespace qln {

class TFilesList : public TWholeFrame<QTreeWidget> {
  Q_OBJECT

 public:
  explicit TFilesList(QWidget* parent);

  void Clear();
  // A file done. Rows that come in quick succession show in batches, so a run of many small
  // files costs the window little.
  void Add(const TFileRow& row);
  // The rows not shown yet, at once: the run has ended.
  void Flush();
  // The rows taken so far.
  int Count() const { return static_cast<int>(Shown_.size() + Rows_.size()); }
  // Where a row's file is opened: its target where that is there (what the run made),
  // else its source.
  static QString FileToOpen(const TFileRow& row);

  // What the Status column says of `row`.
  static QString StatusText(const TFileRow& row);

 signals:
  // The user chose a row: its file's part begins at `line` of the text.
  void Chosen(int line);

 protected:
  void updateGeometries() override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The path and status columns fill the width the count leaves, in the shares they have.
  void FitColumns();
  void OpenRow(QTreeWidgetItem* item);
  // The menu of `item`'s row at `at` (in the viewport).
  void ShowMenu(QTreeWidgetItem* item, const QPoint& at);
  const TFileRow* RowOf(const QTreeWidgetItem* item) const;

  std::vector<TFileRow> Rows_;   // not shown yet
  std::vector<TFileRow> Shown_;  // each item holds its index here
  QTimer Batch_;
  QElapsedTimer SinceFlush_;  // since rows were last shown
  QMenu* Menu_ = nullptr;
};

// The list above its text in `split`: a third of the room at first, the text the rest, as
// the window grows too; neither can be pushed out of sight.
void SplitFilesAndText(QSplitter& split);
// Puts line `line` of `text` at its top, with the cursor at its start.
void ScrollToLine(QPlainTextEdit& text, int line);

}  // namespace qln
