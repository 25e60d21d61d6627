// The Action tab: the nineteen actions offered as the four edits fill and empty, the
// position edits' exit checks, what Apply stores and what loading shows.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// The radio buttons in action index order (1 to 19).
const char* const ActionButtons[] = {"AcPgRemLineRadioButton",
                                     "AcPgInsLineBeforeRadioButton",
                                     "AcPgInsLineAfterRadioButton",
                                     "AcPgRepLineRadioButton",
                                     "AcPgRemBeforePositionRadioButton",
                                     "AcPgRemBetweenPositionRadioButton",
                                     "AcPgRemAfterPositionRadioButton",
                                     "AcPgInsStartRadioButton",
                                     "AcPgInsEndRadioButton",
                                     "AcPgInsPositionRadioButton",
                                     "AcPgRepPositionRadioButton",
                                     "AcPgRemBeforePatternRadioButton",
                                     "AcPgRemBeforeAndPatternRadioButton",
                                     "AcPgRemOnlyPatternRadioButton",
                                     "AcPgRemAfterAndPatternRadioButton",
                                     "AcPgRemAfterPatternRadioButton",
                                     "AcPgInsBeforePatternRadioButton",
                                     "AcPgInsAfterPatternRadioButton",
                                     "AcPgRepPatternRadioButton"};

// The profile id is appended to this text, so the condition has to stay last. QueryRow joins the
// columns with bars, which fixes how the expected strings below read: pattern, replace, flag and
// value of Position 1, flag and value of Position 2, action index. A position that is set has flag
// 1 before its value, an empty one reads 0|0.
const std::string ActionColumns =
    "SELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, ACTindex FROM actions "
    "WHERE ACTprofileID = ";

}  // namespace

// Each test slot builds its own TFormFixture, and QTest runs a slot once for each row of the _data
// slot of the same name, so no row sees the edits of another. The helpers stand outside the slots
// section, which keeps QTest from running them as tests.
class ActiontabTest : public QObject {
  Q_OBJECT

 private:
  // The index counts from 1 as the stored ACTindex does, hence the subtraction. Only 1 to 19 may
  // be passed: the 0 that Chosen returns for no choice would read before the array.
  static QRadioButton* Action(TFormFixture& f, int index) { return f.Find<QRadioButton>(ActionButtons[index - 1]); }
  static QLineEdit* Edit(TFormFixture& f, const char* name) { return f.Find<QLineEdit>(name); }
  // The indexes of the enabled actions.
  static QList<int> Offered(TFormFixture& f) {
    // Collected in ascending order, and QCOMPARE compares lists element by element, so every
    // expected list has to be written in ascending order too.
    QList<int> offered;
    for (int index = 1; index <= 19; ++index)
      if (Action(f, index)->isEnabled()) offered << index;
    return offered;
  }
  // Gives the index of the checked action, or 0, which is no action's index, when none is checked.
  static int Chosen(TFormFixture& f) {
    for (int index = 1; index <= 19; ++index)
      if (Action(f, index)->isChecked()) return index;
    return 0;
  }
  // Reads the row from the database and not from the form, so a test can tell what was stored from
  // what is merely shown.
  static std::string StoredAction(TFormFixture& f, int profile) {
    return QueryRow(f.DbPath, ActionColumns + std::to_string(profile));
  }

 private slots:
  void AtStartOnlyTheWholeLineActionsAreOffered() {
    TFormFixture f;
    QVERIFY(f.Ready);
    QCOMPARE(Offered(f), QList<int>({1, 2, 3, 4}));
    QCOMPARE(Chosen(f), 2);
    QCOMPARE(Action(f, 14)->text(), QString("only Pattern"));
    // The visible text names only the part concerned; the accessible name puts the verb in front,
    // so the button makes sense when read out alone.
    QCOMPARE(Action(f, 14)->accessibleName(), QString("Remove: only Pattern"));
    QCOMPARE(Action(f, 17)->accessibleName(), QString("Insert: before Pattern"));
    QCOMPARE(Edit(f, "AcPgPatternEdit")->toolTip(), QString("String used for definition of position"));
    QCOMPARE(Edit(f, "AcPgReplaceEdit")->toolTip(), QString("String for Replace or Insert"));
    QCOMPARE(Edit(f, "AcPgPosition1Edit")->toolTip(), QString("First char = 1"));
    // Ten characters still let through numbers beyond a 32-bit integer, such as 4294967296, so the
    // length limit does not replace the check of the number.
    QCOMPARE(Edit(f, "AcPgPosition2Edit")->maxLength(), 10);
    QCOMPARE(f.Find<QPushButton>("AcPgApplyBitBtn")->text(), QString("  Apply Action settings"));
    QVERIFY(!f.Find<QPushButton>("AcPgApplyBitBtn")->isEnabled());
    QCOMPARE(UnnamedControls(f.Find<QWidget>("AcPg")), QStringList());
    // The edits, the chosen action, Apply.
    QCOMPARE(TabStops(&f.Form, f.Find<QWidget>("AcPg")),
             QStringList({"AcPgPatternEdit", "AcPgPatternIgnoreCaseButton", "AcPgPatternWholeWordButton",
                          "AcPgPatternRegexButton", "AcPgEveryMatchCheckBox", "AcPgReplaceEdit", "AcPgPosition1Edit",
                          "AcPgPosition2Edit", "AcPgInsLineBeforeRadioButton", "AcPgApplyBitBtn"}));
  }

