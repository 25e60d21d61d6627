// The Range tab: its enable rules, the exit checks of its number edits, what Apply stores
// and what loading shows.

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// Works the Range tab as a user would and compares three things: which controls are enabled, what
// they show, and the row in the ranges table. Enabled walks this list, so its order is the order
// of the expected lists in the tests. Store writes a row behind the form's back and StoredRange
// reads one, so loading and applying are each checked against the database and not against each
// other. Tests that change settings untick Full range first, because while it is on the other
// controls are off. Each test, and each row of a table of data, has a fresh fixture.
const char* const RangeControls[] = {"RaPgFullCheckBox",
                                     "RaPgLineCheckBox",
                                     "RaPgFromLineStaticText",
                                     "RaPgFromLineEdit",
                                     "RaPgToLineCheckBox",
                                     "RaPgToLineEdit",
                                     "RaPgFromTriggerCheckBox",
                                     "RaPgApplyFromLineCheckBox",
                                     "RaPgApplyFromLineEdit",
                                     "RaPgAddFromTriggerLineToRangeCheckBox",
                                     "RaPgUseBTriggerCheckBox",
                                     "RaPgBTriggerRadioGroup",
                                     "RaPgLineAfterTriggerCheckBox",
                                     "RaPgLineAfterTriggerEdit",
                                     "RaPgToTriggerCheckBox",
                                     "RaPgAddToTriggerLineToRangeCheckBox",
                                     "RaPgUseDTriggerCheckBox",
                                     "RaPgDTriggerRadioGroup",
                                     "RaPgMultipleBlockCheckBox",
                                     "RaPgApplyBitBtn"};

// The controls of the list that are enabled, in list order.
QStringList Enabled(TFormFixture& fixture) {
  // A radio group stands in the list as its group box, so one name answers for its three buttons.
  QStringList enabled;
  for (const char* name : RangeControls)
    if (fixture.Find<QWidget>(name)->isEnabled()) enabled << name;
  return enabled;
}

const QString LinesTo = "RNGfull = 0, RNGlines = 1, RNGuseTo = 1, RNGfromLine = 5, RNGtoLine = 8";
const QString Blocks =
    "RNGfull = 0, RNGuseTa = 1, RNGtaFrom = 4, RNGtaInRange = 1, RNGuseTb = 1, RNGtbMode = 1, RNGuseTc = 1, "
    "RNGtcInRange = 1, RNGuseTd = 1, RNGtdMode = 2, RNGmulti = 1";

// Sixteen columns in the order in which the expected strings are written, separated by '|'. The
// text ends at the equals sign, as StoredRange appends the profile's number.
const std::string RangeColumns =
    "SELECT RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGuseTa, RNGtaFrom, RNGtaInRange, RNGuseTb, "
    "RNGtbMode, RNGtrgLines, RNGuseTc, RNGtcInRange, RNGuseTd, RNGtdMode, RNGmulti FROM ranges WHERE RNGprofileID = ";

}  // namespace

// The slots are the tests; a slot ending in _data fills the table for the slot of the same name
// without the ending, which then runs once for each row.
class RangetabTest : public QObject {
  Q_OBJECT

 private:
  static QCheckBox* Box(TFormFixture& f, const char* name) { return f.Find<QCheckBox>(name); }
  static QLineEdit* Edit(TFormFixture& f, const char* name) { return f.Find<QLineEdit>(name); }
  // Puts the SET list into the statement as it stands. It is an UPDATE, so the profile needs its
  // ranges row already, and the form shows the change only once the profile is loaded.
  static void Store(TFormFixture& f, int profile, const QString& set) {
    ExecSql(f.DbPath, "UPDATE ranges SET " + set.toStdString() + " WHERE RNGprofileID = " + std::to_string(profile));
  }
  static std::string StoredRange(TFormFixture& f, int profile) {
    return QueryRow(f.DbPath, RangeColumns + std::to_string(profile));
  }

