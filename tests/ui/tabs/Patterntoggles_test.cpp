// The pattern toggles after every pattern edit of the Triggers, Selection and Action tabs
// and the action's Every match: named for their pattern, stored by Apply and shown again,
// and a regular expression that cannot be compiled refused with its place.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "ui/tabs/Ruletabtest.h"

using namespace qln;
using namespace qln::test;

namespace {

// Drives the form of a TFormFixture by clicks and key strokes and checks what comes out in its
// widgets, its list of messages and its database. Each test builds a fixture of its own, so no
// state passes between tests. Within a test the order counts: a profile and tab are shown first,
// edits and toggles follow, then the tab's Apply writes them. Rows and QueryRow read the database
// directly, so what was stored is checked apart from what the form shows.
const std::string PatternRows = "SELECT PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch FROM patterns";

}  // namespace

// Qt Test runs the private slots as tests; the helpers stay under plain private so that they are
// not run.
class PatterntogglesTest : public QObject {
  Q_OBJECT

 private:
  static QToolButton* Toggle(TFormFixture& f, const std::string& name) { return f.Find<QToolButton>(name.c_str()); }
  // Asks for one place at a time, so the order of the result is fixed without an ORDER BY. A place
  // without a row adds nothing, and each row found ends in a space, the last one too, which the
  // expected text must have as well.
  static std::string Rows(TFormFixture& f, int profile) {
    std::string rows;
    for (int place = 0; place < 9; ++place) {
      const std::string row = QueryRow(f.DbPath, PatternRows + " WHERE PATprofileID = " + std::to_string(profile) +
                                                     " AND PATplace = " + std::to_string(place));
      if (!row.empty()) rows += row + " ";
    }
    return rows;
  }

 private slots:
  void EveryPatternHasItsThreeTogglesNamedForIt() {
    TFormFixture f;
    QVERIFY(f.Ready);
    // Stem and spoken name differ: the object name is the stem plus the button's, as in
    // TrPgAPatternRegexButton, while the accessible name is the second text plus the ending, as in
    // "Trigger A: regular expression".
    const std::pair<const char*, const char*> patterns[] = {{"TrPgAPattern", "Trigger A"},
                                                            {"TrPgDPattern", "Trigger D"},
                                                            {"SePgLineStringEdit", "Line is same as"},
                                                            {"SePgLineEndEdit", "Line ending"},
                                                            {"AcPgPattern", "Pattern"}};
    for (const auto& [stem, who] : patterns) {
      // The tuples turn the literals into const char*, so the three have one type although their
      // texts differ in length; the braced list needs that.
      for (const auto& [button, what, caption] :
           {std::tuple{"IgnoreCaseButton", ": ignore case", "Aa"}, std::tuple{"WholeWordButton", ": whole word", "W"},
            std::tuple{"RegexButton", ": regular expression", ".*"}}) {
        QToolButton* toggle = Toggle(f, std::string(stem) + button);
        // QVERIFY2 leaves the test on a null pointer, so the lines below may use toggle, and the
        // message gives the name that was not found.
        QVERIFY2(toggle, (std::string(stem) + button).c_str());
        QCOMPARE(toggle->accessibleName(), QString(who) + what);
        QCOMPARE(toggle->text(), QString(caption));
        QVERIFY(toggle->isCheckable() && !toggle->isChecked() && !toggle->toolTip().isEmpty());
      }
    }
    QCOMPARE(Toggle(f, "TrPgBPatternRegexButton")->toolTip(), QString("Regular expression (Perl's syntax)"));
    // A selection edit that is off has its toggles off too.
    QVERIFY(!Toggle(f, "SePgLineStartEditWholeWordButton")->isEnabled());
    QCOMPARE(f.Find<QCheckBox>("AcPgEveryMatchCheckBox")->accessibleName(), QString("Every match"));
  }

  void EveryMatchIsOfferedForTheFourActionsAtAMatch() {
    TFormFixture f;
    QVERIFY(Activate(f));
    ShowProfile(f, ActionTab);
    QTest::keyClicks(f.Find<QLineEdit>("AcPgPatternEdit"), "a");
    QTest::keyClicks(f.Find<QLineEdit>("AcPgReplaceEdit"), "b");
    auto* every = f.Find<QCheckBox>("AcPgEveryMatchCheckBox");
    // The flag says whether Every match is enabled once that action is chosen. The three false
    // ones come last, so the box has to go from on to off as well.
    const std::pair<const char*, bool> actions[] = {
        {"AcPgRemOnlyPatternRadioButton", true},    {"AcPgInsBeforePatternRadioButton", true},
        {"AcPgInsAfterPatternRadioButton", true},   {"AcPgRepPatternRadioButton", true},
        {"AcPgRemBeforePatternRadioButton", false}, {"AcPgRemAfterPatternRadioButton", false},
        {"AcPgInsLineBeforeRadioButton", false}};
    for (const auto& [name, offered] : actions) {
      Click(f.Find<QRadioButton>(name));
      // The radio button's name is the message, as one failing line serves all seven actions.
      QVERIFY2(every->isEnabled() == offered, name);
    }
  }