  void TheActionsFollowTheEdits_data() {
    // The values streamed into a row fill the columns in this order, and QFETCH finds them by
    // these names and types.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("position1");
    QTest::addColumn<QString>("position2");
    QTest::addColumn<QList<int>>("offered");
    QTest::newRow("pattern") << "cd"
                             << ""
                             << ""
                             << "" << QList<int>({1, 2, 3, 4, 12, 13, 14, 15, 16});
    // Replace alone accounts for 8 and 9, the pattern for 12 to 16; 17, 18 and 19 need both.
    QTest::newRow("pattern and replace") << "cd"
                                         << "XY"
                                         << ""
                                         << "" << QList<int>({1, 2, 3, 4, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19});
    QTest::newRow("position 1") << ""
                                << ""
                                << "3"
                                << "" << QList<int>({1, 2, 3, 4, 5});
    QTest::newRow("position 2") << ""
                                << ""
                                << ""
                                << "3" << QList<int>({1, 2, 3, 4, 7});
    // Position 1 brings 5 and Position 2 brings 7, as the two rows before show; 6 appears only
    // when both are filled.
    QTest::newRow("both positions") << ""
                                    << ""
                                    << "3"
                                    << "5" << QList<int>({1, 2, 3, 4, 5, 6, 7});
    QTest::newRow("positions and replace") << ""
                                           << "XY"
                                           << "3"
                                           << "5" << QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Without Position 2 the list loses 6, 7 and 11 against the row before; 10 stays, as it needs
    // only Position 1 and Replace.
    QTest::newRow("position 1 and replace") << ""
                                            << "XY"
                                            << "3"
                                            << "" << QList<int>({1, 2, 3, 4, 5, 8, 9, 10});
  }
  void TheActionsFollowTheEdits() {
    QFETCH(QString, pattern);
    QFETCH(QString, replace);
    QFETCH(QString, position1);
    QFETCH(QString, position2);
    QFETCH(QList<int>, offered);
    TFormFixture f;
    ShowTab(f, ActionTab);
    // Typed in every order: Replace last, and Replace first.
    for (const bool replaceFirst : {false, true}) {
      // keyClicks adds to what an edit holds, so each pass relies on the edits being empty when it
      // starts.
      if (replaceFirst) QTest::keyClicks(Edit(f, "AcPgReplaceEdit"), replace);
      QTest::keyClicks(Edit(f, "AcPgPatternEdit"), pattern);
      QTest::keyClicks(Edit(f, "AcPgPosition2Edit"), position2);
      QTest::keyClicks(Edit(f, "AcPgPosition1Edit"), position1);
      if (!replaceFirst) QTest::keyClicks(Edit(f, "AcPgReplaceEdit"), replace);
      QCOMPARE(Offered(f), offered);
      // Emptied again, only the whole-line actions stay.
      for (const char* name : {"AcPgPatternEdit", "AcPgReplaceEdit", "AcPgPosition1Edit", "AcPgPosition2Edit"})
        Type(Edit(f, name), "");
      // This also proves that the second pass starts from the same state as the first, since both
      // share one form.
      QCOMPARE(Offered(f), QList<int>({1, 2, 3, 4}));
    }
  }

