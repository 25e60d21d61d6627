// The Triggers tab: each panel's enable rules, what Apply stores for the four triggers and
// what loading shows.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// Trigger `letter`'s control: "TrPg" + letter + rest.
std::string Name(char letter, const char* rest) { return std::string("TrPg") + letter + rest; }

// The statement stops right after "TRGID = " so that StoredTrigger can append the ranges column
// that picks one of the four triggers. The column order here is the field order of every expected
// string below. As the tests show, the pattern mode is 0 for same, 1 for start, 2 for contain and
// 3 for end; the length mode is 0 for same, 1 for shorter and 2 for longer.
const std::string TriggerColumns =
    "SELECT TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, TRGlengthMode FROM triggers "
    "JOIN ranges ON TRGID = ";

}  // namespace

// Drives the tab through simulated clicks and typing, then checks enable states and the stored
// rows. Each slot builds its own TFormFixture, so no test depends on what another left behind. The
// two helpers stay outside the slots section because Qt Test runs private slots as tests.
class TriggerstabTest : public QObject {
  Q_OBJECT

 private:
  // The QWidget default is enough for isEnabled and toolTip; name the concrete class where text()
  // or isChecked() is needed.
  template <class TControl = QWidget>
  static TControl* Control(TFormFixture& f, char letter, const char* rest) {
    // The temporary string from Name lives until the end of this full expression, so the pointer
    // is valid while Find runs.
    return f.Find<TControl>(Name(letter, rest).c_str());
  }
  // The trigger's stored row, for the range column that names it.
  static std::string StoredTrigger(TFormFixture& f, int profile, const char* column) {
    // For "RNGtbID" and profile 4 the statement ends "ON TRGID = RNGtbID WHERE RNGprofileID = 4".
    // The column goes in as SQL text, so it must be a column name of ranges. Fields come back
    // joined by "|".
    return QueryRow(f.DbPath, TriggerColumns + column + " WHERE RNGprofileID = " + std::to_string(profile));
  }

 private slots:
  void AtStartEachPanelOffersItsPatternAndLength() {
    TFormFixture f;
    QVERIFY(f.Ready);
    for (char letter : {'A', 'B', 'C', 'D'}) {
      QCOMPARE(Control<QLabel>(f, letter, "TriggerStaticText")->text(), QString("%1 trigger").arg(letter));
      QVERIFY(Control(f, letter, "TriggerPatternEdit")->isEnabled());
      QCOMPARE(Control(f, letter, "TriggerPatternEdit")->toolTip(), QString("Pattern"));
      // With an empty pattern there is nothing to match a line against, so this box starts
      // disabled, while the length box below is available at once.
      QVERIFY(!Control(f, letter, "TriggerPatternCheckBox")->isEnabled());
      QVERIFY(!Control(f, letter, "TPatternGroupBox")->isEnabled());
      QVERIFY(Control<QRadioButton>(f, letter, "TPContainRadioButton")->isChecked());
      QVERIFY(!Control(f, letter, "TPPatternStaticText")->isEnabled());
      QVERIFY(Control(f, letter, "TriggerLengthCheckBox")->isEnabled());
      QVERIFY(!Control(f, letter, "TLengthGroupBox")->isEnabled());
      QVERIFY(Control<QRadioButton>(f, letter, "TLLongerRadioButton")->isChecked());
      QVERIFY(!Control(f, letter, "TLAsStaticText")->isEnabled());
      QVERIFY(!Control(f, letter, "TLengthEdit")->isEnabled());
      QCOMPARE(Control<QLineEdit>(f, letter, "TLengthEdit")->text(), QString("0"));
    }
    QCOMPARE(f.Find<QPushButton>("TrPgApplyBitBtn")->text(), QString(" Apply Triggers settings"));
    QVERIFY(!f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());
    QCOMPARE(UnnamedControls(f.Find<QWidget>("TrPg")), QStringList());
    // Panel by panel, each as it reads; a choice is one stop.
    QStringList stops;
    for (char letter : {'A', 'B', 'C', 'D'})
      for (const char* rest : {"TriggerPatternEdit", "PatternIgnoreCaseButton", "PatternWholeWordButton",
                               "PatternRegexButton", "TriggerPatternCheckBox", "TPContainRadioButton",
                               "TriggerLengthCheckBox", "TLLongerRadioButton", "TLengthEdit"})
        stops << QString::fromStdString(Name(letter, rest));
    // Nine stops for each of four panels plus the Apply button make 37. A radio group is listed by
    // its checked button, here contain and longer. Disabled controls count too: the pattern check
    // boxes are disabled at this point and still expected.
    QCOMPARE(TabStops(&f.Form, f.Find<QWidget>("TrPg")), stops << "TrPgApplyBitBtn");
  }

