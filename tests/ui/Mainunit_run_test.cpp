// The run buttons: a run goes off the window's thread while the window shows what it
// always showed (controls disabled, hourglass, Log tab active), keeps repainting, and
// fills the Log tab and the bar as the run goes.

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Dialogseam.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"

using namespace qln;

namespace {

// What the window showed when a message box came up during a run.
struct TShownState {
  QString Text;
  QString Status;  // the status line
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  bool ToolButtonsEnabled = true;
  bool TabsEnabled = true;
  bool Hourglass = false;
  int Tab = -1;
};

// The fixture's window with a profile "Copy" (one row per given source, targets beside
// them with ".out") in a batch "Batch".
struct TRunFixture : test::TFormFixture {
  explicit TRunFixture(const std::vector<std::string>& sources) {
    ProfileId = test::AddCopyProfile(DbPath, "Copy");
    for (const std::string& source : sources)
      test::AddSourceTarget(DbPath, ProfileId, {.Source = Dir / source, .Target = Dir / source + ".out"});
    BatchId = test::AddBatch(DbPath, "Batch", {ProfileId});
    OpenBatch(BatchId);
    // Message boxes record the window as it was when they came up.
    TDialogSeam::Replace([this](QWidget*, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons,
                                QMessageBox::StandardButton) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      const auto* tabs = Find<QTabWidget>("MainPageControl");
      Shown.push_back({text, Find<QLabel>("StateStaticText")->text(), icon, ToolButtons(true), tabs->isEnabled(),
                       cursor && cursor->shape() == Qt::WaitCursor, tabs->currentIndex()});
      return QMessageBox::Ok;
    });
  }
  // Clicks the button and waits until its run has ended.
  void RunBy(const char* button) {
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    QVERIFY(Form.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!Form.Running(), 120000);
  }
  // Whether any (`any`) or every one of Open Batch, Start Profile and Start Batch is enabled.
  bool ToolButtons(bool any) const {
    int enabled = 0;
    for (const char* name : {"BatchOpenBitBtn", "ProfileExeBitBtn", "BatchExeBitBtn"})
      enabled += Find<QPushButton>(name)->isEnabled() ? 1 : 0;
    return any ? enabled > 0 : enabled == 3;
  }
  bool AllEnabled() const { return ToolButtons(false) && Find<QTabWidget>("MainPageControl")->isEnabled(); }

  int ProfileId = 0;
  int BatchId = 0;
  std::vector<TShownState> Shown;
};

QStringList LogLines(const TRunFixture& fixture) {
  return fixture.Find<QPlainTextEdit>("LoPgMemo")->toPlainText().split('\n');
}

}  // namespace

class MainunitRunTest : public QObject {
  Q_OBJECT