  // Three tabs are each set and applied in turn, then read back together. The toggles differ from
  // tab to tab, so a value stored at the wrong place or in the wrong column changes the expected
  // text.
  void ApplyStoresTheTogglesAndLoadingShowsThem() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, TriggersTab);
    QTest::keyClicks(f.Find<QLineEdit>("TrPgCTriggerPatternEdit"), "\\d+");
    Click(Toggle(f, "TrPgCPatternRegexButton"));
    Click(f.Find<QPushButton>("TrPgApplyBitBtn"));
    ShowTab(f, SelectionTab);
    // All line is clicked before Line contain, and the toggles of the edit come after its box,
    // since a selection edit that is off has its toggles off too.
    Click(f.Find<QCheckBox>("SePgAllLineCheckBox"));
    Click(f.Find<QCheckBox>("SePgLineContainCheckBox"));
    f.Find<QLineEdit>("SePgLineContainEdit")->setText("été");
    Click(Toggle(f, "SePgLineContainEditIgnoreCaseButton"));
    Click(Toggle(f, "SePgLineContainEditWholeWordButton"));
    Click(f.Find<QPushButton>("SePgApplyBitBtn"));
    ShowTab(f, ActionTab);
    QTest::keyClicks(f.Find<QLineEdit>("AcPgPatternEdit"), "(\\w+)@(\\w+)");
    QTest::keyClicks(f.Find<QLineEdit>("AcPgReplaceEdit"), "$2 at $1");
    Click(f.Find<QRadioButton>("AcPgRepPatternRadioButton"));
    Click(Toggle(f, "AcPgPatternRegexButton"));
    Click(f.Find<QCheckBox>("AcPgEveryMatchCheckBox"));
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QVERIFY(f.Messages.empty());
    // Each group is place, ignore case, whole word, regex, every match. 2|0|0|1|0 is trigger C
    // with only the regex toggle, 6|1|1|0|0 the Line contain text with ignore case and whole word,
    // 8|0|0|1|1 the action's pattern with regex and Every match. The other places have no row.
    QCOMPARE(Rows(f, profile), std::string("2|0|0|1|0 6|1|1|0|0 8|0|0|1|1 "));
    // Another profile shows its own (none), this one its own again.
    const int other = AddCopyProfile(f.DbPath, "Other");
    f.MakeCurrent(other);
    ShowTab(f, TriggersTab);
    QVERIFY(!Toggle(f, "TrPgCPatternRegexButton")->isChecked());
    // Opening a batch of this profile alone makes it current again. The other profile has cleared
    // the toggle meanwhile, so the checks below see what was loaded and not what was left from the
    // clicks.
    f.OpenBatch(AddBatch(f.DbPath, "Again", {profile}));
    ShowTab(f, TriggersTab);
    QVERIFY(Toggle(f, "TrPgCPatternRegexButton")->isChecked());
    ShowTab(f, SelectionTab);
    QVERIFY(Toggle(f, "SePgLineContainEditWholeWordButton")->isChecked());
    QVERIFY(!Toggle(f, "SePgLineContainEditRegexButton")->isChecked());
    ShowTab(f, ActionTab);
    QVERIFY(Toggle(f, "AcPgPatternRegexButton")->isChecked());
    QVERIFY(f.Find<QCheckBox>("AcPgEveryMatchCheckBox")->isChecked());
  }

  void ApplyRefusesAnExpressionThatCannotBeCompiled() {
    TFormFixture f;
    QVERIFY(Activate(f));
    const int profile = ShowProfile(f, ActionTab);
    // Kept from before the edits, so that the refused Apply can be shown to leave the row as it
    // was.
    const std::string stored =
        QueryRow(f.DbPath, "SELECT ACTpattern FROM actions WHERE ACTprofileID = " + std::to_string(profile));
    QLineEdit* pattern = f.Find<QLineEdit>("AcPgPatternEdit");
    QTest::keyClicks(pattern, "ab(c");
    QTest::keyClicks(f.Find<QLineEdit>("AcPgReplaceEdit"), "x");
    Click(f.Find<QRadioButton>("AcPgRepPatternRadioButton"));
    Click(Toggle(f, "AcPgPatternRegexButton"));
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QCOMPARE(f.Messages.size(), size_t(1));
    // "ab(c" has four characters and the missing parenthesis is noticed only at its end, hence
    // place 4, which is also where the cursor must stand.
    QCOMPARE(f.Messages[0].Text,
             QString("Pattern is not a valid regular expression: missing closing parenthesis at 4."));
    QCOMPARE(pattern->cursorPosition(), 4);
    QCOMPARE(QueryRow(f.DbPath, "SELECT ACTpattern FROM actions WHERE ACTprofileID = " + std::to_string(profile)),
             stored);
    QVERIFY(f.Find<QPushButton>("AcPgApplyBitBtn")->isEnabled());
    // The replacement of a valid expression is checked too.
    Type(pattern, "(c)");
    // "(c)" has a single group, so $2 names one that does not exist; place 2 is the end of the two
    // characters "$2". Type replaces the old text, as otherwise "ab(c" would still spoil the
    // expression.
    Type(f.Find<QLineEdit>("AcPgReplaceEdit"), "$2");
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QCOMPARE(f.Messages.size(), size_t(2));
    QCOMPARE(f.Messages[1].Text,
             QString("Replacement is not valid for the regular expression: unknown substring at 2."));
    // Without the setting the text is a literal pattern and is stored as it is.
    Type(pattern, "ab(c");
    // The second click turns the toggle off again. The count of messages stays at 2 because the
    // fixture keeps the earlier ones, so an unchanged count means that this Apply raised none.
    Click(Toggle(f, "AcPgPatternRegexButton"));
    Click(f.Find<QPushButton>("AcPgApplyBitBtn"));
    QCOMPARE(f.Messages.size(), size_t(2));
    QCOMPARE(QueryRow(f.DbPath, "SELECT ACTpattern FROM actions WHERE ACTprofileID = " + std::to_string(profile)),
             std::string("ab(c"));
  }
};

// The class with Q_OBJECT stands in this source file and not in a header, so the moc output has to
// be included below it.
QTEST_MAIN(PatterntogglesTest)
#include "Patterntoggles_test.moc"