 private slots:
  void AtStartOnlyFullRangeIsEnabled() {
    TFormFixture f;
    QVERIFY(f.Ready);
    // No profile has been shown yet, so only the box that is ticked by default can be used; the
    // numbers below are the edits' starting values.
    QCOMPARE(Enabled(f), QStringList({"RaPgFullCheckBox"}));
    QVERIFY(Box(f, "RaPgFullCheckBox")->isChecked());
    QCOMPARE(Edit(f, "RaPgFromLineEdit")->text(), QString("1"));
    QCOMPARE(Edit(f, "RaPgLineAfterTriggerEdit")->text(), QString("1"));
    QVERIFY(f.Find<QRadioButton>("RaPgBTriggerAfterRadioButton")->isChecked());
    QCOMPARE(f.Find<QPushButton>("RaPgApplyBitBtn")->text(), QString("  Apply Range settings"));
    QCOMPARE(Box(f, "RaPgMultipleBlockCheckBox")->text(), QString("Multple block:   From Trigger - To Trigger"));
    QCOMPARE(UnnamedControls(f.Find<QWidget>("RaPg")), QStringList());
    // Column by column, top to bottom; a choice is one stop.
    QCOMPARE(TabStops(&f.Form, f.Find<QWidget>("RaPg")),
             QStringList({"RaPgFullCheckBox", "RaPgLineCheckBox", "RaPgFromLineEdit", "RaPgToLineCheckBox",
                          "RaPgToLineEdit", "RaPgFromTriggerCheckBox", "RaPgApplyFromLineCheckBox",
                          "RaPgApplyFromLineEdit", "RaPgAddFromTriggerLineToRangeCheckBox", "RaPgUseBTriggerCheckBox",
                          "RaPgBTriggerAfterRadioButton", "RaPgLineAfterTriggerCheckBox", "RaPgLineAfterTriggerEdit",
                          "RaPgToTriggerCheckBox", "RaPgAddToTriggerLineToRangeCheckBox", "RaPgUseDTriggerCheckBox",
                          "RaPgDTriggerAfterRadioButton", "RaPgMultipleBlockCheckBox", "RaPgApplyBitBtn"}));

    ShowTab(f, RangeTab);
    // Unticking Full range opens just the two ways to choose a range, Line and From Trigger, and
    // Apply; everything else waits for one of them.
    Click(Box(f, "RaPgFullCheckBox"));
    QCOMPARE(Enabled(f),
             QStringList({"RaPgFullCheckBox", "RaPgLineCheckBox", "RaPgFromTriggerCheckBox", "RaPgApplyBitBtn"}));
    QVERIFY(!Box(f, "RaPgLineCheckBox")->isChecked());
    QVERIFY(!Box(f, "RaPgFromTriggerCheckBox")->isChecked());
  }

