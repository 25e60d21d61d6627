// A whole profile set up and run in the window as a user does it, from an empty settings
// database: nothing is written to the database but by the window's own controls.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Openfiledialog.h"

using namespace qln;

namespace {

enum { BatchTab = 0, SourceTab = 1, RangeTab = 2, TriggersTab = 3, SelectionTab = 4, ActionTab = 5, LogTab = 7 };

}  // namespace

class EndtoendTest : public QObject {
  Q_OBJECT

 private:
  test::TFormFixture* F_ = nullptr;

  template <class TControl = QAbstractButton>
  TControl* Control(const char* name) {
    auto* control = F_->Find<TControl>(name);
    if (!control) qFatal("no control %s", name);
    return control;
  }
  void Show(int tab) { Control<QTabWidget>("MainPageControl")->setCurrentIndex(tab); }
  void Type(const char* edit, const QString& text) { QTest::keyClicks(Control<QLineEdit>(edit), text); }
  // A click on a button or box that must be there for the user to click.
  void Click(const char* name) {
    QAbstractButton* button = Control(name);
    QVERIFY2(button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }

 private slots:
  void ProfileSetUpInTheWindowRewritesItsTarget() {
    test::TFormFixture fixture;
    F_ = &fixture;
    QVERIFY(fixture.Ready);
    const std::string source = fixture.Dir / "site/page.html";
    const std::string target = fixture.Dir / "site/output/page.html";
    // The target's directory is there already.
    std::filesystem::create_directories(fixture.Dir / "site/output");
    test::WriteFile(source,
                    "<p>foo header</p>\r\n<body>\r\nfoo one\r\nbar\r\nfoo two foo\r\n</body>\r\nfoo footer\r\n");

    // Batch tab: a batch, a profile, and the profile put into the batch through the picker.
    Show(BatchTab);
    Type("BaPgBatchNameEdit", "Site");
    Click("BaPgBatchNewBitBtn");
    Type("BaPgProfileNameEdit", "Body");
    Click("BaPgProfileNewBitBtn");
    fixture.Dialogs.push_back([](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>("SelectListBox");
      const auto items = list->findItems("Body", Qt::MatchExactly);
      if (items.isEmpty()) return int(QDialog::Rejected);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
      return int(QDialog::Accepted);
    });
    Click("BaPgProfileAddBitBtn");
    QCOMPARE(Control<QLabel>("BatchProfileStaticText")->text(), QString("Site : Body"));
    QCOMPARE(Control<QListWidget>("BaPgProfileListBox")->count(), 1);

    // Source tab: the file, in UTF-8; its target goes to "output/" beside it.
    Show(SourceTab);
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      auto* files = qobject_cast<TOpenFileDialog*>(&dialog);
      if (!files) return int(QDialog::Rejected);
      files->selectFile(QString::fromStdString(source));
      files->CodingComboBox->setCurrentIndex(1);
      return int(QDialog::Accepted);
    });
    Click("SoPgAddFileBitBtn");
    QCOMPARE(Control<QListWidget>("SoPgListBox")->count(), 1);

    // Triggers: the block opens at the line holding "<body>" and closes at "</body>".
    Show(TriggersTab);
    Type("TrPgATriggerPatternEdit", "<body>");
    Click("TrPgATriggerPatternCheckBox");
    Type("TrPgCTriggerPatternEdit", "</body>");
    Click("TrPgCTriggerPatternCheckBox");
    Click("TrPgApplyBitBtn");

    // Range: from trigger to trigger instead of the full file.
    Show(RangeTab);
    Click("RaPgFullCheckBox");
    Click("RaPgFromTriggerCheckBox");
    Click("RaPgToTriggerCheckBox");
    Click("RaPgApplyBitBtn");

    // Selection: the lines that contain "foo"; action: its first occurrence replaced.
    Show(SelectionTab);
    Click("SePgAllLineCheckBox");
    Click("SePgLineContainCheckBox");
    Type("SePgLineContainEdit", "foo");
    Click("SePgApplyBitBtn");
    Show(ActionTab);
    Type("AcPgPatternEdit", "foo");
    Type("AcPgReplaceEdit", "FOO");
    Click("AcPgRepPatternRadioButton");
    Click("AcPgApplyBitBtn");
    QVERIFY(fixture.Messages.empty());

    // Every tab shows what was stored after a trip to another tab.
    Show(BatchTab);
    Show(RangeTab);
    QVERIFY(!Control("RaPgFullCheckBox")->isChecked());
    QVERIFY(Control("RaPgToTriggerCheckBox")->isChecked());

    Click("BatchExeBitBtn");
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 60000);
    QVERIFY2(fixture.Messages.empty(), qPrintable(Control<QPlainTextEdit>("LoPgMemo")->toPlainText()));
    QCOMPARE(Control<QTabWidget>("MainPageControl")->currentIndex(), int(LogTab));
    QCOMPARE(Control<QProgressBar>("ExeProgressBar")->value(), 100000);
    QCOMPARE(test::ReadFile(target),
             std::string("<p>foo header</p>\r\n<body>\r\nFOO one\r\nbar\r\nFOO two foo\r\n</body>\r\nfoo footer\r\n"));
    QCOMPARE(Control<QPlainTextEdit>("LoPgMemo")->toPlainText().toStdString(),
             "Open Batch\nOpen profile: Body\nSOURCE: " + source + "\nTARGET: " + target +
                 "\nLines in file: 7,  Lines in range: 3,  Selected: 2,  Modified: 2\nClose profile: Body");
    F_ = nullptr;
  }
};

QTEST_MAIN(EndtoendTest)
#include "Mainunit_endtoend_test.moc"
