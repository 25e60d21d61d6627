#include "ui/tabs/Logtab.h"

#include <QPalette>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/Controlnames.h"
#include "ui/Wholeframe.h"

namespace qln {

TLogTab::TLogTab(QWidget* parent) : QWidget(parent) {
  auto* split = new QSplitter(Qt::Vertical, this);
  LoPgFileListView = Named(new TFilesList(split), "LoPgFileListView", "Files of the run",
                           "The files of the last run: Enter opens one, the menu copies its path");
  LoPgMemo = Named(new TWholeFrame<QPlainTextEdit>(split), "LoPgMemo", "Run log");
  LoPgMemo->setReadOnly(true);
  LoPgMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  LoPgMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LoPgMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The tabs are disabled during a run while the log grows; it stays as readable as ever.
  QPalette logPalette = LoPgMemo->palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
    logPalette.setColor(QPalette::Disabled, role, logPalette.color(QPalette::Active, role));
  LoPgMemo->setPalette(logPalette);
  LoPgFileListView->setPalette(logPalette);
  SplitFilesAndText(*split);
  auto* logLayout = new QVBoxLayout(this);
  // The margins of the lists on the Source and Target tabs; the list and the log take the rest.
  logLayout->setContentsMargins(4, 4, 4, 4);
  logLayout->addWidget(split);
  connect(LoPgFileListView, &TFilesList::Chosen, this, [this](int line) { ScrollToLine(*LoPgMemo, line); });
}

void TLogTab::Clear() {
  LoPgMemo->clear();
  LoPgFileListView->Clear();
}

void TLogTab::AddFile(const TFileRow& row) { LoPgFileListView->Add(row); }

void TLogTab::ShowAllFiles() { LoPgFileListView->Flush(); }

void TLogTab::AppendLine(const QString& text) { LoPgMemo->appendPlainText(QString(text).replace("\r\n", "\n")); }

void TLogTab::TakeFocus() { LoPgMemo->setFocus(); }

}  // namespace qln
