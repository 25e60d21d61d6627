// The About dialog: its caption is the first text passed in, and Shift + right click on its
// own background shows the credit panel for two seconds while the dialog stays alive.

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "ui/Aboutformunit.h"
#include "ui/Dialogseam.h"

using namespace qln;

// The checks run while the dialog is on screen, inside the scripts passed to Show. A failed
// QVERIFY in a script returns from that script only, so Show still hides the dialog and clears the
// seam.
class AboutformunitTest : public QObject {
  Q_OBJECT

 private:
  // The dialog shown through the seam, worked by `script`.
  static void Show(TAboutForm& about, const QString& caption, const std::function<void(QDialog&)>& script) {
    TDialogSeam::ReplaceExec([&](QDialog& dialog) {
      dialog.show();
      script(dialog);
      dialog.hide();
      return int(QDialog::Accepted);
    });
    about.ShowAbout(caption, "Top", "QLN", "", "Version 1.00", "Notice");
    // Drops the replacement, which refers to this call's locals and must not outlive it.
    TDialogSeam::ReplaceExec(nullptr);
  }

 private slots:
  void CaptionIsTheFirstTextEveryTime() {
    TAboutForm about;
    QString first, second;
    Show(about, "About QLN", [&](QDialog& dialog) { first = dialog.windowTitle(); });
    // The same object is shown again, so a caption set only the first time would fail here.
    Show(about, "Other", [&](QDialog& dialog) { second = dialog.windowTitle(); });
    QCOMPARE(first, QString("About QLN"));
    QCOMPARE(second, QString("Other"));
  }

  void ShiftRightClickOnTheBackgroundShowsTheCreditForTwoSeconds() {
    TAboutForm about;
    Show(about, "About QLN", [&](QDialog& dialog) {
      const QPoint background(40, 150);  // below the logo, left of the line and the button
      // Near misses: no Shift, the wrong button, and the right click landing on either of two
      // child widgets.
      const struct {
        Qt::MouseButton Button;
        Qt::KeyboardModifiers Modifiers;
        QWidget* On;
        QPoint At;
      } ignored[] = {{Qt::RightButton, {}, &dialog, background},
                     {Qt::LeftButton, Qt::ShiftModifier, &dialog, background},
                     {Qt::RightButton, Qt::ShiftModifier, about.LogoImage, QPoint(30, 30)},
                     {Qt::RightButton, Qt::ShiftModifier, about.FrontPaintBox, QPoint(30, 30)}};
      for (const auto& click : ignored) {
        QTest::mouseClick(click.On, click.Button, click.Modifiers, click.At);
        QVERIFY(!about.HiddenPanel->isVisible());
      }
      int ticks = 0;
      QTimer timer;
      // Adds 1 for each tick that finds the panel visible. At 20 ms apart, two seconds allow about
      // 100 ticks; a blocked event loop would deliver almost none.
      QObject::connect(&timer, &QTimer::timeout, [&] { ticks += about.HiddenPanel->isVisible(); });
      timer.start(20);
      QElapsedTimer shown;
      // Started before the click, so the measured time cannot come out shorter than the display
      // itself.
      shown.start();
      QTest::mouseClick(&dialog, Qt::RightButton, Qt::ShiftModifier, background);
      QVERIFY(about.HiddenPanel->isVisible());
      QVERIFY(about.AuthorLabel->isVisible());
      // Keeps processing events while it waits, which lets both the dialog's timing and the tick
      // counter run.
      QTRY_VERIFY_WITH_TIMEOUT(!about.HiddenPanel->isVisible(), 5000);
      QVERIFY(shown.elapsed() >= TAboutForm::CreditMilliseconds - 50);
      QVERIFY2(ticks > 10, "the dialog's event loop stood still while the credit was shown");
    });
  }

  void CreditIsHiddenWhenShownAgain() {
    TAboutForm about;
    // The script ends right after the click, so the dialog closes with the credit's time still
    // running.
    Show(about, "About QLN",
         [&](QDialog& dialog) { QTest::mouseClick(&dialog, Qt::RightButton, Qt::ShiftModifier, QPoint(40, 150)); });
    // Starts as false, so the test also fails if the second script never runs.
    bool hidden = false;
    Show(about, "About QLN", [&](QDialog&) { hidden = !about.HiddenPanel->isVisible(); });
    QVERIFY(hidden);
  }
};

QTEST_MAIN(AboutformunitTest)
#include "Aboutformunit_test.moc"