  // The choice moves to 3 only when the emptied edit was one the chosen action needs; otherwise it
  // stays.
  void EmptyingAnEditMovesTheChoiceToLineAfter_data() {
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<int>("after");
    QTest::newRow("only Pattern, pattern") << 14 << "AcPgPatternEdit" << 3;
    QTest::newRow("Replace Pattern, replace") << 19 << "AcPgReplaceEdit" << 3;
    // Replacing a pattern needs Pattern and Replace but no position, so 19 survives.
    QTest::newRow("Replace Pattern, position 1") << 19 << "AcPgPosition1Edit" << 19;
    QTest::newRow("between Positions, position 2") << 6 << "AcPgPosition2Edit" << 3;
    // Action 10 uses Position 1 alone, so emptying Position 2 leaves it chosen.
    QTest::newRow("at Position 1, position 2") << 10 << "AcPgPosition2Edit" << 10;
    QTest::newRow("Line, pattern") << 1 << "AcPgPatternEdit" << 1;
  }
  void EmptyingAnEditMovesTheChoiceToLineAfter() {
    QFETCH(int, chosen);
    QFETCH(QString, emptied);
    QFETCH(int, after);
    TFormFixture f;
    ShowTab(f, ActionTab);
    // With all four edits filled every action is offered, so whichever index the row names can be
    // clicked.
    QTest::keyClicks(Edit(f, "AcPgPatternEdit"), "cd");
    QTest::keyClicks(Edit(f, "AcPgReplaceEdit"), "XY");
    QTest::keyClicks(Edit(f, "AcPgPosition1Edit"), "2");
    QTest::keyClicks(Edit(f, "AcPgPosition2Edit"), "4");
    Click(Action(f, chosen));
    // Confirms that the click took effect; otherwise a result of 3 could not be put down to the
    // emptied edit.
    QCOMPARE(Chosen(f), chosen);
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the call to Type.
    Type(Edit(f, emptied.toLatin1().constData()), "");
    QCOMPARE(Chosen(f), after);
  }

  void LeavingAPositionKeepsItInOrder_data() {
    QTest::addColumn<QString>("position1");
    QTest::addColumn<QString>("position2");
    QTest::addColumn<bool>("leaveFirst");
    QTest::addColumn<QString>("shown");  // Position 1 and 2 afterwards
    // The edit being left is the one that gives way: leaving Position 2 with 3 raises it to the 7
    // in Position 1.
    QTest::newRow("2 below 1") << "7"
                               << "3" << false << "7|7";
    // The same numbers, but leaving Position 1 lowers it to 3.
    QTest::newRow("1 above 2") << "7"
                               << "3" << true << "3|3";
    QTest::newRow("zero") << "0"
                          << "" << true << "1|";
    // Empty means no position and is not turned into 1 as a zero is.
    QTest::newRow("empty stays") << ""
                                 << "5" << true << "|5";
    QTest::newRow("in order") << "2"
                              << "9" << false << "2|9";
  }
  void LeavingAPositionKeepsItInOrder() {
    QFETCH(QString, position1);
    QFETCH(QString, position2);
    QFETCH(bool, leaveFirst);
    QFETCH(QString, shown);
    TFormFixture f;
    // Leaving an edit is a matter of keyboard focus, which Qt gives only within the active window.
    QVERIFY(Activate(f));
    ShowTab(f, ActionTab);
    QLineEdit* first = Edit(f, "AcPgPosition1Edit");
    QLineEdit* second = Edit(f, "AcPgPosition2Edit");
    if (leaveFirst) {
      // Set directly, so that only the edit under test is typed in and left.
      second->setText(position2);
      TypeAndLeave(first, position1);
    } else {
      first->setText(position1);
      TypeAndLeave(second, position2);
    }
    QCOMPARE(first->text() + "|" + second->text(), shown);
    // Putting positions in order happens silently; a message is kept for text that does not
    // convert.
    QVERIFY(f.Messages.empty());
  }

