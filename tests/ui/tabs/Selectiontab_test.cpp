// The Selection tab: which boxes exclude which, what Apply stores and what loading shows.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// The order here fixes the order of the marks States gives, so every expected string in this file
// reads all, same, start, contain, end, length. Reordering the names breaks them all.
const char* const Boxes[] = {"SePgAllLineCheckBox",     "SePgLineStringCheckBox", "SePgLineStartCheckBox",
                             "SePgLineContainCheckBox", "SePgLineEndCheckBox",    "SePgLengthCheckBox"};

// Ends in "= " so that the profile's number can be appended. The expected rows follow this column
// order: "1|href" in the contain place is the box's flag and then its text, and an empty text
// leaves two bars side by side.
const std::string SelectionColumns =
    "SELECT SELallLines, SELuseSame, SELsamePtrn, SELuseStart, SELstartPtrn, SELuseContain, SELcontainPtrn, "
    "SELuseEnd, SELendPtrn, SELuseLength, SELlength, SELlengthMode FROM selections WHERE SELprofileID = ";

}  // namespace

// Every test builds its own TFormFixture, so no state passes from one test to the next. A slot
// ending in _data supplies the rows for the slot of the same name without that ending, which runs
// once per row.
class SelectiontabTest : public QObject {
  Q_OBJECT

 private:
  static QCheckBox* Box(TFormFixture& f, const char* name) { return f.Find<QCheckBox>(name); }
  static QLineEdit* Edit(TFormFixture& f, const char* name) { return f.Find<QLineEdit>(name); }
  // The six boxes, each as "+" (enabled) or "-" (disabled) followed by "x" (checked) or ".".
  static QString States(TFormFixture& f) {
    QString states;
    for (const char* name : Boxes) {
      if (!states.isEmpty()) states += ' ';
      // The QString around the first mark is needed: two plain literals are pointers and cannot be
      // added. A box that is enabled and checked gives "+x", one that is disabled and clear gives
      // "-.".
      states += QString(Box(f, name)->isEnabled() ? "+" : "-") + (Box(f, name)->isChecked() ? "x" : ".");
    }
    return states;
  }
  // Reads through a connection of its own, so it sees what Apply has committed and not what the
  // form holds. A profile without a row gives "".
  static std::string StoredSelection(TFormFixture& f, int profile) {
    return QueryRow(f.DbPath, SelectionColumns + std::to_string(profile));
  }

 private slots:
  void AtStartOnlyAllLineIsEnabled() {
    TFormFixture f;
    QVERIFY(f.Ready);
    //                       all  same start contain end length
    QCOMPARE(States(f), QString("+x -. -. -. -. -."));
    // The name is also the failure message, since the loop's line alone would not tell which
    // control was enabled.
    for (const char* name : {"SePgLineStringEdit", "SePgLineStartEdit", "SePgLineContainEdit", "SePgLineEndEdit",
                             "SePgLengthEdit", "SePgLengthGroupBox", "SePgLengthAsStaticText", "SePgApplyBitBtn"})
      QVERIFY2(!f.Find<QWidget>(name)->isEnabled(), name);
    // This choice and the "0" below match what a new profile stores when Apply is clicked
    // untouched, length 0 and mode 2. It is also the only one of the length's radio buttons among
    // the tab stops listed below.
    QVERIFY(f.Find<QRadioButton>("SePgLengthLongerRadioButton")->isChecked());
    QCOMPARE(Edit(f, "SePgLengthEdit")->text(), QString("0"));
    QCOMPARE(f.Find<QPushButton>("SePgApplyBitBtn")->text(), QString(" Apply Selection settings"));
    QCOMPARE(UnnamedControls(f.Find<QWidget>("SePg")), QStringList());
    // Row by row, each box before its edit.
    QCOMPARE(TabStops(&f.Form, f.Find<QWidget>("SePg")), QStringList({"SePgAllLineCheckBox",
                                                                      "SePgLineStringCheckBox",
                                                                      "SePgLineStringEdit",
                                                                      "SePgLineStringEditIgnoreCaseButton",
                                                                      "SePgLineStringEditWholeWordButton",
                                                                      "SePgLineStringEditRegexButton",
                                                                      "SePgLineStartCheckBox",
                                                                      "SePgLineStartEdit",
                                                                      "SePgLineStartEditIgnoreCaseButton",
                                                                      "SePgLineStartEditWholeWordButton",
                                                                      "SePgLineStartEditRegexButton",
                                                                      "SePgLineContainCheckBox",
                                                                      "SePgLineContainEdit",
                                                                      "SePgLineContainEditIgnoreCaseButton",
                                                                      "SePgLineContainEditWholeWordButton",
                                                                      "SePgLineContainEditRegexButton",
                                                                      "SePgLineEndCheckBox",
                                                                      "SePgLineEndEdit",
                                                                      "SePgLineEndEditIgnoreCaseButton",
                                                                      "SePgLineEndEditWholeWordButton",
                                                                      "SePgLineEndEditRegexButton",
                                                                      "SePgLengthCheckBox",
                                                                      "SePgLengthLongerRadioButton",
                                                                      "SePgLengthEdit",
                                                                      "SePgApplyBitBtn"}));
  }