  // Walks through the choices in one go, so each step starts from what the last one left. Both
  // halves end by unticking the main choice, which must bring back the same four enabled controls.
  void TheThreeChoicesAndTheirEndsExcludeEachOther() {
    TFormFixture f;
    ShowTab(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgLineCheckBox"));
    QVERIFY(!Box(f, "RaPgFullCheckBox")->isEnabled());
    QVERIFY(!Box(f, "RaPgFromTriggerCheckBox")->isEnabled());
    Click(Box(f, "RaPgToLineCheckBox"));
    QVERIFY(!Box(f, "RaPgToTriggerCheckBox")->isEnabled());
    // To line has to be unticked before To Trigger can be clicked, since either end turns the
    // other off.
    Click(Box(f, "RaPgToLineCheckBox"));
    Click(Box(f, "RaPgToTriggerCheckBox"));
    QVERIFY(!Box(f, "RaPgToLineCheckBox")->isEnabled());
    // Without From Trigger there are no blocks to repeat.
    QVERIFY(!Box(f, "RaPgMultipleBlockCheckBox")->isEnabled());
    Click(Box(f, "RaPgLineCheckBox"));
    QCOMPARE(Enabled(f),
             QStringList({"RaPgFullCheckBox", "RaPgLineCheckBox", "RaPgFromTriggerCheckBox", "RaPgApplyBitBtn"}));

    Click(Box(f, "RaPgFromTriggerCheckBox"));
    Click(Box(f, "RaPgToTriggerCheckBox"));
    QVERIFY(Box(f, "RaPgMultipleBlockCheckBox")->isEnabled());
    // A number of lines after the trigger and a To Trigger are two ways to end the range, so one
    // closes the other.
    QVERIFY(!Box(f, "RaPgLineAfterTriggerCheckBox")->isEnabled());
    Click(Box(f, "RaPgUseDTriggerCheckBox"));
    QVERIFY(f.Find<QGroupBox>("RaPgDTriggerRadioGroup")->isEnabled());
    // Unticking From Trigger must clear To Trigger and trigger D and not merely disable them, so
    // that they are not on when a range is chosen again.
    Click(Box(f, "RaPgFromTriggerCheckBox"));
    QVERIFY(!Box(f, "RaPgToTriggerCheckBox")->isChecked());
    QVERIFY(!Box(f, "RaPgUseDTriggerCheckBox")->isChecked());
    QVERIFY(!f.Find<QGroupBox>("RaPgDTriggerRadioGroup")->isEnabled());
    QCOMPARE(Enabled(f),
             QStringList({"RaPgFullCheckBox", "RaPgLineCheckBox", "RaPgFromTriggerCheckBox", "RaPgApplyBitBtn"}));
  }

  void CheckingToTakesTheFromLineWhenItsOwnIsSmaller() {
    TFormFixture f;
    ShowTab(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgLineCheckBox"));
    Edit(f, "RaPgFromLineEdit")->setText("5");
    Edit(f, "RaPgToLineEdit")->setText("3");
    Click(Box(f, "RaPgToLineCheckBox"));
    QCOMPARE(Edit(f, "RaPgToLineEdit")->text(), QString("5"));
    QVERIFY(Edit(f, "RaPgToLineEdit")->isEnabled());
  }

  // The rules behind the rows: line numbers are at least 1, lines after the trigger at least 0,
  // and an edit that breaks the order of From and To takes the other's value. With To at 4, a From
  // of 9 becomes 4; with From at 4, a To of 2 becomes 4.
  void LeavingAnEditCorrectsIt_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toLine");  // the To edit's text, with To checked; empty: To stays off
    QTest::addColumn<QString>("fromLine");
    QTest::addColumn<QString>("expected");
    QTest::newRow("From above To") << "RaPgFromLineEdit"
                                   << "9"
                                   << "4"
                                   << ""
                                   << "4";
    QTest::newRow("From emptied") << "RaPgFromLineEdit"
                                  << ""
                                  << ""
                                  << ""
                                  << "1";
    QTest::newRow("From zero") << "RaPgFromLineEdit"
                               << "00"
                               << ""
                               << ""
                               << "1";
    QTest::newRow("To below From") << "RaPgToLineEdit"
                                   << "2"
                                   << "4"
                                   << "4"
                                   << "4";
    // An emptied To falls back to the From line, here 1, and not to the 4 it held before.
    QTest::newRow("To emptied") << "RaPgToLineEdit"
                                << ""
                                << "4"
                                << "1"
                                << "1";
    QTest::newRow("Apply from line zero") << "RaPgApplyFromLineEdit"
                                          << "0"
                                          << ""
                                          << ""
                                          << "1";
    QTest::newRow("Lines after trigger emptied") << "RaPgLineAfterTriggerEdit"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "0";
    // Zero is a valid count of lines after the trigger, unlike a line number, so it must not be
    // raised to 1.
    QTest::newRow("Lines after trigger zero stays") << "RaPgLineAfterTriggerEdit"
                                                    << "0"
                                                    << ""
                                                    << ""
                                                    << "0";
  }
  void LeavingAnEditCorrectsIt() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, toLine);
    QFETCH(QString, fromLine);
    QFETCH(QString, expected);
    TFormFixture f;
    QVERIFY(Activate(f));
    ShowTab(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    // The edit under test must be enabled to take keys. These two belong to the From Trigger range
    // and each has its own box; the others belong to the Line range.
    if (edit.startsWith("RaPgApplyFromLine") || edit.startsWith("RaPgLineAfter")) {
      Click(Box(f, "RaPgFromTriggerCheckBox"));
      Click(Box(f, "RaPgApplyFromLineCheckBox"));
      Click(Box(f, "RaPgLineAfterTriggerCheckBox"));
    } else {
      Click(Box(f, "RaPgLineCheckBox"));
      // From goes in before To is ticked, and To's text after it, because ticking To changes a
      // number that is smaller than From. setText emits no editingFinished, so preparing the
      // values is not taken for leaving the edit.
      if (!fromLine.isEmpty()) Edit(f, "RaPgFromLineEdit")->setText(fromLine);
      if (!toLine.isEmpty()) {
        Click(Box(f, "RaPgToLineCheckBox"));
        Edit(f, "RaPgToLineEdit")->setText(toLine);
      }
    }
    QLineEdit* target = Edit(f, edit.toLatin1().constData());
    TypeAndLeave(target, typed);
    // Makes sure that the focus has really gone, since the correction comes on leaving.
    QVERIFY(!target->hasFocus());
    QCOMPARE(target->text(), expected);
    // The correction is silent; only a number that is too large raises a message.
    QVERIFY(f.Messages.empty());
  }