  void ApplyStoresTheActionAndEmptyPositionsAsNone() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, ActionTab);
    // The apostrophe and the trailing space have to reach the database unchanged, neither breaking
    // the statement nor being trimmed.
    QTest::keyClicks(Edit(f, "AcPgPatternEdit"), "it's ");
    QTest::keyClicks(Edit(f, "AcPgReplaceEdit"), "XY");
    // Leaving turns the 0 into 1, so the stored pair is 1|1. It also makes action 10 available,
    // together with the replace text.
    TypeAndLeave(Edit(f, "AcPgPosition1Edit"), "0");
    Click(Action(f, 10));
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QCOMPARE(StoredAction(f, profile), std::string("it's |XY|1|1|0|0|10"));
    QVERIFY(!f.Find<QPushButton>("AcPgApplyBitBtn")->isEnabled());
  }

  void LoadingAStoredReplacePatternOffersAndChoosesIt() {
    TFormFixture f;
    const int profile = AddCopyProfile(f.DbPath, "Pages");
    // The row is changed before the profile is made current, so the form meets these values when
    // it loads them.
    ExecSql(f.DbPath, "UPDATE actions SET ACTpattern = 'cd', ACTreplace = 'XY', ACTpos2zero = 1, ACTpos2 = 4, "
                      "ACTindex = 19 WHERE ACTprofileID = " +
                          std::to_string(profile));
    f.MakeCurrent(profile);
    ShowTab(f, ActionTab);
    QVERIFY(Action(f, 19)->isChecked());
    QVERIFY(Action(f, 19)->isEnabled());
    // Position 1 is empty, so 5, 6, 10 and 11 are missing; Position 2 gives 7, and pattern and
    // replace give the rest.
    QCOMPARE(Offered(f), QList<int>({1, 2, 3, 4, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19}));
    QCOMPARE(Edit(f, "AcPgPosition1Edit")->text(), QString());
    QCOMPARE(Edit(f, "AcPgPosition2Edit")->text(), QString("4"));
    // Filling the edits from the database must not count as a change by the user.
    QVERIFY(!f.Find<QPushButton>("AcPgApplyBitBtn")->isEnabled());
    // What Apply stores is the action loaded.
    QTest::keyClicks(Edit(f, "AcPgReplaceEdit"), "Z");
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    // The typed Z follows the loaded XY. The empty Position 1 is stored as 0|0, Position 2 as 1|4,
    // and the action remains 19.
    QCOMPARE(StoredAction(f, profile), std::string("cd|XYZ|0|0|1|4|19"));
  }

  void SwitchingTabsWithoutApplyShowsTheStoredAction() {
    TFormFixture f;
    const int profile = ShowProfile(f, ActionTab);
    // Written while the tab is already showing, so a 4 seen later can only come from reading the
    // row again.
    ExecSql(f.DbPath, "UPDATE actions SET ACTindex = 4 WHERE ACTprofileID = " + std::to_string(profile));
    QTest::keyClicks(Edit(f, "AcPgPatternEdit"), "cd");
    Click(Action(f, 16));
    ShowTab(f, RangeTab);
    ShowTab(f, ActionTab);
    QCOMPARE(Edit(f, "AcPgPatternEdit")->text(), QString());
    QCOMPARE(Chosen(f), 4);
    QCOMPARE(Offered(f), QList<int>({1, 2, 3, 4}));
    // The typed pattern and the choice of 16 were dropped, not stored, on leaving the tab.
    QCOMPARE(StoredAction(f, profile), std::string("||0|0|0|0|4"));
  }

  void ANewProfileOffersApplyAndApplyCreatesItsRow() {
    TFormFixture f;
    const int profile = ShowNewProfile(f, ActionTab);
    // Apply is enabled before anything is edited, unlike for a profile loaded from a stored
    // action.
    QVERIFY(f.Find<QPushButton>("AcPgApplyBitBtn")->isEnabled());
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QCOMPARE(StoredAction(f, profile), std::string("||0|0|0|0|2"));
  }

  void ANumberTooLargeIsRefusedAndKept() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, ActionTab);
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold even unsigned.
    TypeAndLeave(Edit(f, "AcPgPosition1Edit"), "4294967296");
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(f.Messages[0].Text, QString("'4294967296' is not a valid integer value."));
    // Action 5 is offered because Position 1 is not empty, whether or not its text converts.
    Click(Action(f, 5));
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    // Apply checks the number again and gives a second message.
    QCOMPARE(f.Messages.size(), size_t(2));
    QCOMPARE(Edit(f, "AcPgPosition1Edit")->text(), QString("4294967296"));
    // The index is still 0 and not 5: one bad number keeps the whole row from being stored.
    QCOMPARE(StoredAction(f, profile), std::string("||0|0|0|0|0"));
  }

  void TheKeyboardAloneChoosesAndAppliesAnAction() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, ActionTab);
    QLineEdit* pattern = Edit(f, "AcPgPatternEdit");
    pattern->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(pattern, "cd");
    // Tab passes the pattern's toggles, Replace and the positions and stops on the chosen
    // action only (Every match is not offered for it).
    for (int i = 0; i < 7; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Seven stops: three toggles, Replace, two positions, then the chosen action, 2.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Action(f, 2)));
    // Arrows move through the column and across, passing what is not offered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(Chosen(f), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Either the first action or one of the pattern actions is accepted; what matters is that the
    // choice left the column of 2 to 4.
    QVERIFY(Chosen(f) == 1 || Chosen(f) >= 12);
    // Focus is set directly because the button reached by Left is not fixed. Space then makes the
    // choice.
    Action(f, 14)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(Chosen(f), 14);
    // One Tab is enough, as the actions form a single tab stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Find<QPushButton>("AcPgApplyBitBtn")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(StoredAction(f, profile), std::string("cd||0|0|0|0|14"));
  }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class, for the test to link.
QTEST_MAIN(ActiontabTest)
#include "Actiontab_test.moc"