  // Walks the enable chain on one panel: text enables "Line is", "Line is" enables the mode
  // choice, and "same" together with "Line is" shuts out the length.
  void ThePatternOffersLineIsAndSameTakesTheLength() {
    TFormFixture f;
    ShowTab(f, TriggersTab);
    auto* lineIs = Control<QCheckBox>(f, 'B', "TriggerPatternCheckBox");
    auto* length = Control<QCheckBox>(f, 'B', "TriggerLengthCheckBox");
    QTest::keyClicks(Control(f, 'B', "TriggerPatternEdit"), "ab");
    QVERIFY(lineIs->isEnabled());
    QVERIFY(f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());
    Click(lineIs);
    QVERIFY(Control(f, 'B', "TPatternGroupBox")->isEnabled());
    QVERIFY(Control(f, 'B', "TPPatternStaticText")->isEnabled());
    Click(length);
    QVERIFY(Control(f, 'B', "TLengthEdit")->isEnabled());
    // Choosing "same" both unchecks and disables the length box; a check left behind would still
    // be stored by Apply.
    Click(Control<QRadioButton>(f, 'B', "TPSameRadioButton"));
    QVERIFY(Control<QRadioButton>(f, 'B', "TPSameRadioButton")->isChecked());
    QVERIFY(!length->isChecked());
    QVERIFY(!length->isEnabled());
    QVERIFY(!Control(f, 'B', "TLengthEdit")->isEnabled());
    Click(Control<QRadioButton>(f, 'B', "TPEndRadioButton"));
    QVERIFY(Control<QRadioButton>(f, 'B', "TPEndRadioButton")->isChecked());
    QVERIFY(length->isEnabled());
    Click(Control<QRadioButton>(f, 'B', "TPSameRadioButton"));
    // "same" stays chosen while "Line is" goes off and on, which shows that the length depends on
    // both and not on the radio button alone.
    Click(lineIs);  // off: the length is free again
    QVERIFY(length->isEnabled());
    Click(lineIs);  // on with "same": taken again
    QVERIFY(!length->isEnabled());

    // Emptying the pattern takes "Line is" away.
    Type(Control<QLineEdit>(f, 'B', "TriggerPatternEdit"), "");
    // "same" is still chosen here, so the length can be free again only because "Line is" was
    // unchecked along with being disabled.
    QVERIFY(!lineIs->isChecked());
    QVERIFY(!lineIs->isEnabled());
    QVERIFY(length->isEnabled());
    // Only trigger B changed.
    QVERIFY(!Control(f, 'A', "TriggerPatternCheckBox")->isEnabled());
  }

  void ApplyStoresTheFourTriggers() {
    TFormFixture f;
    // Leaving an edit is a focus change, and Qt gives keyboard focus to widgets of the active
    // window, so the window is activated before TypeAndLeave is used.
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, TriggersTab);
    // A: same 'a b ' with the length box checked before "same" took it.
    Type(Control<QLineEdit>(f, 'A', "TriggerPatternEdit"), "it's ");
    Click(Control<QCheckBox>(f, 'A', "TriggerLengthCheckBox"));
    Click(Control<QCheckBox>(f, 'A', "TriggerPatternCheckBox"));
    // Must come after the length click: the fourth field stored for A is then 0 because "same"
    // cleared a checked box, not because it was never checked.
    Click(Control<QRadioButton>(f, 'A', "TPSameRadioButton"));
    // B: only a length, "<" 12.
    Click(Control<QCheckBox>(f, 'B', "TriggerLengthCheckBox"));
    Click(Control<QRadioButton>(f, 'B', "TLShorterRadioButton"));
    TypeAndLeave(Control<QLineEdit>(f, 'B', "TLengthEdit"), "12");
    // C: starts with "</", and an emptied length edit comes back as 0.
    Type(Control<QLineEdit>(f, 'C', "TriggerPatternEdit"), "</");
    Click(Control<QCheckBox>(f, 'C', "TriggerPatternCheckBox"));
    Click(Control<QRadioButton>(f, 'C', "TPStartRadioButton"));
    Click(Control<QCheckBox>(f, 'C', "TriggerLengthCheckBox"));
    Click(Control<QRadioButton>(f, 'C', "TLSameRadioButton"));
    TypeAndLeave(Control<QLineEdit>(f, 'C', "TLengthEdit"), "");
    QCOMPARE(Control<QLineEdit>(f, 'C', "TLengthEdit")->text(), QString("0"));
    // D: a pattern typed but not used.
    Type(Control<QLineEdit>(f, 'D', "TriggerPatternEdit"), "x");

