// The Preview tab: the diff of what a run of the current profile or the open batch would
// change, with the failures the run would meet in their place.

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include "ui/Controlnames.h"
#include "ui/Diffhighlighter.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildPreviewTab(QWidget* page) {
  PrPgMemo = Named(new QPlainTextEdit(page), "PrPgMemo", "Preview",
                   "What a run of the profile or batch would change: removed lines red, added lines green, "
                   "failures in their place");
  PrPgMemo->setReadOnly(true);
  // Read only, yet the keys move through it and select, as in a viewer.
  PrPgMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  PrPgMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  PrPgMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  new TDiffHighlighter(PrPgMemo->document());
  PrPgCutStaticText = Named(new QLabel("Only the first 10 MB of the preview are shown; the rest was cut.", page),
                            "PrPgCutStaticText", "Only the first 10 MB of the preview are shown; the rest was cut.");
  PrPgCutStaticText->hide();
  PrPgFindEdit = Named(new QLineEdit(page), "PrPgFindEdit", "Find in the preview",
                       "Find in the preview: Enter goes to the next place");
  PrPgFindEdit->setPlaceholderText("Find (Enter: next)");
  PrPgFindEdit->hide();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(PrPgMemo);
  layout->addWidget(PrPgCutStaticText);
  layout->addWidget(PrPgFindEdit);
  auto* find = new QShortcut(QKeySequence::Find, page);
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, &TMainForm::PrPgFindShow);
  connect(PrPgFindEdit, &QLineEdit::returnPressed, this, &TMainForm::PrPgFindNext);
}

void TMainForm::PreviewBitBtnClick() { StartRun(false, true); }

void TMainForm::PreviewBatchBitBtnClick() { StartRun(true, true); }

void TMainForm::ShowPreview(const QString& files, const QString& diff, bool cut) {
  // The counts stand first, as comments: the diff below them still applies as it is.
  QString text;
  for (const QString& line : files.split('\n')) text += "# " + line + "\n";
  PrPgMemo->setPlainText(text + diff);
  PrPgCutStaticText->setVisible(cut);
}

void TMainForm::ForgetOtherPreview() {
  if (PreviewOf_.Id == 0 || PreviewOf_.Id == (PreviewOf_.IsBatch ? CurrentBatchID() : CurrentProfileID())) return;
  PreviewOf_ = {};
  PrPgMemo->clear();
  PrPgCutStaticText->hide();
  PrPgFindEdit->clear();
  PrPgFindEdit->hide();
}

void TMainForm::PrPgFindShow() {
  PrPgFindEdit->show();
  PrPgFindEdit->setFocus();
  PrPgFindEdit->selectAll();
}

void TMainForm::PrPgFindNext() {
  const QString wanted = PrPgFindEdit->text();
  if (wanted.isEmpty()) return;
  // From the place found last on, then once more from the top.
  if (!PrPgMemo->find(wanted)) {
    PrPgMemo->moveCursor(QTextCursor::Start);
    if (!PrPgMemo->find(wanted)) Store_.Callbacks.Status(" Not found: " + wanted.toStdString());
  }
}

}  // namespace qln
