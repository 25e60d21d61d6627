#include "ui/Mainunit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Dialogseam.h"

namespace qln {

TMainForm::TMainForm(TMainDataModule& store, QWidget* parent)
    : QWidget(parent), Store_(store), StateStaticText_(new QLabel(" Ready", this)) {
  setObjectName("MainForm");
  setWindowTitle("QLN - Quillon");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(800, 360);
  StateStaticText_->setObjectName("StateStaticText");
  StateStaticText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(StateStaticText_);
  InstallStoreCallbacks();
}

TMainForm::~TMainForm() { Store_.Callbacks = TStoreCallbacks(); }

void TMainForm::InstallStoreCallbacks() {
  Store_.Callbacks.ShowStatus = [this](const std::string& text) {
    StateStaticText_->setText(QString::fromStdString(text));
    StateStaticText_->repaint();
  };
  Store_.Callbacks.SetWaitCursor = [](bool on) {
    if (on)
      QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  };
  Store_.Callbacks.ShowError = [this](const std::string& text) {
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString(text));
  };
  Store_.Callbacks.ShowWarning = [this](const std::string& text) {
    TDialogSeam::Message(this, QMessageBox::Warning, QString::fromStdString(text));
  };
  Store_.Callbacks.AskYesNo = [this](const std::string& text) {
    return TDialogSeam::Message(this, QMessageBox::Question, QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
}

bool TMainForm::OpenDatabase() {
  try {
    Store_.SQLiteConnect.Open();
  } catch (...) {
    Store_.Callbacks.Error(CaughtErrorText() + "\n");
    return false;
  }
  return Store_.CheckDatabase() && Store_.CreateTables();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (Shown_) return;
  Shown_ = true;
  // After the window is on screen, so the checks' messages have it as their parent.
  QTimer::singleShot(0, this, [this] {
    if (!OpenDatabase()) {
      close();
      QApplication::exit(0);
    }
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  Store_.SQLiteConnect.Close();
  QWidget::closeEvent(event);
}

}  // namespace qln
