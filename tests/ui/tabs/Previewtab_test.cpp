// The Preview buttons and tab: the current profile or the open batch is previewed off the
// window's thread, nothing is written, and the diff shows in the Preview tab, coloured,
// with the failures in their place, searchable from the keyboard.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <string>
#include <utility>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Dialogseam.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"
#include "ui/Themecolours.h"

using namespace qln;

namespace {

// Two profiles that put "A" for the first "a" of each line: "Pages" of page.txt into
// page.out, which is there already, and "Notes" of notes.txt into notes.out, which is not;
// the batch "Batch" of both is open, "Pages" current.
struct TPreviewFixture : test::TFormFixture {
  TPreviewFixture() {
    Pages = test::AddCopyProfile(DbPath, "Pages");
    test::WriteFile(Dir / "page.txt", "one a\ntwo\nthree a\n");
    test::WriteFile(Dir / "page.out", "earlier\n");
    test::AddSourceTarget(DbPath, Pages, {.Source = Dir / "page.txt", .Target = Dir / "page.out"});
    Notes = test::AddCopyProfile(DbPath, "Notes");
    test::WriteFile(Dir / "notes.txt", "a note\n");
    test::AddSourceTarget(DbPath, Notes, {.Source = Dir / "notes.txt", .Target = Dir / "notes.out"});
    test::ExecSql(DbPath, "UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
    Batch = test::AddBatch(DbPath, "Batch", {Pages, Notes});
    OpenBatch(Batch);
  }
  void Preview(const char* button = "PreviewBitBtn") {
    QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    QVERIFY(Form.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!Form.Running(), 60000);
  }
  QString Shown() const { return Find<QPlainTextEdit>("PrPgMemo")->toPlainText(); }
  // The colour the highlighter gave line `line` of the Preview tab.
  // The colour of line `line`: its own, else the page's text.
  QColor LineColour(int line) const {
    const QTextCharFormat format = LineFormat(line);
    return format.hasProperty(QTextFormat::ForegroundBrush)
               ? format.foreground().color()
               : Find<QPlainTextEdit>("PrPgMemo")->palette().color(QPalette::Text);
  }
  // What stands behind line `line`: its band, else the page.
  QColor LineGround(int line) const {
    const QTextCharFormat format = LineFormat(line);
    return format.hasProperty(QTextFormat::BackgroundBrush)
               ? format.background().color()
               : Find<QPlainTextEdit>("PrPgMemo")->palette().color(QPalette::Base);
  }
  QTextCharFormat LineFormat(int line) const {
    const QTextBlock block = Find<QPlainTextEdit>("PrPgMemo")->document()->findBlockByNumber(line);
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    return formats.isEmpty() ? QTextCharFormat() : formats.front().format;
  }
  int Pages = 0, Notes = 0, Batch = 0;
};

// 'r', 'g' or 'b' for a colour of that hue, ' ' for one of none.
char Hue(const QColor& colour) {
  const int r = colour.red(), g = colour.green(), b = colour.blue();
  constexpr int Lead = 40;
  return r > g + Lead && r > b + Lead   ? 'r'
         : g > r + Lead && g > b + Lead ? 'g'
         : b > r + Lead && b > g + Lead ? 'b'
                                        : ' ';
}

}  // namespace

class PreviewtabTest : public QObject {
  Q_OBJECT

