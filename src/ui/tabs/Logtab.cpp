#include "ui/tabs/Logtab.h"

#include <QPalette>
#include <QVBoxLayout>

#include "ui/Controlnames.h"

namespace qln {

TLogTab::TLogTab(QWidget* parent) : QWidget(parent) {
  LoPgMemo = Named(new QPlainTextEdit(this), "LoPgMemo", "Run log");
  LoPgMemo->setReadOnly(true);
  LoPgMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  LoPgMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LoPgMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The tabs are disabled during a run while the log grows; it stays as readable as ever.
  QPalette logPalette = LoPgMemo->palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
    logPalette.setColor(QPalette::Disabled, role, logPalette.color(QPalette::Active, role));
  LoPgMemo->setPalette(logPalette);
  auto* logLayout = new QVBoxLayout(this);
  // The margins of the lists on the Source and Target tabs; the log takes the rest.
  logLayout->setContentsMargins(4, 4, 4, 4);
  logLayout->addWidget(LoPgMemo);
}

void TLogTab::Clear() { LoPgMemo->clear(); }

void TLogTab::AppendLine(const QString& text) { LoPgMemo->appendPlainText(QString(text).replace("\r\n", "\n")); }

void TLogTab::TakeFocus() { LoPgMemo->setFocus(); }

}  // namespace qln