    Click(f.Find<QPushButton>("TrPgApplyBitBtn"));
    // The apostrophe and the trailing space must survive: an unescaped quote would break an SQL
    // literal, and trimming would change what the trigger matches. The final 2 is the untouched
    // default, longer.
    QCOMPARE(StoredTrigger(f, profile, "RNGtaID"), std::string("1|it's |0|0|0|2"));
    // Pattern unused and empty, mode left at contain (2), length used, 12, shorter (1).
    QCOMPARE(StoredTrigger(f, profile, "RNGtbID"), std::string("0||2|1|12|1"));
    QCOMPARE(StoredTrigger(f, profile, "RNGtcID"), std::string("1|</|1|1|0|0"));
    // The typed text is stored even though its use flag is 0, so a user can switch a pattern off
    // without losing it.
    QCOMPARE(StoredTrigger(f, profile, "RNGtdID"), std::string("0|x|2|0|0|2"));
    QVERIFY(!f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());
    QVERIFY(f.Messages.empty());
  }

  void LoadingShowsTheStoredTriggers() {
    TFormFixture f;
    const int profile = AddCopyProfile(f.DbPath, "Pages");
    // Changes one trigger of the profile directly in the database. An UPDATE needs an existing
    // row, so this relies on the copy profile already having its four triggers. Columns left out
    // of the set text keep their defaults, such as B's pattern mode 2.
    const auto store = [&](const char* column, const std::string& set) {
      ExecSql(f.DbPath, "UPDATE triggers SET " + set + " WHERE TRGID = (SELECT " + column +
                            " FROM ranges WHERE RNGprofileID = " + std::to_string(profile) + ")");
    };
    store("RNGtaID", "TRGusePattern = 1, TRGpattern = 'x', TRGpatternMode = 0, TRGuseLength = 1, TRGlength = 5");
    store("RNGtbID", "TRGusePattern = 0, TRGpattern = 'y', TRGuseLength = 1, TRGlength = 7, TRGlengthMode = 1");
    store("RNGtcID", "TRGusePattern = 1, TRGpattern = 'z', TRGpatternMode = 3");
    // Trigger D as stored: nothing in use.
    f.MakeCurrent(profile);
    // Edits that are not applied, lost when the tab is shown.
    Type(Control<QLineEdit>(f, 'D', "TriggerPatternEdit"), "typed");
    Click(Control<QCheckBox>(f, 'D', "TriggerLengthCheckBox"));
    // Showing the tab reloads the controls from the store, which is what discards the two edits
    // made just before.
    ShowTab(f, TriggersTab);

    // A: "same" leaves no room for a length, whatever is stored.
    QVERIFY(Control<QCheckBox>(f, 'A', "TriggerPatternCheckBox")->isChecked());
    QVERIFY(Control<QRadioButton>(f, 'A', "TPSameRadioButton")->isChecked());
    QVERIFY(!Control<QCheckBox>(f, 'A', "TriggerLengthCheckBox")->isChecked());
    QVERIFY(!Control(f, 'A', "TriggerLengthCheckBox")->isEnabled());
    // The stored number is still shown although its box is off and disabled.
    QCOMPARE(Control<QLineEdit>(f, 'A', "TLengthEdit")->text(), QString("5"));
    // B: a pattern kept but not used, the length "<" 7.
    QCOMPARE(Control<QLineEdit>(f, 'B', "TriggerPatternEdit")->text(), QString("y"));
    QVERIFY(Control(f, 'B', "TriggerPatternCheckBox")->isEnabled());
    QVERIFY(!Control<QCheckBox>(f, 'B', "TriggerPatternCheckBox")->isChecked());
    QVERIFY(Control<QCheckBox>(f, 'B', "TriggerLengthCheckBox")->isChecked());
    QVERIFY(Control<QRadioButton>(f, 'B', "TLShorterRadioButton")->isChecked());
    // C: "end".
    QVERIFY(Control<QRadioButton>(f, 'C', "TPEndRadioButton")->isChecked());
    // D: the typed text and the length box are gone.
    QCOMPARE(Control<QLineEdit>(f, 'D', "TriggerPatternEdit")->text(), QString());
    QVERIFY(!Control(f, 'D', "TriggerPatternCheckBox")->isEnabled());
    QVERIFY(!Control<QCheckBox>(f, 'D', "TriggerLengthCheckBox")->isChecked());
    // Loading also resets the Apply button, which the discarded edits would otherwise have left
    // enabled.
    QVERIFY(!f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());

    // Applied as loaded, with only D's unused pattern typed: the choices stored are those shown.
    Type(Control<QLineEdit>(f, 'D', "TriggerPatternEdit"), "w");
    Click(f.Find<QPushButton>("TrPgApplyBitBtn"));
    // The row held a use-length flag of 1 before; Apply writes what the controls show, so it
    // becomes 0 while the length 5 is kept.
    QCOMPARE(StoredTrigger(f, profile, "RNGtaID"), std::string("1|x|0|0|5|2"));
    QCOMPARE(StoredTrigger(f, profile, "RNGtbID"), std::string("0|y|2|1|7|1"));
    QCOMPARE(StoredTrigger(f, profile, "RNGtcID"), std::string("1|z|3|0|0|2"));
  }

  // A new profile can be applied without any edit, since its rows have yet to be written.
  void ANewProfileOffersBothApplyButtonsAndApplyCreatesItsRows() {
    TFormFixture f;
    const int profile = ShowNewProfile(f, TriggersTab);
    QVERIFY(f.Find<QPushButton>("TrPgApplyBitBtn")->isEnabled());
    QVERIFY(f.Find<QPushButton>("RaPgApplyBitBtn")->isEnabled());
    Type(Control<QLineEdit>(f, 'C', "TriggerPatternEdit"), "end");
    Click(f.Find<QPushButton>("TrPgApplyBitBtn"));
    // "end" is the pattern text here, not the mode; the mode is the default contain, 2.
    QCOMPARE(StoredTrigger(f, profile, "RNGtcID"), std::string("0|end|2|0|0|2"));
    QCOMPARE(QueryRow(f.DbPath, "SELECT RNGfull FROM ranges WHERE RNGprofileID = " + std::to_string(profile)),
             std::string("1"));
  }

  // The bad number sits in the last panel and a valid change in the first, so a save that wrote
  // each trigger as it was read would be caught.
  void ANumberTooLargeStoresNoTrigger() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, TriggersTab);
    Type(Control<QLineEdit>(f, 'A', "TriggerPatternEdit"), "a");
    Click(Control<QCheckBox>(f, 'D', "TriggerLengthCheckBox"));
    // Ten digits, well above 2147483647, the largest 32-bit signed integer.
    TypeAndLeave(Control<QLineEdit>(f, 'D', "TLengthEdit"), "9999999999");
    QVERIFY(f.Messages.empty());  // this exit check only fills an empty edit
    Click(f.Find<QPushButton>("TrPgApplyBitBtn"));
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(f.Messages[0].Text, QString("'9999999999' is not a valid integer value."));
    // The rejected text stays in the edit for the user to correct.
    QCOMPARE(Control<QLineEdit>(f, 'D', "TLengthEdit")->text(), QString("9999999999"));
    // Not even trigger A, read before D.
    QCOMPARE(StoredTrigger(f, profile, "RNGtaID"), std::string("0||2|0|0|2"));
  }
};

// Supplies main with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TriggerstabTest)
#include "Triggerstab_test.moc"
