// The Log tab's list of the files of the last run: a row for each file as it is done, read
// as a screen reader reads it; choosing one scrolls the log to its lines, Enter opens its
// file through the dialog seam, its menu copies its paths, and its columns sort.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/Testsupport.h"
#include "ui/Dialogseam.h"
#include "ui/Formfixture.h"

using namespace qln;

namespace {

// A profile that puts "A" for the first "a" of each line, over a.txt (ten lines changed),
// d.txt (two), b.txt (as it was) and c.txt (missing: the run fails there), each into
// <name>.out; its batch open, and run.
struct TLogFixture : test::TFormFixture {
  TLogFixture() {
    const int profile = test::AddCopyProfile(DbPath, "Letters");
    test::ExecSql(DbPath, "UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
    std::string tenLines;
    for (int line = 0; line < 10; ++line) tenLines += "a\n";
    test::WriteFile(Dir / "a.txt", tenLines);
    test::WriteFile(Dir / "d.txt", "a\nb\na\n");
    test::WriteFile(Dir / "b.txt", "b\n");
    for (const char* name : Files)
      test::AddSourceTarget(DbPath, profile, {.Source = Dir / name, .Target = Dir / name + ".out"});
    OpenBatch(test::AddBatch(DbPath, "Batch", {profile}));
    TDialogSeam::ReplaceOpen([this](const QString& path) {
      Opened << path;
      return true;
    });
    QTest::mouseClick(Find<QPushButton>("ProfileExeBitBtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Form.Running(), 60000);
    // Every file shows once the run has ended, those done in the same moment too.
    QCOMPARE(List()->topLevelItemCount(), 4);
  }
  ~TLogFixture() { TDialogSeam::ReplaceOpen(nullptr); }
  TLogFixture(const TLogFixture&) = delete;
  TLogFixture& operator=(const TLogFixture&) = delete;

  QTreeWidget* List() const { return Find<QTreeWidget>("LoPgFileListView"); }
  QString Path(const char* name) const { return QString::fromStdString(Dir / name); }
  // Row `row` as a screen reader reads it, cell by cell over the accessibility interface.
  QStringList ReadRow(int row) const {
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(List())->tableInterface();
    QStringList cells;
    for (int column = 0; table && column < table->columnCount(); ++column)
      cells << table->cellAt(row, column)->text(QAccessible::Name);
    return cells;
  }
  // The row the keyboard goes to, as the user goes there: the list first, then Down.
  void GoToRow(int row) {
    List()->setFocus();
    List()->setCurrentItem(List()->topLevelItem(0));
    for (int i = 0; i < row; ++i) QTest::keyClick(List(), Qt::Key_Down);
  }

  static constexpr const char* Files[] = {"a.txt", "d.txt", "b.txt", "c.txt"};
  QStringList Opened;
};

}  // namespace

class LogtabTest : public QObject {
  Q_OBJECT

 private slots:
  void TheFilesOfTheRunAreListedAndReadRowByRow() {
    TLogFixture fixture;
    QCOMPARE(fixture.List()->accessibleName(), QString("Files of the run"));
    QStringList heads;
    for (int column = 0; column < fixture.List()->columnCount(); ++column)
      heads << fixture.List()->headerItem()->text(column);
    QCOMPARE(heads, QStringList({"File", "Target", "Lines modified", "Status"}));
    const QStringList rows[] = {
        {fixture.Path("a.txt"), fixture.Path("a.txt.out"), "10", "changed"},
        {fixture.Path("d.txt"), fixture.Path("d.txt.out"), "2", "changed"},
        {fixture.Path("b.txt"), fixture.Path("b.txt.out"), "0", "unchanged"},
        {fixture.Path("c.txt"), fixture.Path("c.txt.out"), "", "failed: Error: Source file no exists."},
    };
    for (int row = 0; row < 4; ++row) QCOMPARE(fixture.ReadRow(row), rows[row]);
  }

  // Choosing a row puts the file's first log line at the top of the log, the cursor there.
  void ChoosingARowScrollsTheLogToTheFile() {
    TLogFixture fixture;
    auto* log = fixture.Find<QPlainTextEdit>("LoPgMemo");
    for (int row : {2, 3, 0, 1}) {
      fixture.GoToRow(row);
      const int line = log->textCursor().blockNumber();
      QCOMPARE(log->document()->findBlockByNumber(line).text(), "SOURCE: " + fixture.Path(TLogFixture::Files[row]));
      QCOMPARE(log->verticalScrollBar()->value(), std::min(line, log->verticalScrollBar()->maximum()));
    }
  }

  // Enter opens the row's file in the desktop's application: its target where the run made
  // one, else its source. A double click does the same.
  void EnterOpensTheFileThroughTheSeam() {
    TLogFixture fixture;
    for (int row : {0, 3}) {
      fixture.GoToRow(row);
      QTest::keyClick(fixture.List(), Qt::Key_Return);
    }
    QCOMPARE(fixture.Opened, QStringList({fixture.Path("a.txt.out"), fixture.Path("c.txt")}));
    const QPoint third = fixture.List()->visualItemRect(fixture.List()->topLevelItem(2)).center();
    QTest::mouseClick(fixture.List()->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(fixture.List()->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(fixture.Opened.last(), fixture.Path("b.txt.out"));
  }

  // The menu key opens the row's menu, which copies its path or its target's path.
  void TheMenuCopiesThePaths() {
    TLogFixture fixture;
    fixture.GoToRow(2);
    const QPoint at = fixture.List()->visualItemRect(fixture.List()->currentItem()).center();
    for (const char* item : {"CopyPathMenuItem", "CopyTargetPathMenuItem"}) {
      QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, fixture.List()->viewport()->mapToGlobal(at));
      QApplication::sendEvent(fixture.List(), &menuKey);
      auto* action = fixture.List()->findChild<QAction*>(item);
      QVERIFY2(action, item);
      action->trigger();
      fixture.List()->findChild<QMenu*>()->close();
      QCOMPARE(QApplication::clipboard()->text(),
               fixture.Path(std::string(item) == "CopyPathMenuItem" ? "b.txt" : "b.txt.out"));
    }
  }

  // A click on a column's head sorts by it (the lines modified as numbers), again the other
  // way round; the rows keep their files.
  void TheColumnsSort() {
    TLogFixture fixture;
    QHeaderView* header = fixture.List()->header();
    const auto clickHead = [&](int column) {
      // Two clicks apart, not one double click.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
      // As shown: offscreen, no screen reader is told of the new order (Qt tells one that is there).
      QStringList shown;
      for (int row = 0; row < 4; ++row) shown << fixture.List()->topLevelItem(row)->text(0).section('/', -1);
      return shown;
    };
    const auto reversed = [](QStringList list) {
      std::reverse(list.begin(), list.end());
      return list;
    };
    // By the lines modified as numbers (10 after 2), then the other way round.
    const QStringList byLines{"c.txt", "b.txt", "d.txt", "a.txt"};
    const QStringList first = clickHead(2);
    QVERIFY2(first == byLines || first == reversed(byLines), qPrintable(first.join(' ')));
    QCOMPARE(clickHead(2), reversed(first));
    // By status: the changed ones together, the failed one between them and the unchanged.
    const QStringList byStatus = clickHead(3);
    QVERIFY2(
        byStatus.mid(2) == QStringList({"c.txt", "b.txt"}) || byStatus.mid(0, 2) == QStringList({"b.txt", "c.txt"}),
        qPrintable(byStatus.join(' ')));
    // Choosing a row still goes to its own file.
    const int row = fixture.List()->topLevelItem(0)->text(0) == fixture.Path("a.txt") ? 0 : 3;
    fixture.GoToRow(row);
    QTest::keyClick(fixture.List(), Qt::Key_Return);
    QCOMPARE(fixture.Opened, QStringList({fixture.Path("a.txt.out")}));
  }
};

QTEST_MAIN(LogtabTest)
#include "Logtab_test.moc"