  // The clicks start from the state "+x -. -. -. -. -.", so each row first clears the all line box
  // to free the others. A click toggles: a name listed twice ends unchecked.
  void TheBoxesExcludeEachOther_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("states");
    QTest::newRow("all line off") << QStringList({"SePgAllLineCheckBox"}) << "+. +. +. +. +. +.";
    // Start, contain, end and length can be combined, while a checked contain or end disables all
    // line and same as.
    QTest::newRow("contain and end") << QStringList(
                                            {"SePgAllLineCheckBox", "SePgLineContainCheckBox", "SePgLineEndCheckBox"})
                                     << "-. -. +. +x +x +.";
    QTest::newRow("contain and end off again")
        << QStringList({"SePgAllLineCheckBox", "SePgLineContainCheckBox", "SePgLineEndCheckBox",
                        "SePgLineContainCheckBox", "SePgLineEndCheckBox"})
        << "+. +. +. +. +. +.";
    // Unlike contain and end, length alone leaves all line and same as enabled, which the next two
    // rows rely on.
    QTest::newRow("length alone") << QStringList({"SePgAllLineCheckBox", "SePgLengthCheckBox"}) << "+. +. +. +. +. +x";
    // Checking same as clears the length already checked and disables the other five: "+. +. +. +.
    // +. +x" becomes "-. +x -. -. -. -.".
    QTest::newRow("same as takes the rest")
        << QStringList({"SePgAllLineCheckBox", "SePgLengthCheckBox", "SePgLineStringCheckBox"}) << "-. +x -. -. -. -.";
    QTest::newRow("all line takes the length")
        << QStringList({"SePgAllLineCheckBox", "SePgLengthCheckBox", "SePgAllLineCheckBox"}) << "+x -. -. -. -. -.";
  }
  void TheBoxesExcludeEachOther() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, states);
    TFormFixture f;
    ShowTab(f, SelectionTab);
    // The bytes from toLatin1 live until the whole statement ends, so the pointer stays valid for
    // the lookup.
    for (const QString& name : clicks) Click(Box(f, name.toLatin1().constData()));
    QCOMPARE(States(f), states);
    // Each box's edit is usable exactly while the box is checked.
    for (const auto& [box, edit] : {std::pair{"SePgLineStringCheckBox", "SePgLineStringEdit"},
                                    std::pair{"SePgLineContainCheckBox", "SePgLineContainEdit"},
                                    std::pair{"SePgLengthCheckBox", "SePgLengthEdit"}})
      QCOMPARE(Edit(f, edit)->isEnabled(), Box(f, box)->isChecked());
  }

  // Unchecking a box must not discard its text or number: the row stored has the flags off, but
  // still " it's", 40 and mode 0.
  void ApplyWithAllLineStoresTheTextsAsTheyStand() {
    TFormFixture f;
    const int profile = ShowProfile(f, SelectionTab);
    Click(Box(f, "SePgAllLineCheckBox"));
    Click(Box(f, "SePgLineStartCheckBox"));
    // The leading space shows that the text is not trimmed, and the apostrophe that it reaches the
    // store whole although it is SQL's quote character.
    Type(Edit(f, "SePgLineStartEdit"), " it's");
    Click(Box(f, "SePgLengthCheckBox"));
    Click(f.Find<QRadioButton>("SePgLengthSameRadioButton"));
    Type(Edit(f, "SePgLengthEdit"), "40");
    // Start has to be cleared first, because all line is disabled while it is checked. Length can
    // stay checked: the click on all line clears it.
    Click(Box(f, "SePgLineStartCheckBox"));
    Click(Box(f, "SePgAllLineCheckBox"));
    Click(f.Find<QPushButton>("SePgApplyBitBtn"));
    QCOMPARE(StoredSelection(f, profile), std::string("1|0||0| it's|0||0||0|40|0"));
    QVERIFY(!f.Find<QPushButton>("SePgApplyBitBtn")->isEnabled());
  }

  void ApplyStoresTheCombinedTests() {
    TFormFixture f;
    // An edit has the focus only in an active window, so the hasFocus check below would fail
    // without this.
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, SelectionTab);
    Click(Box(f, "SePgAllLineCheckBox"));
    Click(Box(f, "SePgLineContainCheckBox"));
    // Checking a box moves the focus into its edit, so the user can type at once.
    QVERIFY(Edit(f, "SePgLineContainEdit")->hasFocus());
    QTest::keyClicks(Edit(f, "SePgLineContainEdit"), "href");
    Click(Box(f, "SePgLineEndCheckBox"));
    QTest::keyClicks(Edit(f, "SePgLineEndEdit"), "> ");
    Click(Box(f, "SePgLengthCheckBox"));
    Click(f.Find<QRadioButton>("SePgLengthShorterRadioButton"));
    // Leaving the length empty puts "0" back, so an empty number does not remain for Apply.
    TypeAndLeave(Edit(f, "SePgLengthEdit"), "");
    QCOMPARE(Edit(f, "SePgLengthEdit")->text(), QString("0"));
    Type(Edit(f, "SePgLengthEdit"), "80");
    Click(f.Find<QPushButton>("SePgApplyBitBtn"));
    // The trailing space of "> " is kept, and Shorter is stored as mode 1, where Same gives 0.
    QCOMPARE(StoredSelection(f, profile), std::string("0|0||0||1|href|1|> |1|80|1"));
  }

  void LoadingShowsTheStoredSelection_data() {
    QTest::addColumn<QString>("stored");  // the UPDATE's SET list
    QTest::addColumn<QString>("states");
    // The text belongs to a box that is off, to check that loading fills the edit all the same.
    QTest::newRow("all line") << "SELallLines = 1, SELsamePtrn = 'kept'"
                              << "+x -. -. -. -. -.";
    QTest::newRow("same as") << "SELallLines = 0, SELuseSame = 1, SELsamePtrn = 'x'"
                             << "-. +x -. -. -. -.";
    QTest::newRow("start and length") << "SELallLines = 0, SELuseStart = 1, SELuseLength = 1, SELlength = 9, "
                                         "SELlengthMode = 0"
                                      << "-. -. +x +. +. +x";
    // No test is chosen at all, a state the form shows with every box free and clear.
    QTest::newRow("nothing") << "SELallLines = 0"
                             << "+. +. +. +. +. +.";
  }
  void LoadingShowsTheStoredSelection() {
    QFETCH(QString, stored);
    QFETCH(QString, states);
    TFormFixture f;
    const int profile = AddCopyProfile(f.DbPath, "Pages");
    // The row is changed before the profile is made current, so the form first loads it with these
    // values.
    ExecSql(f.DbPath,
            "UPDATE selections SET " + stored.toStdString() + " WHERE SELprofileID = " + std::to_string(profile));
    // Another state shown first, without Apply: lost when the tab is shown again.
    ShowTab(f, SelectionTab);
    // These clicks leave "-. -. +. +. +x +x", which differs from every expected state, so a tab
    // that failed to reload could not pass.
    Click(Box(f, "SePgAllLineCheckBox"));
    Click(Box(f, "SePgLineEndCheckBox"));
    Click(Box(f, "SePgLengthCheckBox"));
    ShowTab(f, ActionTab);
    f.MakeCurrent(profile);
    ShowTab(f, SelectionTab);

    QCOMPARE(States(f), states);
    // Filling the controls from the store must not count as an edit, so Apply stays disabled.
    QVERIFY(!f.Find<QPushButton>("SePgApplyBitBtn")->isEnabled());
    // Only the "start and length" row contains this text, so the other rows skip the block.
    if (stored.contains("SELlength = 9")) {
      QCOMPARE(Edit(f, "SePgLengthEdit")->text(), QString("9"));
      QVERIFY(f.Find<QRadioButton>("SePgLengthSameRadioButton")->isChecked());
      // Applied as loaded, with a start typed: the length's choice stored is the one shown.
      QTest::keyClicks(Edit(f, "SePgLineStartEdit"), "s");
      // Apply was disabled after loading, so the click stores something only because typing the
      // "s" enabled it.
      Click(f.Find<QPushButton>("SePgApplyBitBtn"));
      QCOMPARE(StoredSelection(f, profile), std::string("0|0||1|s|0||0||1|9|0"));
    }
    if (stored.contains("kept")) QCOMPARE(Edit(f, "SePgLineStringEdit")->text(), QString("kept"));
  }

  // With no row stored yet, Apply is enabled before any edit. The comparison also proves the row
  // was created, since a missing one would read as "".
  void ANewProfileOffersApplyAndApplyCreatesItsRow() {
    TFormFixture f;
    const int profile = ShowNewProfile(f, SelectionTab);
    QVERIFY(f.Find<QPushButton>("SePgApplyBitBtn")->isEnabled());
    Click(f.Find<QPushButton>("SePgApplyBitBtn"));
    QCOMPARE(StoredSelection(f, profile), std::string("1|0||0||0||0||0|0|2"));
  }

  void ANumberTooLargeIsRefusedAndKept() {
    TFormFixture f;
    const int profile = ShowProfile(f, SelectionTab);
    Click(Box(f, "SePgAllLineCheckBox"));
    Click(Box(f, "SePgLengthCheckBox"));
    // Above 2147483647, the largest 32-bit signed integer.
    Type(Edit(f, "SePgLengthEdit"), "3000000000");
    Click(f.Find<QPushButton>("SePgApplyBitBtn"));
    // Checked before the message is read: a failed QCOMPARE leaves the test, so an empty list is
    // not indexed.
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(f.Messages[0].Icon, QMessageBox::Critical);
    QCOMPARE(f.Messages[0].Text, QString("'3000000000' is not a valid integer value."));
    QCOMPARE(Edit(f, "SePgLengthEdit")->text(), QString("3000000000"));
    // The row is still the one the profile began with, all line included, although that box was
    // cleared: a refused number stores none of the other changes either.
    QCOMPARE(StoredSelection(f, profile), std::string("1|0||0||0||0||0|0|2"));
  }
};

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SelectiontabTest)
#include "Selectiontab_test.moc"
