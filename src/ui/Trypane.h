#pragma once
// The Try pane beside the tabs: a sample text, typed, pasted or loaded from a file, and what
// the profile's rules as the tabs show them (before Apply) make of it, as the Preview tab's
// diff, with the four counts of a run's log under it and the lines the rules took marked
// in the sample. Every change of a setting or of the sample tries again shortly after the
// last one, off the window's thread (TTryJob); settings Apply would refuse show Apply's
// message in place of a result. Nothing is written: no file, no history, no setting.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "engine/pass/Trypass.h"
#include "store/Settings.h"

namespace qln {

class TDiffHighlighter;
class TPathPickers;
class TSampleEdit;
class TTryJob;

// The rules to try and how the sample is read, as the window gathers them.
struct TTryRules {
  TProfileSettings Rules;  // the range, triggers, selection and action
  int Coding = 1;          // the current row's, in which the sample is read and written
  int Row = 0;             // that row, from 1; 0 for none (the coding is UTF-8 then)
  QString RowSource;       // its source, where a file dialog opens: a folder ends in "/"
  QString Refused;         // what Apply would say of the settings; empty where it takes them
};

class TTryPane : public QWidget {
  Q_OBJECT

 public:
  // `rules` gives the rules as they stand whenever the pane tries them; "Load from file…"
  // asks for the file with the window's file dialog, which the Source and Target tabs use.
  TTryPane(TPathPickers& pickers, std::function<TTryRules()> rules, QWidget* parent);
  ~TTryPane() override;

  // A setting changed, or the row: the pane tries again shortly after the last change.
  void Changed();
  // The keyboard focus to the sample.
  void TakeFocus();
  // The outcome shown last; none before the first, or while the settings are refused.
  const std::optional<TTryOutcome>& Shown() const { return Shown_; }
  // The sample and the result one above the other, in the pane's splitter.
  QSplitter* Split() const { return Split_; }

  // How long after the last change the pane tries, and after what time without an
  // outcome it says it is trying.
  static constexpr int TryDelay = 25, BusyDelay = 300;

 signals:
  // A text for the status line.
  void Status(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void TryNow();
  void ShowOutcome();
  // `text` in place of a result, as a preview shows a failure; the counts say it too.
  void ShowRefusal(const QString& text);
  void TryPnLoadBitBtnClick();

  TPathPickers& Pickers_;
  std::function<TTryRules()> Rules_;
  TTryJob* Job_ = nullptr;
  QTimer* Delay_ = nullptr;
  QTimer* Busy_ = nullptr;
  std::optional<TTryOutcome> Shown_;
  TTryRules Tried_;  // the rules of the try going or shown

  QPushButton* TryPnLoadBitBtn = nullptr;
  QLabel* TryPnCodingStaticText = nullptr;
  QLabel* TryPnLineEndStaticText = nullptr;
  QComboBox* TryPnLineEndComboBox = nullptr;
  QSplitter* Split_ = nullptr;
  TSampleEdit* TryPnSampleMemo = nullptr;
  QPlainTextEdit* TryPnResultMemo = nullptr;
  QLabel* TryPnCountsStaticText = nullptr;
  TDiffHighlighter* Highlighter_ = nullptr;
};

}  // namespace qln