 private slots:
  void RunButtonsDoNothingWithoutABatchOrProfile() {
    test::TFormFixture fixture;
    fixture.Find<QPlainTextEdit>("LoPgMemo")->setPlainText("last run");
    for (const char* button : {"ProfileExeBitBtn", "BatchExeBitBtn"}) {
      QTest::mouseClick(fixture.Find<QPushButton>(button), Qt::LeftButton);
      QVERIFY(!fixture.Form.Running());
      QCOMPARE(fixture.Find<QPlainTextEdit>("LoPgMemo")->toPlainText(), QString("last run"));
      QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), 0);
      QVERIFY(fixture.Find<QTabWidget>("MainPageControl")->isEnabled());
      QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }
  }

  // The log shows each entry as its lines; the bar ends full.
  void SuccessfulRunFillsTheLogTab() {
    TRunFixture fixture({"page.html"});
    test::WriteFile(fixture.Dir / "page.html", "one\r\ntwo\r\n");
    fixture.Find<QPlainTextEdit>("LoPgMemo")->setPlainText("last run");
    fixture.RunBy("BatchExeBitBtn");
    QCOMPARE(
        LogLines(fixture),
        QStringList({"Open Batch", "Open profile: Copy", QString::fromStdString("SOURCE: " + fixture.Dir / "page.html"),
                     QString::fromStdString("TARGET: " + fixture.Dir / "page.html.out"),
                     "Lines in file: 2,  Lines in range: 2,  Selected: 2,  Modified: 0", "Close profile: Copy"}));
    QCOMPARE(test::ReadFile(fixture.Dir / "page.html.out"), std::string("one\r\ntwo\r\n"));
    QCOMPARE(fixture.Find<QProgressBar>("ExeProgressBar")->value(), 100000);
    QVERIFY(fixture.Shown.empty());
    QVERIFY(fixture.AllEnabled());
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), 7);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  // The status line says what goes on and how it ended, each text read as it shows: a
  // preview, the run of a profile, of a batch, a failed run (said before its error box
  // comes); the counts with their thousands set apart.
  void TheStatusLineSaysWhatTheRunDoesAndHowItEnded() {
    TRunFixture fixture({"a.txt", "b.txt"});
    test::ExecSql(fixture.DbPath, "UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
    std::string many;
    for (int line = 0; line < 1184; ++line) many += "a\n";
    test::WriteFile(fixture.Dir / "a.txt", many);
    test::WriteFile(fixture.Dir / "b.txt", "b\n");
    auto* status = fixture.Find<QLabel>("StateStaticText");
    QStringList said;
    fixture.Store.Callbacks.ShowStatus = [&, show = fixture.Store.Callbacks.ShowStatus](const std::string& text) {
      show(text);
      said << (test::ReadName(status) == status->text() ? status->text() : "misread: " + status->text());
    };
    const auto saidOf = [&](const char* button) {
      said.clear();
      fixture.RunBy(button);
      return said.filter(QRegularExpression("^ (Running|Previewing|Done|Failed|Stopped)"));
    };
    QCOMPARE(saidOf("PreviewBitBtn"), QStringList({" Previewing…", " Done: 2 files, 1,184 lines modified."}));
    QCOMPARE(saidOf("ProfileExeBitBtn"),
             QStringList({" Running profile Copy…", " Done: 2 files, 1,184 lines modified."}));
    QCOMPARE(saidOf("BatchExeBitBtn"), QStringList({" Running batch Batch…", " Done: 2 files, 1,184 lines modified."}));
    // The targets hold what a run makes: a preview finds nothing to change.
    QCOMPARE(saidOf("PreviewBitBtn"), QStringList({" Previewing…", " Done: 2 files, 0 lines modified."}));
    std::filesystem::remove(fixture.Dir / "b.txt");
    QCOMPARE(saidOf("ProfileExeBitBtn"), QStringList({" Running profile Copy…", " Failed: 1 file (see Log)"}));
    QCOMPARE(fixture.Shown.back().Status, QString(" Failed: 1 file (see Log)"));
    QCOMPARE(saidOf("PreviewBitBtn"), QStringList({" Previewing…", " Failed: 1 file (see Preview)"}));
  }

  // The error box comes up over the disabled window with the hourglass; afterwards all is
  // enabled and the Log tab stays active.
  void FailingRunShowsTheErrorBoxBeforeEnablingTheWindow() {
    TRunFixture fixture({"missing.html"});
    fixture.RunBy("ProfileExeBitBtn");
    QCOMPARE(fixture.Shown.size(), size_t(1));
    const TShownState& shown = fixture.Shown[0];
    QCOMPARE(shown.Text, QString("Errors have occurred.\nSee Log tab."));
    QCOMPARE(shown.Icon, QMessageBox::Critical);
    QVERIFY(!shown.ToolButtonsEnabled);
    QVERIFY(!shown.TabsEnabled);
    QVERIFY(shown.Hourglass);
    QCOMPARE(shown.Tab, 7);
    QVERIFY(fixture.AllEnabled());
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), 7);
    QCOMPARE(LogLines(fixture).last(), QString("Error: Source file no exists."));
    QCOMPARE(fixture.Find<QProgressBar>("ExeProgressBar")->value(), 100000);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
  }

  // During a long run the event loop turns: a timer fires while one large file is being
  // processed, the bar moves inside that file, and the list of files done shows the small
  // file done before it while it is still going.
  void WindowStaysAliveWhileALargeFileRuns() {
    TRunFixture fixture({"small.txt", "large.txt"});
    test::WriteFile(fixture.Dir / "small.txt", "small\n");
    std::string line(99, 'x');
    line += '\n';
    std::string content;
    content.reserve(40 << 20);
    while (content.size() < (40u << 20)) content += line;
    test::WriteFile(fixture.Dir / "large.txt", content);
    std::vector<int> positions;
    QObject::connect(fixture.Find<QProgressBar>("ExeProgressBar"), &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back(value); });
    int ticksInsideTheFile = 0, ticksWithTheSmallFileListed = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const int value = fixture.Find<QProgressBar>("ExeProgressBar")->value();
      if (fixture.Form.Running() && value > 0 && value < 100000) ++ticksInsideTheFile;
      if (fixture.Form.Running() && fixture.Find<QTreeWidget>("LoPgFileListView")->topLevelItemCount() == 1)
        ++ticksWithTheSmallFileListed;
    });
    timer.start(1);
    fixture.RunBy("ProfileExeBitBtn");
    QVERIFY(fixture.Shown.empty());
    QVERIFY2(ticksInsideTheFile > 0, "no timer fired while the file was processed");
    QVERIFY2(ticksWithTheSmallFileListed > 0, "the list showed no file while the run went");
    QTRY_COMPARE(fixture.Find<QTreeWidget>("LoPgFileListView")->topLevelItemCount(), 2);
    int inside = 0;
    for (int position : positions) inside += position > 0 && position < 100000;
    QVERIFY2(inside >= 10, qPrintable(QString("%1 positions inside the file").arg(inside)));
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QCOMPARE(positions.back(), 100000);
    QCOMPARE(test::ReadFile(fixture.Dir / "large.txt.out").size(), content.size());
  }

  // Stop, by the button or by Escape, inside one large file read in blocks of the default
  // size: the run ends there, before the file's end, the source as it was; the log's last
  // line says so, no error box comes, the controls are enabled again and the bar is at 0.
  // Stop is enabled only while a run goes.
  void StopEndsTheRunInsideALargeFile() {
    std::string content;
    content.reserve(40 << 20);
    const std::string line = std::string(99, 's') + "\n";
    while (content.size() < (40u << 20)) content += line;
    for (const bool byKey : {false, true}) {
      TRunFixture fixture({"large.txt"});
      test::WriteFile(fixture.Dir / "large.txt", content);
      // The target holds an earlier run's result, which a stop leaves as it was.
      test::WriteFile(fixture.Dir / "large.txt.out", "yesterday\n");
      fixture.Form.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&fixture.Form));
      QVERIFY(!fixture.Find<QPushButton>("StopBitBtn")->isEnabled());
      // Keys go to the window as the system hands them on, shortcuts first.
      QTest::keyClick(fixture.Form.windowHandle(), Qt::Key_Escape);  // no run: nothing happens
      QVERIFY(!fixture.Form.Running());
      int stoppedAt = -1;
      QObject::connect(fixture.Find<QProgressBar>("ExeProgressBar"), &QProgressBar::valueChanged, [&](int value) {
        if (stoppedAt >= 0 || value <= 0 || value >= 100000) return;
        stoppedAt = value;
        QVERIFY(fixture.Find<QPushButton>("StopBitBtn")->isEnabled());
        if (byKey)
          QTest::keyClick(fixture.Form.windowHandle(), Qt::Key_Escape);
        else
          QTest::mouseClick(fixture.Find<QPushButton>("StopBitBtn"), Qt::LeftButton);
      });
      fixture.RunBy("ProfileExeBitBtn");
      QVERIFY2(stoppedAt > 0, "the bar never moved inside the file");
      const QStringList lines = LogLines(fixture);
      QCOMPARE(lines.last(), QString("Run stopped."));
      QCOMPARE(lines.filter("Lines in file").size(), 0);  // the file was never finished
      QCOMPARE(lines.size(), 4);                          // profile, source, target, stop
      QVERIFY(test::ReadFile(fixture.Dir / "large.txt") == content);
      QCOMPARE(test::ReadFile(fixture.Dir / "large.txt.out"), std::string("yesterday\n"));
      for (const std::string& name : test::Listing(fixture.Dir.Path()))
        QVERIFY2(!name.starts_with(".large"), name.c_str());
      QVERIFY(fixture.Shown.empty());
      QVERIFY(fixture.AllEnabled());
      QVERIFY(!fixture.Find<QPushButton>("StopBitBtn")->isEnabled());
      QCOMPARE(fixture.Find<QProgressBar>("ExeProgressBar")->value(), 0);
      QCOMPARE(fixture.Find<QLabel>("StateStaticText")->text(), QString(" Stopped."));
      QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }
  }

  // Closing the window during a run waits for the run; the window goes when it succeeded.
  void CloseDuringARunWaitsForItsEnd() {
    TRunFixture fixture({"large.txt"});
    test::WriteFile(fixture.Dir / "large.txt", std::string(8 << 20, 'y'));
    QTest::mouseClick(fixture.Find<QPushButton>("BatchExeBitBtn"), Qt::LeftButton);
    QVERIFY(fixture.Form.Running());
    QVERIFY(!fixture.Form.close());
    QVERIFY(fixture.Form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 120000);
    QTRY_VERIFY(!fixture.Form.isVisible());
    QVERIFY(!fixture.Store.SQLiteConnect.Connected());
  }
};

QTEST_MAIN(MainunitRunTest)
#include "Mainunit_run_test.moc"
