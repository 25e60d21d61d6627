// Undo last run: the question that lists the run's files, then the undo off the window's
// thread, its result in the Log tab.

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTextEdit>

#include "engine/history/Runundo.h"
#include "engine/history/Undoforecast.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"
#include "ui/Runjob.h"
#include "ui/tabs/Logtab.h"

namespace qln {

namespace {

constexpr int UndoQuestionWidth = 620;

// "3 to restore", "1 to remove", ... for the counts that are not 0, joined.
QString UndoCounts(int restore, int remove, int leave) {
  QStringList parts;
  if (restore > 0) parts << QString("%1 to restore").arg(restore);
  if (remove > 0) parts << QString("%1 to remove (the run created %2)").arg(remove).arg(remove == 1 ? "it" : "them");
  if (leave > 0)
    parts << QString("%1 to leave as %2 (see why below)").arg(leave).arg(leave == 1 ? "it is" : "they are");
  return parts.join(", ") + ".";
}

}  // namespace

void TMainForm::UndoBitBtnClick() {
  if (Running_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const TOutcome<TRunToUndo> found = RunToUndo(0, TNewestRun::NotUndone);
  QGuiApplication::restoreOverrideCursor();
  if (!found) {
    TDialogSeam::Message(this, QMessageBox::Information,
                         QString::fromStdString("Nothing to undo: " + found.Reason() + "."));
    return;
  }
  const THistoryRun& run = found->Run;
  const std::vector<THistoryFile>& files = found->Files;
  if (!AskUndo(run, files)) return;
  UndoneRun_ = run.Number;
  EnterRun(TRunKind::Undo, QString(" Undoing run %1…").arg(run.Number));
  LogTab_->AppendLine(QString::fromStdString("Undo of run " + std::to_string(run.Number) + ", " + run.Name));
  // The number shown in the question: a run that ended meanwhile is not taken back instead.
  RunJob_->StartUndo(run.Number);
}

bool TMainForm::AskUndo(const THistoryRun& run, const std::vector<THistoryFile>& files) {
  int restore = 0, remove = 0, leave = 0;
  QStringList lines;
  for (const THistoryFile& file : files) {
    const TUndoFile foreseen = ForeseeUndo(file);
    (foreseen.Outcome == TUndoOutcome::Restored  ? restore
     : foreseen.Outcome == TUndoOutcome::Removed ? remove
                                                 : leave)++;
    lines << QString::fromStdString(DescribeForeseenUndo(foreseen, run.Number));
  }
  const QString when = QDateTime::fromSecsSinceEpoch(run.Ended).toString("yyyy-MM-dd HH:mm:ss");
  QString what = QString::fromStdString(run.Name);
  if (run.Status != RunWhole) what += ", " + QString::fromStdString(run.Status);
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                  QString("Undo run %1 (%2, ended %3)?").arg(run.Number).arg(what, when),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("UndoQuestionBox");
  box.setInformativeText(QString("Its %1 %2: %3")
                             .arg(files.size())
                             .arg(files.size() == 1 ? "file" : "files", UndoCounts(restore, remove, leave)));
  box.setDetailedText(lines.join('\n'));
  box.setDefaultButton(QMessageBox::No);
  // The list shows from the start, a file to a line, wide enough for a path: the question
  // is about these files.
  for (QAbstractButton* button : box.buttons())
    if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
  if (auto* list = box.findChild<QTextEdit*>()) {
    list->setLineWrapMode(QTextEdit::NoWrap);
    list->setAccessibleName("Files of the run");
  }
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(UndoQuestionWidth, 0), grid->rowCount(), 0, 1, grid->columnCount());
  return TDialogSeam::Exec(box) == QMessageBox::Yes;
}

}  // namespace qln
