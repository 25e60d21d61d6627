/*
 * Shows what the current rules make of the sample text. A change or the showing of the pane starts
 * Delay_; when it fires, TryNow fetches the rules and either shows their refusal or hands them to
 * the job with the sample. The job's Ready leads to ShowOutcome, which takes the outcome.
 * ShowOutcome and ShowRefusal stop Busy_ and set the result, the marks, the counts and Shown_
 * together, so these four always tell of the same try.
 */
#include "ui/Trypane.h"

#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Diffhighlighter.h"
#include "ui/Openfiledialog.h"
#include "ui/Sampleedit.h"
#include "ui/Tryjob.h"
#include "ui/tabs/Pathpickers.h"

namespace qln {

namespace {

// The line ends the sample's lines take in the file, in the combo's order.
enum TLineEnd { LfEnd, CrLfEnd };

// A run's counts line, as its log writes it.
QString CountsText(const TFileCounts& counts) {
  return QString("Lines in file: %1,  Lines in range: %2,  Selected: %3,  Modified: %4")
      .arg(counts.Lines)
      .arg(counts.InRange)
      .arg(counts.Selected)
      .arg(counts.Modified);
}

// A read-only text in the look of the Preview tab's diff.
void LikeTheDiff(QPlainTextEdit& text) {
  text.setLineWrapMode(QPlainTextEdit::NoWrap);
  text.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace

TTryPane::TTryPane(TPathPickers& pickers, std::function<TTryRules()> rules, QWidget* parent)
    : QWidget(parent), Pickers_(pickers), Rules_(std::move(rules)) {
  Named(this, "TryPanel", "Try", "The profile's rules as the tabs show them, tried on a sample text (F9, F6)");
  TryPnLoadBitBtn = Named(new QPushButton("Load from file…", this), "TryPnLoadBitBtn", "Load from file…",
                          "The sample from a file: its first 1 MB, read in the coding of the current row");
  TryPnCodingStaticText = Named(new QLabel(this), "TryPnCodingStaticText", "Coding");
  TryPnLineEndStaticText = Named(new QLabel("Line ends:", this), "TryPnLineEndStaticText", "Line ends");
  TryPnLineEndComboBox = Named(new QComboBox(this), "TryPnLineEndComboBox", "Line ends",
                               "The line ends the sample's lines have in a file");
  TryPnLineEndComboBox->addItems({"LF", "CR LF"});
  TryPnLineEndStaticText->setBuddy(TryPnLineEndComboBox);

  Split_ = Named(new QSplitter(Qt::Vertical, this), "TryPnSplitter", "Sample and result");
  // The splitter adds its children in the order they are made, so the sample stands above the
  // result.
  TryPnSampleMemo = Named(new TSampleEdit(Split_), "TryPnSampleMemo", "Sample text",
                          "A sample text to try the rules on: typed, pasted or loaded from a file; never saved");
  TryPnSampleMemo->setPlaceholderText("Type or paste a sample text here, or load one from a file.");
  LikeTheDiff(*TryPnSampleMemo);
  TryPnResultMemo = Named(new QPlainTextEdit(Split_), "TryPnResultMemo", "Result",
                          "What the rules make of the sample: removed lines red, added lines green");
  TryPnResultMemo->setReadOnly(true);
  TryPnResultMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  LikeTheDiff(*TryPnResultMemo);
  Highlighter_ = new TDiffHighlighter(TryPnResultMemo->document(), TryPnResultMemo->palette());
  // Neither half can be dragged down to nothing.
  Split_->setChildrenCollapsible(false);
  TryPnCountsStaticText = Named(new QLabel("Not tried yet", this), "TryPnCountsStaticText", "Not tried yet");
  TryPnCountsStaticText->setTextFormat(Qt::PlainText);
  TryPnCountsStaticText->setAccessibleDescription("Counts");

  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->addWidget(TryPnLoadBitBtn);
  head->addWidget(TryPnCodingStaticText, 1);
  head->addWidget(TryPnLineEndStaticText);
  head->addWidget(TryPnLineEndComboBox);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addLayout(head);
  layout->addWidget(Split_, 1);
  layout->addWidget(TryPnCountsStaticText);
  // The tab order starts at the sample, although the button and the combo stand above it.
  setTabOrder(TryPnSampleMemo, TryPnResultMemo);
  setTabOrder(TryPnResultMemo, TryPnLoadBitBtn);
  setTabOrder(TryPnLoadBitBtn, TryPnLineEndComboBox);

  Job_ = new TTryJob(this);
  Delay_ = new QTimer(this);
  // Starting a running timer starts its time anew, so a burst of typing ends in one try, 25 ms
  // after the last key.
  Delay_->setSingleShot(true);
  Delay_->setInterval(TryDelay);
  Busy_ = new QTimer(this);
  Busy_->setSingleShot(true);
  Busy_->setInterval(BusyDelay);
  connect(Delay_, &QTimer::timeout, this, &TTryPane::TryNow);
  // Seen only when a try takes longer than BusyDelay; a quick one replaces the old counts without
  // a flicker of this text.
  connect(Busy_, &QTimer::timeout, this, [this] {
    TryPnCountsStaticText->setText("Trying…");
    NameAsShown(*TryPnCountsStaticText);
  });
  // Ready is emitted on the job's thread while the pane lives on the window's, so the connection
  // queues the call and ShowOutcome may touch the widgets. A newer request can come before the
  // queued call runs.
  connect(Job_, &TTryJob::Ready, this, &TTryPane::ShowOutcome);
  connect(TryPnSampleMemo, &QPlainTextEdit::textChanged, this, &TTryPane::Changed);
  connect(TryPnLineEndComboBox, &QComboBox::currentIndexChanged, this, &TTryPane::Changed);
  connect(TryPnLoadBitBtn, &QPushButton::clicked, this, &TTryPane::TryPnLoadBitBtnClick);
}

// Job_ is a child of the pane and is deleted with it; its destructor waits for the try going to
// end.
TTryPane::~TTryPane() = default;

void TTryPane::Changed() {
  // A closed pane tries nothing; it tries once it is shown.
  if (isVisible()) Delay_->start();
}

void TTryPane::TakeFocus() { TryPnSampleMemo->setFocus(Qt::ShortcutFocusReason); }

void TTryPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Changed skips a hidden pane, so whatever changed meanwhile is caught up with here.
  Delay_->start();
}

// A palette change can arrive while the constructor is still at work, hence the test of
// Highlighter_.
void TTryPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A desktop that turns dark (or light) gets diff colours that read on it.
  if (event->type() == QEvent::PaletteChange && Highlighter_) Highlighter_->SetPalette(TryPnResultMemo->palette());
}

void TTryPane::TryNow() {
  Tried_ = Rules_();
  // A coding without a name is shown under the default coding's name.
  const QString coding = CodingNames().value(Tried_.Coding, CodingNames().value(DefaultCoding));
  TryPnCodingStaticText->setText(Tried_.Row > 0 ? QString("%1, as row %2 reads it").arg(coding).arg(Tried_.Row)
                                                : QString("%1 (the profile has no row)").arg(coding));
  NameAsShown(*TryPnCodingStaticText);
  if (!Tried_.Refused.isEmpty()) {
    // Without this a try still going could finish later and put its result over the refusal.
    Job_->Cancel();
    ShowRefusal(Tried_.Refused);
    return;
  }
  // The job gets its own copies of the rules and the text, so the user can go on typing while it
  // works.
  Job_->Request(Tried_.Rules, {.Text = TryPnSampleMemo->toPlainText().toStdU16String(),
                               .Coding = Tried_.Coding,
                               .CrLf = TryPnLineEndComboBox->currentIndex() == CrLfEnd});
  // A running Busy_ is not started anew: with steady typing that would push "Trying…" off again
  // and again. So it counts from the first request that has had no outcome yet.
  if (!Busy_->isActive()) Busy_->start();
}

void TTryPane::ShowOutcome() {
  std::optional<TTryOutcome> outcome = Job_->Take();
  // The outcome was dropped for a newer request or a refusal. Busy_ is left alone, as it may be
  // timing the newer try.
  if (!outcome) return;
  Busy_->stop();
  if (!outcome->Failure.empty()) {
    ShowRefusal(QString::fromStdString(outcome->Failure));
    return;
  }
  // Moved first; the lines below read from Shown_, as `outcome` no longer holds the values.
  Shown_ = std::move(outcome);
  TryPnResultMemo->setPlainText(Shown_->Diff.empty() ? QString("# The rules change nothing in the sample.")
                                                     : QString::fromStdString(Shown_->Diff));
  TryPnSampleMemo->SetMarks(Shown_->Marks);
  TryPnCountsStaticText->setText(CountsText(Shown_->Counts));
  NameAsShown(*TryPnCountsStaticText);
}

// Each line gets the prefix, so "a\nb" is shown as "qln: a" and "qln: b", while the counts line
// has room for the first line only: "Not tried: a".
void TTryPane::ShowRefusal(const QString& text) {
  Busy_->stop();
  Shown_.reset();
  // As the Preview tab shows a failure: in its place, in its colours.
  TryPnResultMemo->setPlainText("qln: " + QString(text).replace('\n', "\nqln: "));
  TryPnSampleMemo->SetMarks({});
  TryPnCountsStaticText->setText("Not tried: " + text.section('\n', 0, 0));
  NameAsShown(*TryPnCountsStaticText);
}

void TTryPane::TryPnLoadBitBtnClick() {
  // Asked for afresh, as Tried_ may be older than the last change of a setting.
  const TTryRules rules = Rules_();
  TOpenFileDialog& dialog = Pickers_.File();
  // The row's coding alone: the sample is read as a source of the row is.
  // It opens on the row's file, or in the row's folder.
  const bool folder = rules.RowSource.endsWith('/');
  dialog.Prepare("Load the sample from a file", true, {rules.Coding}, rules.Coding,
                 folder ? QString() : rules.RowSource);
  // A folder cannot be given to Prepare as the file, so it is set afterwards; where it does not
  // exist, the dialog stays where Prepare left it.
  if (folder && QDir(rules.RowSource).exists()) dialog.setDirectory(rules.RowSource);
  if (!dialog.Choose()) return;
  const TSampleRead read = ReadSample(dialog.FileName().toStdString(), rules.Coding);
  // Returns before any control is touched, so the old sample stays.
  if (!read.Problem.empty()) {
    TDialogSeam::Message(this, QMessageBox::Critical,
                         "The sample cannot be loaded: " + QString::fromStdString(read.Problem));
    return;
  }
  // Both setters can signal a change, but the two calls restart the same delay, so one try sees
  // the new line ends and the new text together.
  TryPnLineEndComboBox->setCurrentIndex(read.Sample.CrLf ? CrLfEnd : LfEnd);
  TryPnSampleMemo->setPlainText(QString::fromStdU16String(read.Sample.Text));
  emit Status(read.Cut ? QString(" The sample holds the first 1 MB of %1, its whole lines.").arg(dialog.FileName())
                       : QString(" The sample holds %1.").arg(dialog.FileName()));
}

}  // namespace qln
