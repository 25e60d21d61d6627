// The window's start: the settings database is opened, checked and given its tables when the
// window is first shown, and the program ends with the check's message when it is not usable.

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"

using namespace qln;

class MainunitTest : public QObject {
  Q_OBJECT

 private:
  std::vector<QString> Messages_;

  void RecordMessages() {
    Messages_.clear();
    TDialogSeam::Replace([this](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons,
                                QMessageBox::StandardButton) {
      Messages_.push_back(text);
      return QMessageBox::Ok;
    });
  }

  static int TableCount(const std::string& path) {
    TMainDataModule store(path);
    store.SQLQuery.SetSQL("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    store.SQLQuery.Open();
    return static_cast<int>(store.SQLQuery.FieldAsInteger(0));
  }

 private slots:
  void init() { RecordMessages(); }
  void cleanup() { TDialogSeam::Replace(nullptr); }

  void FrameHasItsCaptionAndFixedSize() {
    test::TTempDir dir;
    TMainDataModule store(dir / "qln.dat");
    TMainForm form(store);
    QCOMPARE(form.windowTitle(), QString("QLN - Quillon"));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.findChild<QLabel*>("StateStaticText"));
  }

  void EightTabsInIndexOrderWithBatchActive() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
    QVERIFY(tabs);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    QCOMPARE(captions, QStringList({"Batch", "Source", "Range", "Triggers", "Selection", "Action", "Target", "Log"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->text(), QString("<Batch> : <Profile>"));
  }

  void OpenBatchShowsItsProfilesAndMakesTheFirstCurrent() {
    test::TFormFixture fixture;
    const int first = test::AddCopyProfile(fixture.DbPath, "First");
    const int second = test::AddCopyProfile(fixture.DbPath, "Second");
    const int batch = test::AddBatch(fixture.DbPath, "Nightly", {second, first});
    fixture.Form.OpenBatch(batch, true);
    QCOMPARE(fixture.Form.CurrentBatchID, batch);
    QCOMPARE(fixture.Form.CurrentProfileID, second);
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->text(), QString("Nightly : Second"));
    QCOMPARE(fixture.Find<QListWidget>("BaPgProfileListBox")->count(), 2);
    QCOMPARE(fixture.Find<QLineEdit>("BaPgProfileNameEdit")->text(), QString("Second"));
    QVERIFY(!fixture.Find<QPushButton>("BaPgBatchRenameBitBtn")->isEnabled());
    QVERIFY(fixture.Find<QPushButton>("BaPgProfileAddBitBtn")->isEnabled());
  }

  void FirstShowCreatesTheTablesOfADeliveredDatabase() {
    test::TTempDir dir;
    std::string path = dir / "qln.dat";
    test::MakeDeliveredDatabase(path);
    TMainDataModule store(path);
    TMainForm form(store);
    form.show();
    QTRY_VERIFY(store.SQLiteConnect.Connected());
    QTRY_COMPARE(TableCount(path), 9);
    QVERIFY(Messages_.empty());
    QCOMPARE(form.findChild<QLabel*>("StateStaticText")->text(), QString(" Ready"));
    QVERIFY(form.isVisible());
  }

  void AFileThatIsNotOursEndsTheProgramWithTheCheckMessage() {
    test::TTempDir dir;
    std::string path = dir / "qln.dat";
    TMainDataModule store(path);
    TMainForm form(store);
    form.show();
    QTRY_COMPARE(Messages_.size(), size_t(1));
    QCOMPARE(Messages_[0], QString("Incorrect database identification."));
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(TableCount(path), 0);
  }
};

QTEST_MAIN(MainunitTest)
#include "Mainunit_test.moc"