 private slots:
  void ThePreviewShowsTheDiffAndWritesNothing() {
    TPreviewFixture fixture;
    const std::vector<std::string> before = test::Listing(fixture.Dir.Path());
    fixture.Preview();
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), 8);
    const QString target = QString::fromStdString(fixture.Dir / "page.out");
    QCOMPARE(fixture.Shown(), "# " + target +
                                  ": 2 removed, 2 added, replaces the existing target\n"
                                  "# Preview: 1 file would change, 2 lines modified.\n"
                                  "# replaces the existing target\n--- " +
                                  QString::fromStdString(fixture.Dir / "page.txt") + "\n+++ " + target +
                                  "\n@@ -1,3 +1,3 @@\n-one a\n+one A\n two\n-three a\n+three A\n");
    QVERIFY(fixture.Find<QPlainTextEdit>("PrPgMemo")->isReadOnly());
    QVERIFY(fixture.Find<QLabel>("PrPgCutStaticText")->isHidden());
    // Removed lines red, added green, the headers otherwise.
    QCOMPARE(Hue(fixture.LineColour(6)), 'r');
    QCOMPARE(Hue(fixture.LineColour(7)), 'g');
    QCOMPARE(Hue(fixture.LineColour(5)), 'b');
    QCOMPARE(Hue(fixture.LineColour(3)), ' ');
    // Nothing written, nothing failed, everything usable again.
    QCOMPARE(test::ReadFile(fixture.Dir / "page.out"), std::string("earlier\n"));
    QCOMPARE(test::Listing(fixture.Dir.Path()), before);
    QVERIFY(fixture.Messages.empty());
    QVERIFY(fixture.Find<QPushButton>("PreviewBitBtn")->isEnabled() &&
            fixture.Find<QPushButton>("ProfileExeBitBtn")->isEnabled());
    QVERIFY(fixture.Find<QTabWidget>("MainPageControl")->isEnabled());
  }

  // A preview that fails shows the failure in its place, in the words qln --preview
  // writes on standard error, and its counts say how many files failed; the error box
  // points to the tab.
  void AFailureShowsInItsPlaceAndInTheCounts() {
    TPreviewFixture fixture;
    test::AddSourceTarget(fixture.DbPath, fixture.Pages,
                          {.Source = fixture.Dir / "page.txt", .Target = fixture.Dir / "none/deeper/page.out"});
    test::AddSourceTarget(fixture.DbPath, fixture.Pages,
                          {.Source = fixture.Dir / "notes.txt", .Target = fixture.Dir / "notes.out"});
    fixture.Preview();
    const QString failure =
        "qln: " + QString::fromStdString(fixture.Dir / "page.txt") + ": Error: Opening target file error.";
    const QStringList lines = fixture.Shown().split('\n');
    QCOMPARE(lines[1], QString("# Preview: 1 file would change, 2 lines modified, 1 file failed."));
    // After the first row's diff, and nothing of the row after it, which does not run.
    QCOMPARE(lines.mid(lines.size() - 3), QStringList({"+three A", failure, ""}));
    QCOMPARE(Hue(fixture.LineColour(static_cast<int>(lines.size()) - 2)), 'r');
    QCOMPARE(fixture.Messages.size(), std::size_t{1});
    QCOMPARE(fixture.Messages[0].Text, QString("Errors have occurred.\nSee Preview tab."));
    QCOMPARE(fixture.Find<QTabWidget>("MainPageControl")->currentIndex(), 8);
  }

  // On a light and on a dark palette alike, every kind of line reads against what stands
  // behind it (its band, else the page) and keeps its hue.
  void TheDiffReadsOnALightAndADarkPalette() {
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {original, DarkPalette()}) {
      QApplication::setPalette(palette);
      TPreviewFixture fixture;
      test::AddSourceTarget(fixture.DbPath, fixture.Pages,
                            {.Source = fixture.Dir / "page.txt", .Target = fixture.Dir / "none/deeper/page.out"});
      fixture.Preview();
      const int failure = static_cast<int>(fixture.Shown().split('\n').size()) - 2;
      const std::pair<int, char> lines[] = {{1, ' '}, {3, ' '}, {5, 'b'}, {6, 'r'}, {7, 'g'}, {8, ' '}, {failure, 'r'}};
      for (const auto& [line, hue] : lines) {
        QCOMPARE(Hue(fixture.LineColour(line)), hue);
        QVERIFY2(Contrast(fixture.LineColour(line), fixture.LineGround(line)) >= 4.5,
                 qPrintable(QString::number(line)));
      }
      // The hunk header's band is a tint of the page, not a light band on a dark one.
      QVERIFY(Contrast(fixture.LineGround(5), palette.color(QPalette::Base)) < 1.5);
    }
    QApplication::setPalette(original);
  }

  // The preview's files are listed as the run's are; choosing one scrolls the diff to its
  // part, and Enter opens its source, since the preview made no target. The list goes with
  // the preview.
  void ThePreviewsFilesAreListedAndLeadToTheirDiff() {
    TPreviewFixture fixture;
    QStringList opened;
    TDialogSeam::ReplaceOpen([&opened](const QString& path) {
      opened << path;
      return true;
    });
    fixture.Preview("PreviewBatchBitBtn");
    auto* list = fixture.Find<QTreeWidget>("PrPgFileListView");
    QCOMPARE(list->accessibleName(), QString("Files of the preview"));
    QTRY_COMPARE(list->topLevelItemCount(), 2);
    const QString notes = QString::fromStdString(fixture.Dir / "notes.txt");
    QCOMPARE(test::ReadName(list), QString("Files of the preview"));
    QCOMPARE(list->topLevelItem(1)->text(0), notes);
    QCOMPARE(list->topLevelItem(1)->text(2), QString("1"));
    QCOMPARE(list->topLevelItem(1)->text(3), QString("changed"));
    auto* memo = fixture.Find<QPlainTextEdit>("PrPgMemo");
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Down);
    // The part begins with the file's comment, then its headers.
    const QTextBlock part = memo->document()->findBlockByNumber(memo->textCursor().blockNumber());
    QCOMPARE(part.text(), QString("# new target"));
    QCOMPARE(part.next().text(), "--- " + notes);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(opened, QStringList({notes}));
    TDialogSeam::ReplaceOpen(nullptr);
    test::ClickRow(fixture.Find<QListWidget>("BaPgProfileListBox"), 1);
    fixture.Preview();
    QTRY_COMPARE(list->topLevelItemCount(), 1);
  }

  // Preview Batch shows what qln --preview /b: shows of the open batch. A preview goes
  // once another batch or profile is current that it is not of, its search text too.
  void PreviewBatchShowsTheOpenBatchUntilAnotherIsChosen() {
    TPreviewFixture fixture;
    fixture.Preview("PreviewBatchBitBtn");
    QVERIFY(fixture.Messages.empty());
    const test::TRunResult command = test::RunProgram(test::InstallQln(fixture.Dir.Path()), {"--preview", "/b:Batch"});
    QCOMPARE(command.ExitStatus, 0);
    const QString counts =
        "# " + QString::fromStdString(fixture.Dir / "page.out") +
        ": 2 removed, 2 added, replaces the existing target\n# " + QString::fromStdString(fixture.Dir / "notes.out") +
        ": 1 removed, 1 added, a new target\n# " + QString::fromStdString(command.Stderr).trimmed() + "\n";
    QCOMPARE(fixture.Shown(), counts + QString::fromStdString(command.Stdout));
    QVERIFY(counts.endsWith("# Preview: 2 files would change, 3 lines modified.\n"));
    QCOMPARE(test::Exists(fixture.Dir / "notes.out"), false);

    // Another profile of the same batch: the batch's preview stays.
    test::ClickRow(fixture.Find<QListWidget>("BaPgProfileListBox"), 1);
    QCOMPARE(fixture.Form.CurrentProfileID(), fixture.Notes);
    QVERIFY(!fixture.Shown().isEmpty());
    // The preview of that profile goes with the next profile chosen, and so does the text found.
    fixture.Preview();
    QVERIFY(fixture.Shown().contains("notes.out") && !fixture.Shown().contains("page.out"));
    QVERIFY(test::Activate(fixture));
    QTest::keyClick(fixture.Find<QPlainTextEdit>("PrPgMemo"), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(fixture.Find<QLineEdit>("PrPgFindEdit"), "note");
    test::ClickRow(fixture.Find<QListWidget>("BaPgProfileListBox"), 0);
    QCOMPARE(fixture.Shown(), QString());
    QCOMPARE(fixture.Find<QLineEdit>("PrPgFindEdit")->text(), QString());
    QVERIFY(fixture.Find<QLineEdit>("PrPgFindEdit")->isHidden());
    // A batch's preview goes with another batch.
    fixture.Preview("PreviewBatchBitBtn");
    QVERIFY(!fixture.Shown().isEmpty());
    fixture.OpenBatch(test::AddBatch(fixture.DbPath, "Other", {fixture.Pages}));
    QCOMPARE(fixture.Shown(), QString());
  }

  // From the keyboard: the arrows move through the diff, Ctrl+F opens the search field and
  // Enter goes to the next place its text stands, round to the top.
  void TheKeysScrollAndFindInThePreview() {
    TPreviewFixture fixture;
    fixture.Preview();
    QVERIFY(test::Activate(fixture));
    QPlainTextEdit* memo = fixture.Find<QPlainTextEdit>("PrPgMemo");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Down);
    QCOMPARE(memo->textCursor().blockNumber(), 2);
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = fixture.Find<QLineEdit>("PrPgFindEdit");
    QVERIFY(find->isVisible());
    QCOMPARE(QApplication::focusWidget(), find);
    QTest::keyClicks(find, "three");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(memo->textCursor().selectedText(), QString("three"));
    const int first = memo->textCursor().blockNumber();
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(memo->textCursor().blockNumber(), first + 1);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(memo->textCursor().blockNumber(), first);
  }

  // The Stop button ends a preview inside a large file as it ends a run: the log and the
  // status line say so, no error box comes, and nothing was written.
  void StopEndsAPreviewInsideALargeFile() {
    TPreviewFixture fixture;
    std::string content;
    while (content.size() < (40u << 20)) content += "a line to change\n";
    test::WriteFile(fixture.Dir / "page.txt", content);
    int stoppedAt = -1;
    QObject::connect(fixture.Find<QProgressBar>("ExeProgressBar"), &QProgressBar::valueChanged, [&](int value) {
      if (stoppedAt >= 0 || value <= 0 || value >= 100000) return;
      stoppedAt = value;
      QTest::mouseClick(fixture.Find<QPushButton>("StopBitBtn"), Qt::LeftButton);
    });
    fixture.Preview();
    QVERIFY2(stoppedAt > 0, "the bar never moved inside the file");
    QCOMPARE(fixture.Find<QPlainTextEdit>("LoPgMemo")->toPlainText().split('\n').last(), QString("Run stopped."));
    QCOMPARE(fixture.Find<QLabel>("StateStaticText")->text(), QString(" Stopped."));
    QVERIFY(fixture.Messages.empty());
    QCOMPARE(test::ReadFile(fixture.Dir / "page.out"), std::string("earlier\n"));
    QVERIFY(fixture.Find<QPushButton>("PreviewBitBtn")->isEnabled());
  }
};

QTEST_MAIN(PreviewtabTest)
#include "Previewtab_test.moc"
