// Undo last run: the button lists the newest run's files with what becomes of each, asks,
// and only on Yes takes them back, off the window's thread, its result in the Log tab.

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"

using namespace qln;

namespace {

constexpr int LogTab = 7;

// A profile "Upper" that puts "A" for the first "a" of each line of a.txt and b.txt back
// into each file itself, and of c.txt into c.out, which it creates; the run history in the
// test's own directory.
struct TUndoFixture : test::TFormFixture {
  TUndoFixture() : StateHome("XDG_STATE_HOME", Dir / "state") {
    const int profile = test::AddCopyProfile(DbPath, "Upper");
    for (const char* name : {"a.txt", "b.txt"})
      test::AddSourceTarget(DbPath, profile, {.Source = Dir / name, .Same = true});
    test::AddSourceTarget(DbPath, profile, {.Source = Dir / "c.txt", .Target = Dir / "c.out"});
    test::ExecSql(DbPath, "UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
    OpenBatch(test::AddBatch(DbPath, "Batch", {profile}));
    test::WriteFile(Dir / "a.txt", "one a\r\ntwo\r\nthree a");
    test::WriteFile(Dir / "b.txt", "a\nb\n\xff\xfe a\n");
    test::WriteFile(Dir / "c.txt", "c a\n");
  }
  TUndoFixture(const TUndoFixture&) = delete;
  TUndoFixture& operator=(const TUndoFixture&) = delete;

  // Clicks the button and waits until what it started has ended.
  void RunBy(const char* button) {
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Form.Running(), 60000);
  }
  // The next undo question is answered `answer`; its texts are kept.
  void AnswerUndo(QMessageBox::StandardButton answer) {
    Dialogs.push_back([this, answer](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Questions << (box ? box->text() + "\n" + box->informativeText() + "\n" + box->detailedText() : QString());
      return int(answer);
    });
  }
  std::string Path(const char* name) const { return Dir / name; }
  QString Shown(const char* name) const { return QString::fromStdString(Dir / name); }
  QString Log() const { return Find<QPlainTextEdit>("LoPgMemo")->toPlainText(); }

  test::TScopedEnvironment StateHome;
  QStringList Questions;
};

}  // namespace

class MainunitUndoTest : public QObject {
  Q_OBJECT

