// The Try pane: opened and closed by its button and F9, seen beside every tab, reached by
// F6; what the profile's rules as the tabs show them make of the sample, before Apply, as
// each setting changes, with the four counts; a refusal in place of a result; a sample
// loaded from a file in the row's coding; nothing written anywhere; its state kept with
// the window's.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <string>

#include "ui/Openfiledialog.h"
#include "ui/Sampleedit.h"
#include "ui/Trypane.h"
#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

constexpr int TabCount = 9;

// The file a profile's one row reads, and where its target goes.
struct TTried {
  int Profile = 0;
  std::string Source, Target;
};

// A profile (whole file, every line, a pattern replaced that no line holds) whose row reads
// `content` from a file in `coding`, made current.
TTried MakeTried(TFormFixture& fixture, const std::string& content, int coding = 1) {
  TTried tried{AddCopyProfile(fixture.DbPath, "Tried"), fixture.Dir / "page.txt", fixture.Dir / "page.out"};
  ExecSql(fixture.DbPath,
          "UPDATE actions SET ACTindex = 19, ACTpattern = '@@', ACTreplace = '@@' WHERE ACTprofileID = " +
              std::to_string(tried.Profile));
  WriteFile(tried.Source, content);
  AddSourceTarget(fixture.DbPath, tried.Profile, {.Source = tried.Source, .Coding = coding, .Target = tried.Target});
  fixture.MakeCurrent(tried.Profile);
  return tried;
}

TTryPane* Pane(TFormFixture& fixture) { return fixture.Find<TTryPane>("TryPanel"); }
QPlainTextEdit* Sample(TFormFixture& fixture) { return fixture.Find<QPlainTextEdit>("TryPnSampleMemo"); }
QString Result(TFormFixture& fixture) { return fixture.Find<QPlainTextEdit>("TryPnResultMemo")->toPlainText(); }
QString Counts(TFormFixture& fixture) { return fixture.Find<QLabel>("TryPnCountsStaticText")->text(); }

void Open(TFormFixture& fixture) {
  auto* button = fixture.Find<QToolButton>("TryBitBtn");
  if (!button->isChecked()) button->click();
}

QString CountsText(int lines, int inRange, int selected, int modified) {
  return QString("Lines in file: %1,  Lines in range: %2,  Selected: %3,  Modified: %4")
      .arg(lines)
      .arg(inRange)
      .arg(selected)
      .arg(modified);
}

}  // namespace

class TrypaneTest : public QObject {
  Q_OBJECT

