// The Preview button and tab: the current profile is previewed off the window's thread,
// nothing is written, and the diff shows in the Preview tab, coloured, searchable from the
// keyboard.

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <string>

#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"

using namespace qln;

namespace {

// A profile "Pages" that puts "A" for the first "a" of each line of page.txt into
// page.out, which is there already.
struct TPreviewFixture : test::TFormFixture {
  TPreviewFixture() {
    const int profile = test::AddCopyProfile(DbPath, "Pages");
    test::WriteFile(Dir / "page.txt", "one a\ntwo\nthree a\n");
    test::WriteFile(Dir / "page.out", "earlier\n");
    test::AddSourceTarget(DbPath, profile, {.Source = Dir / "page.txt", .Target = Dir / "page.out"});
    test::ExecSql(DbPath, "UPDATE actions SET ACTindex = 19, ACTpattern = 'a', ACTreplace = 'A'");
    Form.OpenBatch(test::AddBatch(DbPath, "Batch", {profile}), true);
  }
  void Preview() {
    QTest::mouseClick(Find<QPushButton>("PreviewBitBtn"), Qt::LeftButton);
    QVERIFY(Form.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!Form.Running(), 60000);
  }
  // The colour the highlighter gave line `line` of the Preview tab.
  QColor LineColour(int line) {
    const QTextBlock block = Form.PrPgMemo->document()->findBlockByNumber(line);
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    return formats.isEmpty() ? QColor() : formats.front().format.foreground().color();
  }
};

}  // namespace

class MainunitPreviewtabTest : public QObject {
  Q_OBJECT

 private slots:
  void ThePreviewShowsTheDiffAndWritesNothing() {
    TPreviewFixture fixture;
    const std::vector<std::string> before = test::Listing(fixture.Dir.Path());
    fixture.Preview();
    QCOMPARE(fixture.Form.MainPageControl->currentIndex(), 8);
    const QString target = QString::fromStdString(fixture.Dir / "page.out");
    QCOMPARE(fixture.Form.PrPgMemo->toPlainText(),
             "# " + target +
                 ": 2 removed, 2 added\n# Preview: 1 file would change, 2 lines modified.\n"
                 "# replaces the existing target\n--- " +
                 QString::fromStdString(fixture.Dir / "page.txt") + "\n+++ " + target +
                 "\n@@ -1,3 +1,3 @@\n-one a\n+one A\n two\n-three a\n+three A\n");
    QVERIFY(fixture.Form.PrPgMemo->isReadOnly());
    QVERIFY(fixture.Form.PrPgCutStaticText->isHidden());
    // Removed lines red, added green, the headers otherwise.
    QCOMPARE(fixture.LineColour(6), QColor(180, 0, 0));
    QCOMPARE(fixture.LineColour(7), QColor(0, 120, 0));
    QCOMPARE(fixture.LineColour(5), QColor(0, 70, 160));
    QVERIFY(fixture.LineColour(3) != QColor(180, 0, 0));
    // Nothing written, nothing failed, everything usable again.
    QCOMPARE(test::ReadFile(fixture.Dir / "page.out"), std::string("earlier\n"));
    QCOMPARE(test::Listing(fixture.Dir.Path()), before);
    QVERIFY(fixture.Messages.empty());
    QVERIFY(fixture.Form.PreviewBitBtn->isEnabled() && fixture.Form.ProfileExeBitBtn->isEnabled());
    QVERIFY(fixture.Form.MainPageControl->isEnabled());
  }

  // From the keyboard: the arrows move through the diff, Ctrl+F opens the search field and
  // Enter goes to the next place its text stands, round to the top.
  void TheKeysScrollAndFindInThePreview() {
    TPreviewFixture fixture;
    fixture.Preview();
    QVERIFY(test::Activate(fixture));
    QPlainTextEdit* memo = fixture.Form.PrPgMemo;
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Down);
    QCOMPARE(memo->textCursor().blockNumber(), 2);
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = fixture.Form.PrPgFindEdit;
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
    QObject::connect(fixture.Form.ExeProgressBar, &QProgressBar::valueChanged, [&](int value) {
      if (stoppedAt >= 0 || value <= 0 || value >= 100000) return;
      stoppedAt = value;
      QTest::mouseClick(fixture.Form.StopBitBtn, Qt::LeftButton);
    });
    fixture.Preview();
    QVERIFY2(stoppedAt > 0, "the bar never moved inside the file");
    QCOMPARE(fixture.Form.LoPgMemo->toPlainText().split('\n').last(), QString("Run stopped."));
    QCOMPARE(fixture.Form.StateStaticText->text(), QString(" Run stopped."));
    QVERIFY(fixture.Messages.empty());
    QCOMPARE(test::ReadFile(fixture.Dir / "page.out"), std::string("earlier\n"));
    QVERIFY(fixture.Form.PreviewBitBtn->isEnabled());
  }
};

QTEST_MAIN(MainunitPreviewtabTest)
#include "Mainunit_previewtab_test.moc"
