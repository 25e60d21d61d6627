#include "ui/tabs/Previewtab.h"

#include <QEvent>
#include <QFontDatabase>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/Controlnames.h"
#include "ui/Diffhighlighter.h"

namespace qln {

TPreviewTab::TPreviewTab(QWidget* parent) : QWidget(parent) {
  PrPgMemo = Named(new QPlainTextEdit(this), "PrPgMemo", "Preview",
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
  layout->addWidget(PrPgMemo);
  layout->addWidget(PrPgCutStaticText);
  layout->addWidget(PrPgFindEdit);
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, &TPreviewTab::PrPgFindShow);
  connect(PrPgFindEdit, &QLineEdit::returnPressed, this, &TPreviewTab::PrPgFindNext);
}

void TPreviewTab::Clear() {
  PrPgMemo->clear();
  PrPgCutStaticText->hide();
}

void TPreviewTab::Expect(bool isBatch, int id) { PreviewOf_ = {isBatch, id}; }

void TPreviewTab::Show(const QString& files, const QString& diff, bool cut) {
  // The counts stand first, as comments: the diff below them still applies as it is.
  QString text;
  for (const QString& line : files.split('\n')) text += "# " + line + "\n";
  PrPgMemo->setPlainText(text + diff);
  PrPgCutStaticText->setVisible(cut);
}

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
    PrPgMemo->moveCursor(QTextCursor::Start);
    if (!PrPgMemo->find(wanted)) emit Status(" Not found: " + wanted);
  }
}

}  // namespace qln
