#pragma once
// The Preview tab: the diff of what a run of the current profile or the open batch would
// change, with the failures the run would meet in their place.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include "ui/tabs/Fileslist.h"

namespace qln {

class TDiffHighlighter;

class TPreviewTab : public QWidget {
  Q_OBJECT

 public:
  // The page, made inside `parent` (the tab control), whose font it takes.
  explicit TPreviewTab(QWidget* parent);

  // Nothing shown, as before a preview.
  void Clear();
  // A file of the preview done: a row of the list, which scrolls the diff to its part
  // (`row`.Line counts lines of the diff).
  void AddFile(const TFileRow& row);
  // Every file done shows in the list: the run has ended.
  void ShowAllFiles();
  // The preview to come is one of batch (`isBatch`) or profile `id`.
  void Expect(bool isBatch, int id);
  // A preview's files with their counts, then its diff; `cut`: the diff was longer, and
  // the rest is left out.
  void Show(const QString& files, const QString& diff, bool cut);
  // Once the current batch or profile changed: a preview shown of neither batch `batchId`
  // nor profile `profileId` goes, and the text of the search field with it.
  void ForgetOther(int batchId, int profileId);
  // The keyboard focus to the diff.
  void TakeFocus();

 protected:
  void changeEvent(QEvent* event) override;

 signals:
  // A text for the status line.
  void Status(const QString& text);

 private:
  // Ctrl+F: the search field, and the next place its text stands.
  void PrPgFindShow();
  void PrPgFindNext();

  // What the tab shows a preview of (none: id 0).
  struct TPreviewOf {
    bool IsBatch = false;
    int Id = 0;
  } PreviewOf_;

  TFilesList* PrPgFileListView = nullptr;
  QPlainTextEdit* PrPgMemo = nullptr;   // the preview's files, counts and diff
  int DiffStart_ = 0;                   // the memo's line where the diff begins, below the counts
  QLabel* PrPgCutStaticText = nullptr;  // shown when the diff was cut
  QLineEdit* PrPgFindEdit = nullptr;    // Ctrl+F
  TDiffHighlighter* Highlighter_ = nullptr;
};

}  // namespace qln
