/*
 * Shows a diff with counts above it and a list of files whose rows scroll to their part. Expect
 * records what the coming preview is of, AddFile and ShowAllFiles fill the list, and Show puts the
 * text in place and notes in DiffStart_ how many count lines precede the diff. ForgetOther drops
 * the preview when the record no longer matches the current selection. The search field stays
 * hidden until the Find shortcut asks for it.
 */
#include "ui/tabs/Previewtab.h"

#include <QEvent>
#include <QFontDatabase>
#include <QShortcut>
#include <QSplitter>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/Controlnames.h"
#include "ui/Diffhighlighter.h"
#include "ui/Wholeframe.h"

namespace qln {

TPreviewTab::TPreviewTab(QWidget* parent) : QWidget(parent) {
  auto* split = new QSplitter(Qt::Vertical, this);
  PrPgFileListView = Named(new TFilesList(split), "PrPgFileListView", "Files of the preview",
                           "The files of the last preview: Enter opens one, the menu copies its path");
  PrPgMemo = Named(new TWholeFrame<QPlainTextEdit>(split), "PrPgMemo", "Preview",
                   "What a run of the profile or batch would change: removed lines red, added lines green, "
                   "failures in their place");
  PrPgMemo->setReadOnly(true);
  // Read only, yet the keys move through it and select, as in a viewer.
  PrPgMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  PrPgMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PrPgMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Highlighter_ = new TDiffHighlighter(PrPgMemo->document(), PrPgMemo->palette());
  PrPgCutStaticText = Named(new QLabel("Only the first 10 MB of the preview are shown; the rest was cut.", this),
                            "PrPgCutStaticText", "Only the first 10 MB of the preview are shown; the rest was cut.");
  PrPgCutStaticText->hide();
  PrPgFindEdit = Named(new QLineEdit(this), "PrPgFindEdit", "Find in the preview",
                       "Find in the preview: Enter goes to the next place");
  PrPgFindEdit->setPlaceholderText("Find (Enter: next)");
  PrPgFindEdit->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  SplitFilesAndText(*split);
  layout->addWidget(split);
  layout->addWidget(PrPgCutStaticText);
  layout->addWidget(PrPgFindEdit);
  auto* find = new QShortcut(QKeySequence::Find, this);
  // The shortcut works while the focus is anywhere inside this page, and leaves Find to others
  // elsewhere.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, &TPreviewTab::PrPgFindShow);
  connect(PrPgFindEdit, &QLineEdit::returnPressed, this, &TPreviewTab::PrPgFindNext);
  connect(PrPgFileListView, &TFilesList::Chosen, this,
          [this](int line) { ScrollToLine(*PrPgMemo, DiffStart_ + line); });
}

void TPreviewTab::AddFile(const TFileRow& row) { PrPgFileListView->Add(row); }

void TPreviewTab::ShowAllFiles() { PrPgFileListView->Flush(); }

// What the preview is of stays recorded; only Expect and ForgetOther change it.
void TPreviewTab::Clear() {
  PrPgMemo->clear();
  PrPgFileListView->Clear();
  PrPgCutStaticText->hide();
}

void TPreviewTab::Expect(bool isBatch, int id) { PreviewOf_ = {isBatch, id}; }

void TPreviewTab::Show(const QString& files, const QString& diff, bool cut) {
  // The counts stand first, as comments: the diff below them still applies as it is.
  QString text;
  const QStringList counts = files.split('\n');
  for (const QString& line : counts) text += "# " + line + "\n";
  DiffStart_ = static_cast<int>(counts.size());
  PrPgMemo->setPlainText(text + diff);
  PrPgCutStaticText->setVisible(cut);
}

// After Expect(false, 7), a call with batch 3 and profile 7 keeps the preview, while batch 3 and
// profile 8 clears it; a recorded id of 0 means there is nothing to forget.
void TPreviewTab::ForgetOther(int batchId, int profileId) {
  if (PreviewOf_.Id == 0 || PreviewOf_.Id == (PreviewOf_.IsBatch ? batchId : profileId)) return;
  PreviewOf_ = {};
  Clear();
  PrPgFindEdit->clear();
  PrPgFindEdit->hide();
}

void TPreviewTab::TakeFocus() { PrPgMemo->setFocus(); }

void TPreviewTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A desktop that turns dark (or light) gets diff colours that read on it.
  if (event->type() == QEvent::PaletteChange) Highlighter_->SetPalette(PrPgMemo->palette());
}

void TPreviewTab::PrPgFindShow() {
  PrPgFindEdit->show();
  PrPgFindEdit->setFocus();
  PrPgFindEdit->selectAll();
}

void TPreviewTab::PrPgFindNext() {
  const QString wanted = PrPgFindEdit->text();
  if (wanted.isEmpty()) return;
  // From the place found last on, then once more from the top.
  if (!PrPgMemo->find(wanted)) {
    // The failed first search went from the cursor to the end, so places above it are still
    // untried. If the second fails too, the cursor stays at the top.
    PrPgMemo->moveCursor(QTextCursor::Start);
    if (!PrPgMemo->find(wanted)) emit Status(" Not found: " + wanted);
  }
}

}  // namespace qln
