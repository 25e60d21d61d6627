// The seam every modal window goes through: a message box reaches the dialog replacement
// as a real box captioned with the program's name, unless the boxes are replaced
// themselves.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ui/Application.h"
#include "ui/Dialogseam.h"

using namespace qln;

// Runs TDialogSeam::Message against its two replacement hooks. With only the exec hook set, the
// call must build a real QMessageBox and hand it over; with the box hook set as well, the exec
// hook must stay uncalled. The hooks are static state that outlives a test, so each test installs
// its own and cleanup takes them away.
class DialogseamTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each test function, also when a failed QCOMPARE returned early, so no
  // hook is left holding references to the locals of a finished test.
  void cleanup() {
    TDialogSeam::Replace(nullptr);
    TDialogSeam::ReplaceExec(nullptr);
  }

  void AMessageBoxIsShownThroughTheDialogReplacement() {
    NameApplication();
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    TDialogSeam::ReplaceExec([&](QDialog& dialog) {
      // The cast to a reference throws if the dialog is not a message box, so a wrong dialog type
      // cannot pass unnoticed.
      auto& box = dynamic_cast<QMessageBox&>(dialog);
      caption = box.windowTitle();
      text = box.text();
      icon = box.icon();
      buttons = box.standardButtons();
      defaultButton = box.standardButton(box.defaultButton());
      return int(QMessageBox::Yes);
    });
    const QMessageBox::StandardButton answer = TDialogSeam::Message(
        nullptr, QMessageBox::Question, "Delete?", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QCOMPARE(answer, QMessageBox::Yes);
    QCOMPARE(caption, QString("Quillon"));
    QCOMPARE(text, QString("Delete?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(defaultButton, QMessageBox::No);
  }

  void ReplacedBoxesNeverReachTheDialogReplacement() {
    bool dialogShown = false;
    TDialogSeam::ReplaceExec([&](QDialog&) {
      dialogShown = true;
      return int(QDialog::Rejected);
    });
    TDialogSeam::Replace([](QWidget*, QMessageBox::Icon, const QString&, QMessageBox::StandardButtons,
                            QMessageBox::StandardButton) { return QMessageBox::Ok; });
    QCOMPARE(TDialogSeam::Message(nullptr, QMessageBox::Critical, "Errors have occurred."), QMessageBox::Ok);
    QVERIFY(!dialogShown);
  }
};

QTEST_MAIN(DialogseamTest)
#include "Dialogseam_test.moc"