  void NumberEditsTakeDigitsOnlyAndTenOfThem() {
    TFormFixture f;
    QLineEdit* edit = Edit(f, "RaPgFromLineEdit");
    // The edit is off at the start and a disabled widget takes no keys. Enabling it directly
    // spares the clicks, as only its input rule matters here.
    edit->setEnabled(true);
    edit->clear();
    QTest::keyClicks(edit, "1a2-3 45678901234");
    // The letter, the hyphen and the space are dropped, which leaves 14 digits, 12345678901234, of
    // which the first ten stay.
    QCOMPARE(edit->text(), QString("1234567890"));
    QCOMPARE(edit->maxLength(), 10);
    // Pasted text obeys too.
    edit->clear();
    QGuiApplication::clipboard()->setText("12x");
    edit->paste();
    // Pasted text is refused as a whole: "12x" gives nothing, not 12.
    QCOMPARE(edit->text(), QString());
    QGuiApplication::clipboard()->setText("42");
    edit->paste();
    QCOMPARE(edit->text(), QString("42"));
    QCOMPARE(edit->toolTip(), QString("First line = 1"));
  }

  void ApplyStoresTriggerLinesAndNotToTrigger() {
    TFormFixture f;
    const int profile = ShowProfile(f, RangeTab);
    // Apply is off while the tab shows what is stored; the first change turns it on and storing
    // turns it off again.
    QVERIFY(!f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgFromTriggerCheckBox"));
    Click(Box(f, "RaPgToTriggerCheckBox"));
    // Ticked on purpose before To Trigger is taken back below: the stored row must then have 0 for
    // trigger C's line, although this box was ticked.
    Click(Box(f, "RaPgAddToTriggerLineToRangeCheckBox"));
    QVERIFY(!Box(f, "RaPgLineAfterTriggerCheckBox")->isEnabled());
    Click(Box(f, "RaPgToTriggerCheckBox"));
    Click(Box(f, "RaPgUseBTriggerCheckBox"));
    Click(f.Find<QRadioButton>("RaPgBTriggerOnlyRadioButton"));
    Click(Box(f, "RaPgLineAfterTriggerCheckBox"));
    QVERIFY(!Box(f, "RaPgToTriggerCheckBox")->isEnabled());
    Type(Edit(f, "RaPgLineAfterTriggerEdit"), "3");
    Click(f.Find<QPushButton>("RaPgApplyBitBtn"));
    // full lines useTo from to useTa taFrom taIn useTb tbMode trgLines useTc tcIn useTd tdMode multi
    QCOMPARE(StoredRange(f, profile), std::string("0|0|0|1|1|1|1|0|1|2|3|0|0|0|0|0"));
    QVERIFY(!f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
  }

  void ApplyWithLinesAndToTriggerStoresNoMultipleBlock() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgLineCheckBox"));
    // The From edit takes the focus, ready to be typed over.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit(f, "RaPgFromLineEdit")));
    // The old 1 is selected when the focus arrives, so the key replaces it; otherwise the stored
    // number would be 17 or 71 and not 7.
    QTest::keyClicks(QApplication::focusWidget(), "7");
    Click(Box(f, "RaPgToTriggerCheckBox"));
    QVERIFY(!Box(f, "RaPgMultipleBlockCheckBox")->isEnabled());
    Click(Box(f, "RaPgUseDTriggerCheckBox"));
    Click(f.Find<QRadioButton>("RaPgDTriggerIncludingRadioButton"));
    Click(f.Find<QPushButton>("RaPgApplyBitBtn"));
    // Lines from 7, with C used and D in mode 1 (including). To is stored as 1, below From, which
    // does no harm as its useTo is 0. The last value, multiple block, is 0 because trigger A is
    // not used.
    QCOMPARE(StoredRange(f, profile), std::string("0|1|0|7|1|0|1|0|0|0|0|1|0|1|1|0"));
  }

  void LoadingShowsTheStoredRange_data() {
    QTest::addColumn<QString>("stored");  // the UPDATE's SET list
    QTest::addColumn<QStringList>("checked");
    // From, To, Apply from line, Lines after trigger; the loader sets only those of the
    // chosen range, the others keep what the profile shown before left in them.
    QTest::addColumn<QString>("edits");
    // The chosen items of the B and D groups; "-" for a group not in use, which keeps its item.
    QTest::addColumn<QString>("items");
    // Blocks was shown before and left 4 in Apply from line and 0 in Lines after trigger. Loading
    // a line range sets just From and To, which gives 5|8|4|0.
    QTest::newRow("lines to") << LinesTo << QStringList({"RaPgLineCheckBox", "RaPgToLineCheckBox"}) << "5|8|4|0"
                              << "-|-";
    // To shows the stored 9 although the range ends at trigger C, so the number is loaded even
    // when its box is off.
    QTest::newRow("lines to trigger")
        << "RNGfull = 0, RNGlines = 1, RNGfromLine = 3, RNGtoLine = 9, RNGuseTc = 1, RNGuseTd = 1, RNGtdMode = 2"
        << QStringList({"RaPgLineCheckBox", "RaPgToTriggerCheckBox", "RaPgUseDTriggerCheckBox"}) << "3|9|4|0"
        << "-|2";
    QTest::newRow("blocks") << Blocks
                            << QStringList({"RaPgFromTriggerCheckBox", "RaPgApplyFromLineCheckBox",
                                            "RaPgAddFromTriggerLineToRangeCheckBox", "RaPgUseBTriggerCheckBox",
                                            "RaPgToTriggerCheckBox", "RaPgAddToTriggerLineToRangeCheckBox",
                                            "RaPgUseDTriggerCheckBox", "RaPgMultipleBlockCheckBox"})
                            << "5|8|4|0"
                            << "1|2";
    // An A-from of 1 is shown without its box.
    QTest::newRow("window from line 1") << "RNGfull = 0, RNGuseTa = 1, RNGtaFrom = 1, RNGtrgLines = 6"
                                        << QStringList({"RaPgFromTriggerCheckBox", "RaPgLineAfterTriggerCheckBox"})
                                        << "1|1|1|6"
                                        << "-|-";
    // Full range sets none of the four edits: 1 and 1 are the starting values, 4 and 0 are left
    // from Blocks.
    QTest::newRow("full") << "RNGfull = 1" << QStringList({"RaPgFullCheckBox"}) << "1|1|4|0"
                          << "-|-";
  }
  void LoadingShowsTheStoredRange() {
    QFETCH(QString, stored);
    QFETCH(QStringList, checked);
    QFETCH(QString, edits);
    QFETCH(QString, items);
    TFormFixture f;
    // Another profile's range shown first, so that loading has to undo it.
    const int before = AddCopyProfile(f.DbPath, "Before");
    // Picks the range that differs from the one under test; were both the same, loading could do
    // nothing and the test would still pass.
    Store(f, before, stored == Blocks ? LinesTo : Blocks);
    const int profile = AddCopyProfile(f.DbPath, "Pages");
    Store(f, profile, stored);
    // The first profile must really be shown on the tab before the switch, or there would be
    // nothing for loading to undo.
    f.MakeCurrent(before);
    ShowTab(f, RangeTab);
    f.MakeCurrent(profile);

    // A disabled box keeps its state but counts for nothing.
    QStringList shown;
    for (const char* name : RangeControls)
      if (auto* box = f.Find<QCheckBox>(name); box && box->isChecked() && box->isEnabled()) shown << name;
    QCOMPARE(shown, checked);
    QCOMPARE(QStringList({Edit(f, "RaPgFromLineEdit")->text(), Edit(f, "RaPgToLineEdit")->text(),
                          Edit(f, "RaPgApplyFromLineEdit")->text(), Edit(f, "RaPgLineAfterTriggerEdit")->text()})
                 .join('|'),
             edits);
    const QStringList chosen = items.split('|');
    // The item of trigger B's (D's) choice that is checked: 0 after, 1 including, 2 only.
    const auto checkedItem = [&f](char trigger) {
      // The order matches the numbers stored in RNGtbMode and RNGtdMode, so the index found can be
      // compared with the stored mode. For 'B' and item 1 the name is
      // RaPgBTriggerIncludingRadioButton.
      const char* kinds[] = {"After", "Including", "Only"};
      for (int item = 0; item < 3; ++item) {
        // Held in a variable so that the bytes outlive the chain of temporaries and constData
        // stays valid for the call below.
        const QByteArray name = QString("RaPg%1Trigger%2RadioButton").arg(trigger).arg(kinds[item]).toLatin1();
        if (f.Find<QRadioButton>(name.constData())->isChecked()) return QString::number(item);
      }
      return QString("none");
    };
    if (chosen[0] != "-") QCOMPARE(checkedItem('B'), chosen[0]);
    if (chosen[1] != "-") QCOMPARE(checkedItem('D'), chosen[1]);
    // Filling the controls by loading must not count as a change by the user.
    QVERIFY(!f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
  }

  // Changes that were not applied are dropped on leaving the tab: coming back loads the row again,
  // which is still the full range with zeros everywhere else.
  void SwitchingTabsWithoutApplyShowsTheStoredRange() {
    TFormFixture f;
    const int profile = ShowProfile(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgLineCheckBox"));
    Type(Edit(f, "RaPgFromLineEdit"), "12");
    ShowTab(f, TriggersTab);
    ShowTab(f, RangeTab);
    QVERIFY(Box(f, "RaPgFullCheckBox")->isChecked());
    QVERIFY(!Box(f, "RaPgLineCheckBox")->isChecked());
    QVERIFY(!Box(f, "RaPgLineCheckBox")->isEnabled());
    QVERIFY(!f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
    QCOMPARE(StoredRange(f, profile), std::string("1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"));
  }

  void FirstApplyOfANewProfileCreatesItsRows() {
    TFormFixture f;
    const int profile = ShowNewProfile(f, RangeTab);
    // Nothing stored yet: both tabs offer to store what they show.
    QVERIFY(f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
    QVERIFY(f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());
    Click(f.Find<QPushButton>("RaPgApplyBitBtn"));
    QCOMPARE(StoredRange(f, profile), std::string("1|0|0|1|1|0|1|0|0|0|0|0|0|0|0|0"));
    // Apply on the Range tab also creates the profile's four trigger rows, although the Triggers
    // tab was never applied.
    QCOMPARE(QueryRow(f.DbPath, "SELECT COUNT(*) FROM triggers WHERE TRGprofileID = " + std::to_string(profile)),
             std::string("4"));
  }

  void ANumberTooLargeIsRefusedAndKept() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, RangeTab);
    Click(Box(f, "RaPgFullCheckBox"));
    Click(Box(f, "RaPgLineCheckBox"));
    // 2147483648 is one more than a signed 32-bit integer holds, yet has ten digits, so the edit
    // lets it be typed and the check has to come on leaving.
    TypeAndLeave(Edit(f, "RaPgFromLineEdit"), "2147483648");
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(f.Messages[0].Icon, QMessageBox::Critical);
    QCOMPARE(f.Messages[0].Text, QString("'2147483648' is not a valid integer value."));
    Click(f.Find<QPushButton>("RaPgApplyBitBtn"));
    // Apply checks again and raises a second message. It neither corrects the text nor writes, so
    // the user can mend the number and the row keeps its old values.
    QCOMPARE(f.Messages.size(), size_t(2));
    QCOMPARE(Edit(f, "RaPgFromLineEdit")->text(), QString("2147483648"));
    QCOMPARE(StoredRange(f, profile), std::string("1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"));

    // The largest number that fits is taken.
    TypeAndLeave(Edit(f, "RaPgFromLineEdit"), "2147483647");
    Click(f.Find<QPushButton>("RaPgApplyBitBtn"));
    // Still 2 from before: the largest number, 2147483647, raised no message on leaving or on
    // Apply.
    QCOMPARE(f.Messages.size(), size_t(2));
    QCOMPARE(StoredRange(f, profile), std::string("0|1|0|2147483647|1|0|1|0|0|0|0|0|0|0|0|0"));
  }

  void TheKeyboardAloneSetsAndAppliesTheRange() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, RangeTab);
    QCheckBox* full = Box(f, "RaPgFullCheckBox");
    full->setFocus(Qt::TabFocusReason);
    QTest::keyClick(full, Qt::Key_Space);
    QVERIFY(!full->isChecked());
    QTest::keyClick(full, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Box(f, "RaPgLineCheckBox")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One Tab leads from Line to From Trigger, because the From and To controls between them are
    // disabled while Line is off.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Box(f, "RaPgFromTriggerCheckBox")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Box(f, "RaPgUseBTriggerCheckBox")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab enters the group at its checked button; inside it the arrow keys move the choice, so
    // Down goes from After to Including.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Find<QRadioButton>("RaPgBTriggerAfterRadioButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(f.Find<QRadioButton>("RaPgBTriggerIncludingRadioButton")->isChecked());
    auto* apply = f.Find<QPushButton>("RaPgApplyBitBtn");
    apply->setFocus(Qt::TabFocusReason);
    QTest::keyClick(apply, Qt::Key_Return);
    QCOMPARE(StoredRange(f, profile), std::string("0|0|0|1|1|1|1|0|1|1|0|0|0|0|0|0"));
  }
};

QTEST_MAIN(RangetabTest)
#include "Rangetab_test.moc"