 private slots:
  // No shows the files and changes nothing; Yes brings every file back byte for byte, the
  // one the run created goes, and the Log tab says so. The undo is a run of its own: a
  // second click takes it back in turn.
  void UndoAsksAndTakesBackOnlyOnYes() {
    TUndoFixture fixture;
    fixture.RunBy("ProfileExeBitBtn");
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one A\r\ntwo\r\nthree A"));
    QVERIFY(test::Exists(fixture.Path("c.out")));

    fixture.AnswerUndo(QMessageBox::No);
    fixture.RunBy("UndoBitBtn");
    QCOMPARE(fixture.Questions.size(), 1);
    const QString& question = fixture.Questions.front();
    QVERIFY2(question.startsWith("Undo run 1 (profile Upper, ended "), qPrintable(question));
    QVERIFY2(question.contains("Its 3 files: 2 to restore, 1 to remove (the run created it)."), qPrintable(question));
    for (const QString& line : {"Restore " + fixture.Shown("a.txt"), "Restore " + fixture.Shown("b.txt"),
                                "Remove " + fixture.Shown("c.out") + " (run 1 created it)"})
      QVERIFY2(question.contains(line), qPrintable(line));
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one A\r\ntwo\r\nthree A"));
    QVERIFY(test::Exists(fixture.Path("c.out")));

    fixture.Find<QPlainTextEdit>("LoPgMemo")->setPlainText("last run");
    fixture.AnswerUndo(QMessageBox::Yes);
    QTest::mouseClick(fixture.Find<QPushButton>("UndoBitBtn"), Qt::LeftButton);
    QVERIFY(fixture.Form.Running());
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), LogTab);
    // The status line says what goes on and how it ended, read as it shows.
    auto* status = fixture.Find<QLabel>("StateStaticText");
    QCOMPARE(status->text(), QString(" Undoing run 1…"));
    QCOMPARE(status->accessibleName(), status->text());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 60000);
    QCOMPARE(status->text(), QString(" Done: run 1 undone."));
    QCOMPARE(status->accessibleName(), status->text());
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one a\r\ntwo\r\nthree a"));
    QCOMPARE(test::ReadFile(fixture.Path("b.txt")), std::string("a\nb\n\xff\xfe a\n"));
    QVERIFY(!test::Exists(fixture.Path("c.out")));
    QCOMPARE(fixture.Log().split('\n'),
             QStringList({"Undo of run 1, profile Upper", "Removed " + fixture.Shown("c.out") + " (run 1 created it)",
                          "Restored " + fixture.Shown("b.txt"), "Restored " + fixture.Shown("a.txt"),
                          "Run 1 undone: 3 of 3 files back."}));
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), LogTab);
    QVERIFY(fixture.Messages.empty());
    QVERIFY(fixture.Find<QTabWidget>("MainPageControl")->isEnabled() &&
            fixture.Find<QPushButton>("UndoBitBtn")->isEnabled());

    fixture.AnswerUndo(QMessageBox::Yes);
    fixture.RunBy("UndoBitBtn");
    QVERIFY2(fixture.Questions.back().startsWith("Undo run 2 (undo of run 1, ended "),
             qPrintable(fixture.Questions.back()));
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one A\r\ntwo\r\nthree A"));
    QVERIFY(test::Exists(fixture.Path("c.out")));
  }

  // A file changed after the run is named in the question and in the log, and left as it
  // is; the others come back. A change that keeps the size shows only in the undo, which
  // compares the content.
  void AFileChangedSinceTheRunIsNamedAndLeft() {
    TUndoFixture fixture;
    fixture.RunBy("ProfileExeBitBtn");
    test::WriteFile(fixture.Path("a.txt"), "edited by hand\n");
    test::WriteFile(fixture.Path("c.out"), "c b\n");
    fixture.AnswerUndo(QMessageBox::Yes);
    fixture.RunBy("UndoBitBtn");
    const QString& question = fixture.Questions.front();
    QVERIFY2(question.contains("Its 3 files: 1 to restore, 1 to remove (the run created it), 1 to leave as it is"),
             qPrintable(question));
    QVERIFY2(question.contains("Leave " + fixture.Shown("a.txt") + ": changed since run 1"), qPrintable(question));
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("edited by hand\n"));
    QCOMPARE(test::ReadFile(fixture.Path("b.txt")), std::string("a\nb\n\xff\xfe a\n"));
    QCOMPARE(test::ReadFile(fixture.Path("c.out")), std::string("c b\n"));
    QVERIFY2(fixture.Log().contains(fixture.Shown("a.txt") + ": changed since run 1"), qPrintable(fixture.Log()));
    QVERIFY2(fixture.Log().contains(fixture.Shown("c.out") + ": changed since run 1"), qPrintable(fixture.Log()));
    QVERIFY2(fixture.Log().endsWith("Run 1 undone: 1 of 3 files back."), qPrintable(fixture.Log()));
    QCOMPARE(fixture.Messages.size(), std::size_t(1));
    QCOMPARE(fixture.Messages.front().Icon, QMessageBox::Warning);
    QCOMPARE(fixture.Messages.front().Text, QString("Not every file came back.\nSee Log tab."));
    QCOMPARE(fixture.Find<QLabel>("StateStaticText")->text(), QString(" Failed: not every file came back (see Log)"));
  }

  // Without a run to take back, or with the history off, a message says why and nothing
  // is asked.
  void WithNothingToUndoAMessageSaysWhy() {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Nothing to undo: no run to undo in the history."},
        {"off", "Nothing to undo: the history is off (QLN_HISTORY=off)."}};
    for (const auto& [history, said] : cases) {
      TUndoFixture fixture;
      qputenv("QLN_HISTORY", history);
      fixture.AnswerUndo(QMessageBox::Yes);
      QTest::mouseClick(fixture.Find<QPushButton>("UndoBitBtn"), Qt::LeftButton);
      qunsetenv("QLN_HISTORY");
      QVERIFY(!fixture.Form.Running());
      QVERIFY(fixture.Questions.isEmpty());
      QCOMPARE(fixture.Messages.size(), std::size_t(1));
      QCOMPARE(fixture.Messages.front().Icon, QMessageBox::Information);
      QCOMPARE(fixture.Messages.front().Text, QString(said));
    }
  }

  // Named for a screen reader. While a run goes the button is off, and the undo does not
  // start; then it is back.
  void TheButtonIsOffWhileARunGoes() {
    TUndoFixture fixture;
    QCOMPARE(fixture.Find<QPushButton>("UndoBitBtn")->accessibleName(), QString("Undo last run"));
    fixture.AnswerUndo(QMessageBox::Yes);
    QTest::mouseClick(fixture.Find<QPushButton>("ProfileExeBitBtn"), Qt::LeftButton);
    QVERIFY(fixture.Form.Running());
    QVERIFY(!fixture.Find<QPushButton>("UndoBitBtn")->isEnabled());
    // Were it clicked all the same, nothing starts.
    fixture.Find<QPushButton>("UndoBitBtn")->setEnabled(true);
    QTest::mouseClick(fixture.Find<QPushButton>("UndoBitBtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 60000);
    QVERIFY(fixture.Questions.isEmpty());
    QVERIFY(fixture.Find<QPushButton>("UndoBitBtn")->isEnabled());
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one A\r\ntwo\r\nthree A"));
    // During the undo itself too, and it cannot be stopped half way.
    QTest::mouseClick(fixture.Find<QPushButton>("UndoBitBtn"), Qt::LeftButton);
    QVERIFY(fixture.Form.Running());
    QVERIFY(!fixture.Find<QPushButton>("UndoBitBtn")->isEnabled() &&
            !fixture.Find<QPushButton>("ProfileExeBitBtn")->isEnabled());
    QVERIFY(!fixture.Find<QPushButton>("StopBitBtn")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 60000);
    QCOMPARE(test::ReadFile(fixture.Path("a.txt")), std::string("one a\r\ntwo\r\nthree a"));
  }
};

QTEST_MAIN(MainunitUndoTest)
#include "Mainunit_undo_test.moc"