 private slots:
  // The button and F9 open and close the pane, which stays beside whichever tab shows;
  // F6 takes the focus to the pane and back where it was; the pane and its parts are
  // named, the counts read as they show.
  void OpensByItsButtonAndF9AndStaysBesideEveryTab() {
    TFormFixture fixture;
    QVERIFY(Activate(fixture));
    MakeTried(fixture, "a\n");
    auto* button = fixture.Find<QToolButton>("TryBitBtn");
    QCOMPARE(button->accessibleName(), QString("Try it"));
    QVERIFY(!Pane(fixture)->isVisible());
    button->click();
    QVERIFY(Pane(fixture)->isVisible());
    QCOMPARE(Pane(fixture)->accessibleName(), QString("Try"));
    QVERIFY(button->isChecked());
    auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
    for (int tab = 0; tab < TabCount; ++tab) {
      ShowTab(fixture, tab);
      QVERIFY(Pane(fixture)->isVisible());
      QVERIFY(tabs->currentWidget()->isVisible());
    }
    QCOMPARE(UnnamedControls(&fixture.Form), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(0, 0, 0, 0), 5000);
    QCOMPARE(ReadName(fixture.Find<QLabel>("TryPnCountsStaticText")), Counts(fixture));

    ShowTab(fixture, ActionTab);
    auto* pattern = fixture.Find<QLineEdit>("AcPgPatternEdit");
    pattern->setFocus();
    PressInWindow(fixture.Form, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Sample(fixture)));
    PressInWindow(fixture.Form, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pattern));

    PressInWindow(fixture.Form, Qt::Key_F9);
    QVERIFY(!Pane(fixture)->isVisible());
    QVERIFY(!button->isChecked());
    PressInWindow(fixture.Form, Qt::Key_F9);
    QVERIFY(Pane(fixture)->isVisible());
  }

  // Every change of a control, before Apply, is tried: a pattern typed, a test checked, an
  // action chosen; the result, the counts and the marks follow each, and the newest change
  // is the one shown.
  void EachChangeOfASettingIsTriedBeforeApply() {
    TFormFixture fixture;
    const TTried tried = MakeTried(fixture, "");
    Open(fixture);
    Sample(fixture)->setPlainText("a foo\nbar\nfoo foo\n");
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(3, 3, 3, 0), 5000);
    QCOMPARE(Result(fixture), QString("# The rules change nothing in the sample."));

    ShowTab(fixture, ActionTab);
    Type(fixture.Find<QLineEdit>("AcPgPatternEdit"), "foo");
    Type(fixture.Find<QLineEdit>("AcPgReplaceEdit"), "X");
    fixture.Find<QRadioButton>("AcPgRepPatternRadioButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(3, 3, 3, 2), 5000);
    QCOMPARE(Result(fixture),
             QString("--- sample\n+++ result\n@@ -1,3 +1,3 @@\n-a foo\n+a X\n bar\n-foo foo\n+X foo\n"));

    ShowTab(fixture, SelectionTab);
    fixture.Find<QCheckBox>("SePgAllLineCheckBox")->click();
    fixture.Find<QCheckBox>("SePgLineStartCheckBox")->click();
    Type(fixture.Find<QLineEdit>("SePgLineStartEdit"), "foo");
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(3, 3, 1, 1), 5000);
    QCOMPARE(Result(fixture), QString("--- sample\n+++ result\n@@ -1,3 +1,3 @@\n a foo\n bar\n-foo foo\n+X foo\n"));
    constexpr std::uint8_t InRange = MarkInRange, Changed = MarkInRange | MarkSelected | MarkModified;
    QCOMPARE(fixture.Find<TSampleEdit>("TryPnSampleMemo")->Marks(),
             (std::vector<std::uint8_t>{InRange, InRange, Changed}));

    // Two changes in a row: the second is the one tried.
    Type(fixture.Find<QLineEdit>("SePgLineStartEdit"), "a");
    Type(fixture.Find<QLineEdit>("SePgLineStartEdit"), "b");
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(3, 3, 1, 0), 5000);
    // Nothing was stored, nothing written.
    QCOMPARE(QueryRow(fixture.DbPath,
                      "SELECT ACTindex, ACTpattern FROM actions WHERE ACTprofileID = " + std::to_string(tried.Profile)),
             std::string("19|@@"));
    QVERIFY(!Exists(tried.Target));
  }

  // What the pane shows for settings not applied yet is what the run writes once they are:
  // the target of the row's file is the try's result of the same text, byte for byte.
  void ApplyThenRunWritesWhatThePaneShowed() {
    TFormFixture fixture;
    const std::string text = "<p>2023</p>\r\n<footer>2023 shop</footer>\r\n";
    const TTried tried = MakeTried(fixture, text);
    Open(fixture);
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      auto* files = qobject_cast<TOpenFileDialog*>(&dialog);
      if (!files) return int(QDialog::Rejected);
      files->selectFile(QString::fromStdString(tried.Source));
      return int(QDialog::Accepted);
    });
    fixture.Find<QPushButton>("TryPnLoadBitBtn")->click();
    QCOMPARE(fixture.Find<QComboBox>("TryPnLineEndComboBox")->currentText(), QString("CR LF"));
    ShowTab(fixture, ActionTab);
    Type(fixture.Find<QLineEdit>("AcPgPatternEdit"), "2023");
    Type(fixture.Find<QLineEdit>("AcPgReplaceEdit"), "2024");
    fixture.Find<QRadioButton>("AcPgRepPatternRadioButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(2, 2, 2, 2), 5000);
    const std::string shown = Pane(fixture)->Shown()->Written;
    QCOMPARE(shown, std::string("<p>2024</p>\r\n<footer>2024 shop</footer>\r\n"));

    fixture.Find<QPushButton>("AcPgApplyBitBtn")->click();
    fixture.Find<QPushButton>("ProfileExeBitBtn")->click();
    QVERIFY(QTest::qWaitFor([&] { return !fixture.Form.Running(); }, 10000));
    QCOMPARE(ReadFile(tried.Target), shown);
    QCOMPARE(ReadFile(tried.Source), text);
  }

  // Settings Apply would refuse show its message in place of a result: a number that does
  // not convert, a From line after the To line.
  void RefusedSettingsShowApplysMessageInPlace() {
    TFormFixture fixture;
    MakeTried(fixture, "");
    Open(fixture);
    Sample(fixture)->setPlainText("one\ntwo\n");
    ShowTab(fixture, RangeTab);
    fixture.Find<QCheckBox>("RaPgFullCheckBox")->click();
    fixture.Find<QCheckBox>("RaPgLineCheckBox")->click();
    fixture.Find<QCheckBox>("RaPgToLineCheckBox")->click();
    auto* from = fixture.Find<QLineEdit>("RaPgFromLineEdit");
    from->setFocus();
    Type(from, "5");
    Type(fixture.Find<QLineEdit>("RaPgToLineEdit"), "3");
    const QString refused = "Range: The From line (5) is after the To line (3).";
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), "Not tried: " + refused, 5000);
    QCOMPARE(Result(fixture), "qln: " + refused);
    QVERIFY(!Pane(fixture)->Shown());
    Type(fixture.Find<QLineEdit>("RaPgToLineEdit"), "");
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), "Not tried: Range: '' is not a valid integer value.", 5000);
    Type(fixture.Find<QLineEdit>("RaPgToLineEdit"), "9");
    Type(from, "2");
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(2, 1, 1, 0), 5000);
  }

  // "Load from file…" reads a file as a source of the current row's coding reads it, at
  // most its first megabyte of whole lines; a file that holds no text is refused.
  void LoadReadsTheFirstMegabyteInTheRowsCoding() {
    TFormFixture fixture;
    std::string ansi;
    while (ansi.size() < SampleLimit + 100) ansi += "caf\xE9 \x80\r\n";
    const TTried tried = MakeTried(fixture, ansi, 0);  // ANSI
    Open(fixture);
    const auto choose = [&](const std::string& path) {
      fixture.Dialogs.push_back([path](QDialog& dialog) {
        auto* files = qobject_cast<TOpenFileDialog*>(&dialog);
        if (!files) return int(QDialog::Rejected);
        files->selectFile(QString::fromStdString(path));
        return int(QDialog::Accepted);
      });
      fixture.Find<QPushButton>("TryPnLoadBitBtn")->click();
    };
    choose(tried.Source);
    const QString sample = Sample(fixture)->toPlainText();
    const int lines = static_cast<int>(SampleLimit / 8);
    QCOMPARE(sample.count('\n'), lines);
    QVERIFY(sample.startsWith(QString::fromUtf8("café €\ncafé €\n")));
    QTRY_COMPARE(fixture.Find<QLabel>("TryPnCodingStaticText")->text(), QString("ANSI, as row 1 reads it"));
    QCOMPARE(
        fixture.Find<QLabel>("StateStaticText")->text(),
        QString(" The sample holds the first 1 MB of %1, its whole lines.").arg(QString::fromStdString(tried.Source)));
    QTRY_COMPARE_WITH_TIMEOUT(Counts(fixture), CountsText(lines, lines, lines, 0), 5000);
    QVERIFY(Pane(fixture)->Shown()->Written == ansi.substr(0, static_cast<std::size_t>(lines) * 8));

    WriteFile(fixture.Dir / "binary", std::string("a\0b", 3));
    choose(fixture.Dir / "binary");
    QCOMPARE(
        fixture.Messages.back().Text,
        QString::fromStdString("The sample cannot be loaded: " + fixture.Dir / "binary" + ": holds no text in ANSI"));
    QCOMPARE(Sample(fixture)->toPlainText(), sample);
  }

  // The pane's state goes with the window's: open or not, and its width, at the next start.
  void ItsStateIsKeptWithTheWindows() {
    TFormFixture fixture;
    QVERIFY(Activate(fixture));
    Open(fixture);
    // Beside the tabs or below them, as the screen has the room.
    auto* split = fixture.Find<QSplitter>("MainSplitter");
    const auto extent = [split](QWidget* pane) {
      return split->orientation() == Qt::Horizontal ? pane->width() : pane->height();
    };
    QList<int> sizes = split->sizes();
    split->setSizes({sizes[0] - 40, sizes[1] + 40});
    emit split->splitterMoved(sizes[0] - 40, 1);
    const int width = extent(Pane(fixture));
    const QSize size = fixture.Form.size();
    QVERIFY(fixture.Form.close());
    {
      TMainForm again(fixture.Store);
      again.show();
      QVERIFY(QTest::qWaitForWindowExposed(&again));
      auto* pane = again.findChild<TTryPane*>("TryPanel");
      QVERIFY(pane->isVisible());
      QVERIFY(again.findChild<QToolButton*>("TryBitBtn")->isChecked());
      QCOMPARE(again.size(), size);
      QCOMPARE(extent(pane), width);
      // Closed, the window gives back the room it took for the pane.
      again.findChild<QToolButton*>("TryBitBtn")->click();
      QVERIFY(!pane->isVisible());
      QVERIFY(again.width() < size.width() || again.height() < size.height());
      QVERIFY(again.close());
    }
    TMainForm closed(fixture.Store);
    closed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&closed));
    QVERIFY(!closed.findChild<TTryPane*>("TryPanel")->isVisible());
  }
};

QTEST_MAIN(TrypaneTest)
#include "Trypane_test.moc"
