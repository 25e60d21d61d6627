// The Batch tab: the name edits' key filter, which buttons the user's typing enables, the
// batch and profile buttons, and the open batch's profile list.

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "store/Profiletransfer.h"
#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Formfixture.h"
#include "ui/Listbox.h"

using namespace qln;

namespace {

using TNames = std::vector<std::string>;

// A list picker script that chooses the item named `name` and confirms it.
std::function<int(QDialog&)> Pick(const QString& name) {
  // The script holds its own copy of the name, since it runs later, when the dialog opens. If the
  // list or the item is absent it answers Rejected, so the dialog counts as cancelled and the
  // caller's comparison fails.
  return [name](QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>("SelectListBox");
    // The whole text has to match: looking for "Second" does not find "Second copy". A dialog
    // without the list gives an empty result, which is handled like a name not found.
    const QList<QListWidgetItem*> items = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
    if (items.isEmpty()) return int(QDialog::Rejected);
    list->setCurrentItem(items.front());
    return int(QDialog::Accepted);
  };
}

// A file dialog script that chooses `file` and confirms it.
std::function<int(QDialog&)> ChooseFile(const std::string& file) {
  return [file](QDialog& dialog) {
    // The cast gives null for a dialog of another class, so the pointer is tested before its
    // object name is read.
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files || files->objectName() != "DocumentFileDialog") return int(QDialog::Rejected);
    files->selectFile(QString::fromStdString(file));
    return int(QDialog::Accepted);
  };
}

// Fresh window with the profiles First, Second, Third and a batch "Nightly" of First, Second,
// Third in that order, opened.
struct TBatchWindow : test::TFormFixture {
  // The base class is built first, so DbPath is there. The profiles come before the batch because
  // the batch is made from their ids. The constructor only stores the batch; a test that needs it
  // open calls OpenBatch itself.
  TBatchWindow() {
    First = test::AddCopyProfile(DbPath, "First");
    Second = test::AddCopyProfile(DbPath, "Second");
    Third = test::AddCopyProfile(DbPath, "Third");
    Batch = test::AddBatch(DbPath, "Nightly", {First, Second, Third});
  }
  // The batch's profile names in order, as stored.
  TNames Members(int batch) {
    // Asks the database and not the list box, so that a test can compare this with Shown() and
    // notice when only one of the two was changed. The name and the ids are read but not used. A
    // batch that has been deleted gives an empty list.
    std::string name;
    TStringList ids, names;
    Store.ReadBatchProfiles(Store.SQLQuery, batch, name, ids, names);
    return names;
  }
  // The counterpart of Members(): the item texts as they stand in the list box, top to bottom,
  // duplicates included.
  TNames Shown() {
    TNames names;
    auto* list = Find<QListWidget>("BaPgProfileListBox");
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }
  // The text is "batch : profile", with "<>" in the place of whichever is not there, as in "<> :
  // Second" after the batch is deleted or "Nightly : <>" after the current profile is.
  QString Header() { return Find<QLabel>("BatchProfileStaticText")->text(); }
  // A real mouse click, which a disabled button ignores. A test that wants the handler to run
  // regardless has to enable the button first.
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  // Which of the named buttons are enabled, as a string of 1 and 0.
  std::string Enabled(std::initializer_list<const char*> buttons) {
    // One digit for each name, in the order given, so a single comparison covers a group of
    // buttons and a failure shows at once which of them differs.
    std::string states;
    for (const char* button : buttons) states += Find<QPushButton>(button)->isEnabled() ? '1' : '0';
    return states;
  }
  // The order is Rename, New, Copy: "010" means that only New can be clicked.
  std::string BatchButtons() { return Enabled({"BaPgBatchRenameBitBtn", "BaPgBatchNewBitBtn", "BaPgBatchCopyBitBtn"}); }
  // The same order as BatchButtons(), so the strings of the two groups read alike.
  std::string ProfileButtons() {
    return Enabled({"BaPgProfileRenameBitBtn", "BaPgProfileNewBitBtn", "BaPgProfileCopyBitBtn"});
  }
  // The same widget that Shown() reads, here as TListBox because the tests need its SelectedRow(),
  // which is -1 when nothing is selected.
  TListBox* List() { return Find<TListBox>("BaPgProfileListBox"); }
  // Selects a row as the user does, which makes its profile current.
  void Choose(int row) { test::ClickRow(List(), row); }
  // Clears the selection as the user does, with a Ctrl + click on the selected row.
  void ClearSelection() {
    // Ctrl + click toggles, so it clears only a row that is selected. A failing QVERIFY records
    // the failure and leaves this helper alone; the calling test runs on.
    QVERIFY(List()->SelectedRow() >= 0);
    test::ClickRow(List(), List()->SelectedRow(), Qt::ControlModifier);
  }

  // Database ids, filled in by the constructor. The form uses 0 for "no batch open" and "no
  // current profile", so a real id differs from it.
  int First = 0, Second = 0, Third = 0, Batch = 0;
};

}  // namespace

// Each slot builds its own TBatchWindow, so no test depends on what another left in the database.
// The tests act through keys and clicks, then compare up to three places that must agree: the
// database (Members), the list box (Shown) and the form's current ids with its header.
class BatchtabTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsHaveTheirCaptionsAndStartState() {
    TBatchWindow window;
    QVERIFY(window.Ready);
    const std::vector<std::pair<const char*, const char*>> captions{
        {"BaPgBatchRenameBitBtn", "Rename"},     {"BaPgBatchNewBitBtn", "New"},
        {"BaPgBatchCopyBitBtn", "Copy"},         {"BaPgBatchDeleteBitBtn", "Delete"},
        {"BaPgProfileRenameBitBtn", "Rename"},   {"BaPgProfileNewBitBtn", "New"},
        {"BaPgProfileCopyBitBtn", "Copy"},       {"BaPgProfileDeleteBitBtn", "Delete"},
        {"BaPgProfileAddBitBtn", "Add to List"}, {"BaPgProfileUpBitBtn", "Move Up"},
        {"BaPgProfileDownBitBtn", "Move Down"},  {"BaPgProfileRemoveBitBtn", "Remove"}};
    for (const auto& [name, caption] : captions) QCOMPARE(window.Find<QPushButton>(name)->text(), QString(caption));
    QCOMPARE(window.Find<QLabel>("BaPgBatchStaticText")->text(), QString("Batch"));
    QCOMPARE(window.Find<QLabel>("BaPgProfileStaticText")->text(), QString("Profiles"));
    // Both buttons show the caption "Rename", so only the accessible name tells a screen reader
    // user which of the two has the focus.
    QCOMPARE(window.Find<QPushButton>("BaPgBatchRenameBitBtn")->accessibleName(), QString("Rename batch"));
    QCOMPARE(window.Find<QPushButton>("BaPgProfileRenameBitBtn")->accessibleName(), QString("Rename profile"));
    QCOMPARE(test::UnnamedControls(window.Find<QWidget>("BaPg")), QStringList());
    QCOMPARE(window.BatchButtons(), std::string("000"));
    QCOMPARE(window.ProfileButtons(), std::string("000"));
    // The two 1s are the third and fourth names, Import and the profile's Delete. Export and the
    // batch's Delete stay off until a batch is open, as do the four buttons that change its list.
    QCOMPARE(window.Enabled({"BaPgBatchDeleteBitBtn", "BaPgBatchExportBitBtn", "BaPgBatchImportBitBtn",
                             "BaPgProfileDeleteBitBtn", "BaPgProfileAddBitBtn", "BaPgProfileUpBitBtn",
                             "BaPgProfileDownBitBtn", "BaPgProfileRemoveBitBtn"}),
             std::string("00110000"));
    QCOMPARE(window.List()->size(), QSize(220, 180));
    QCOMPARE(window.Find<QLineEdit>("BaPgBatchNameEdit")->width(), 210);
  }

  void NameEditsRefuseQuotesBackslashLeadingSpaceAndMoreThanThirtyTypedOrPasted() {
    TBatchWindow window;
    // Input is a QString and not a plain literal because two of the cases use a string built at
    // run time.
    struct TCase {
      const char* Start;  // set by the program
      bool SelectAll;     // the user's input replaces the whole text
      bool Paste;         // pasted rather than typed
      QString Input;
      const char* Result;
    };
    // Five characters over the limit of thirty, so the result shows that the surplus is cut off
    // and the rest kept, for a paste too.
    const QString thirtyFive(35, u'x');
    // Refused characters drop out singly: the pasted text loses both leading spaces and the quote
    // but keeps the inner space, giving "xy z". A space is refused only at the front, so "abc" may
    // become "abc ". The long name has to stay the last case, because the Backspace check after
    // the loop works on the text it leaves.
    const TCase cases[] = {
        {"", false, false, " ", ""},
        {"", false, false, "a b", "a b"},
        {"", false, false, "a\"b'c\\d", "abcd"},
        {"", false, true, "  x\"y z", "xy z"},
        {"", false, false, thirtyFive, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"", false, true, thirtyFive, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"abc", true, false, "'", "abc"},  // a refused key leaves the selection
        {"abc", false, false, " ", "abc "},
        // A name the program put there is kept whole, also beyond the limit, and cannot grow.
        {"O'Brien's batch with a rather long name", false, false, "z", "O'Brien's batch with a rather long name"},
    };
    for (const char* name : {"BaPgBatchNameEdit", "BaPgProfileNameEdit"}) {
      auto* edit = window.Find<QLineEdit>(name);
      for (const TCase& c : cases) {
        // Setting the text from code passes by the key filter, which is how a name with a quote or
        // with more than thirty characters gets into the edit at all.
        edit->setText(c.Start);
        edit->setFocus();
        // The cursor goes to the end so that the input is appended. This has to come before
        // selectAll(), since moving the cursor without marking drops a selection.
        edit->end(false);
        if (c.SelectAll) edit->selectAll();
        if (c.Paste) {
          QApplication::clipboard()->setText(c.Input);
          QTest::keySequence(edit, QKeySequence::Paste);
        } else {
          QTest::keyClicks(edit, c.Input);
        }
        QCOMPARE(edit->text(), QString(c.Result));
      }
      // Shortening a long name the program set works as usual.
      QTest::keyClick(edit, Qt::Key_Backspace);
      // The name had 39 characters and now has 38, still over thirty: the limit stops growth but
      // does not cut a long name down when it is edited.
      QCOMPARE(edit->text(), QString("O'Brien's batch with a rather long nam"));
    }
  }

  void WithNoBatchOpenTypingABatchNameEnablesOnlyNew() {
    TBatchWindow window;
    QTest::keyClicks(window.Find<QLineEdit>("BaPgBatchNameEdit"), "Weekly");
    // Rename and Copy need an open batch to act on; New needs only a name.
    QCOMPARE(window.BatchButtons(), std::string("010"));
    QVERIFY(!window.Find<QPushButton>("BaPgProfileAddBitBtn")->isEnabled());
    // The profile group follows the same rule by itself: with no current profile, a typed name
    // enables New alone.
    QTest::keyClicks(window.Find<QLineEdit>("BaPgProfileNameEdit"), "Draft");
    QCOMPARE(window.ProfileButtons(), std::string("010"));
  }

  void AfterOpenBatchRenameNewCopyWaitForTheUserToChangeALetter() {
    TBatchWindow window;
    window.OpenBatch(window.Batch);
    auto* edit = window.Find<QLineEdit>("BaPgBatchNameEdit");
    QCOMPARE(edit->text(), QString("Nightly"));
    // The edit already holds a name, but the program put it there. Only a change by the user turns
    // the three buttons on.
    QCOMPARE(window.BatchButtons(), std::string("000"));
    QCOMPARE(window.ProfileButtons(), std::string("000"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window.BatchButtons(), std::string("111"));
    QVERIFY(window.Find<QPushButton>("BaPgProfileAddBitBtn")->isEnabled());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // An empty name switches them off again even though the user made the change, and Add to List
    // goes with them.
    QCOMPARE(window.BatchButtons(), std::string("000"));
    QVERIFY(!window.Find<QPushButton>("BaPgProfileAddBitBtn")->isEnabled());
    QTest::keyClick(window.Find<QLineEdit>("BaPgProfileNameEdit"), Qt::Key_S);
    // The batch edit is empty at this point, so this also shows that the profile buttons depend on
    // their own edit only.
    QCOMPARE(window.ProfileButtons(), std::string("111"));
  }

  void BatchRenameNewAndCopy() {
    TBatchWindow window;
    window.OpenBatch(window.Batch);
    auto* edit = window.Find<QLineEdit>("BaPgBatchNameEdit");

    // Selecting everything first makes the typing replace the old name; otherwise "Daily" would be
    // appended to "Nightly".
    edit->selectAll();
    QTest::keyClicks(edit, "Daily");
    window.Click("BaPgBatchRenameBitBtn");
    QCOMPARE(window.Header(), QString("Daily : First"));
    // A rename that succeeded puts the buttons back to waiting for the next change by the user,
    // just as after opening a batch.
    QCOMPARE(window.BatchButtons(), std::string("000"));

    // A copy has the same profiles in order; its first profile becomes current.
    window.Choose(2);
    edit->selectAll();
    QTest::keyClicks(edit, "Daily copy");
    window.Click("BaPgBatchCopyBitBtn");
    QVERIFY(window.Form.CurrentBatchID() != window.Batch);
    QCOMPARE(window.Members(window.Form.CurrentBatchID()), (TNames{"First", "Second", "Third"}));
    // Third was chosen before the copy, so First in the header shows that the choice did not carry
    // over to the new batch.
    QCOMPARE(window.Header(), QString("Daily copy : First"));
    QCOMPARE(window.BatchButtons(), std::string("000"));

    // A new batch is empty, so the current profile stays.
    window.Choose(1);
    edit->selectAll();
    QTest::keyClicks(edit, "Empty");
    window.Click("BaPgBatchNewBitBtn");
    QCOMPARE(window.Header(), QString("Empty : Second"));
    QCOMPARE(window.Shown(), TNames{});
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);

    // A name that is taken is refused by the store; the typed name and the buttons stay.
    edit->selectAll();
    // "Daily" is taken by the batch renamed at the start of this test; the open batch is now
    // "Empty".
    QTest::keyClicks(edit, "Daily");
    // Read before the click, because a refused New must leave the same batch open.
    const int before = window.Form.CurrentBatchID();
    window.Click("BaPgBatchNewBitBtn");
    QCOMPARE(window.Messages.back().Text, QString("Batch name already exist."));
    QCOMPARE(window.Form.CurrentBatchID(), before);
    QCOMPARE(edit->text(), QString("Daily"));
    QCOMPARE(window.BatchButtons(), std::string("111"));
  }

  void DeletingABatchKeepsTheCurrentProfile() {
    TBatchWindow window;
    window.OpenBatch(window.Batch);
    // Second is chosen, not the first item, so that keeping the current profile can be told apart
    // from falling back to the top of the list.
    window.Choose(1);
    QCOMPARE(window.Enabled({"BaPgBatchDeleteBitBtn", "BaPgBatchExportBitBtn"}), std::string("11"));

    // Answers holds the scripted replies to message boxes. With No the batch must stay open with
    // all three items.
    window.Answers = {QMessageBox::No};
    window.Click("BaPgBatchDeleteBitBtn");
    QCOMPARE(window.Form.CurrentBatchID(), window.Batch);
    QCOMPARE(window.Shown().size(), size_t(3));

    window.Answers = {QMessageBox::Yes};
    window.Click("BaPgBatchDeleteBitBtn");
    QCOMPARE(window.Messages.back().Text, QString("Do you want really delete Batch?\nBatch: 'Nightly'"));
    QCOMPARE(window.Form.CurrentBatchID(), 0);
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);
    QCOMPARE(window.Header(), QString("<> : Second"));
    // With no batch open, nothing to delete or export.
    QCOMPARE(window.Enabled({"BaPgBatchDeleteBitBtn", "BaPgBatchExportBitBtn"}), std::string("00"));
    QCOMPARE(window.Shown(), TNames{});
    QCOMPARE(window.Find<QLineEdit>("BaPgBatchNameEdit")->text(), QString());
    // New is off too, although it needs no open batch: the name edit was emptied by the program,
    // not typed in.
    QCOMPARE(window.Enabled({"BaPgProfileAddBitBtn", "BaPgProfileUpBitBtn", "BaPgProfileDownBitBtn",
                             "BaPgProfileRemoveBitBtn", "BaPgBatchRenameBitBtn", "BaPgBatchNewBitBtn",
                             "BaPgBatchCopyBitBtn"}),
             std::string("0000000"));
    // Reads by the old id, so this looks for rows of the deleted batch left behind in the
    // database.
    QCOMPARE(window.Members(window.Batch), TNames{});
    // The profiles stay.
    TStringList ids, names;
    window.Store.ReadList(window.Store.SQLQuery, TCatalogueKind::Profiles, ids, names);
    QCOMPARE(names, (TNames{"First", "Second", "Third"}));
  }

  void RenamingAProfileListedTwiceRenamesBothItems() {
    TBatchWindow window;
    // First stands in this batch twice and in "Nightly" as well, so one rename has to show in
    // three places.
    const int batch = test::AddBatch(window.DbPath, "Twice", {window.First, window.Second, window.First});
    // Opening a batch makes its first profile current, so the rename below acts on First without a
    // row being chosen.
    window.OpenBatch(batch);
    auto* edit = window.Find<QLineEdit>("BaPgProfileNameEdit");
    edit->selectAll();
    QTest::keyClicks(edit, "Renamed");
    window.Click("BaPgProfileRenameBitBtn");
    QCOMPARE(window.Shown(), (TNames{"Renamed", "Second", "Renamed"}));
    QCOMPARE(window.Header(), QString("Twice : Renamed"));
    // "Nightly" is not open, yet it shows the new name: batches refer to the profile and keep no
    // name of their own for it.
    QCOMPARE(window.Members(window.Batch), (TNames{"Renamed", "Second", "Third"}));
    QCOMPARE(window.ProfileButtons(), std::string("000"));
  }

  void ProfileNewAndCopyMakeTheNewProfileCurrentOutsideTheList() {
    TBatchWindow window;
    window.OpenBatch(window.Batch);
    window.Choose(1);
    auto* edit = window.Find<QLineEdit>("BaPgProfileNameEdit");
    edit->selectAll();
    QTest::keyClicks(edit, "Second copy");
    window.Click("BaPgProfileCopyBitBtn");
    const int copy = window.Form.CurrentProfileID();
    // A copy that failed could leave Second current or no profile at all (0); both are ruled out.
    QVERIFY(copy != window.Second && copy != 0);
    QCOMPARE(window.Header(), QString("Nightly : Second copy"));
    // The new profile is not part of the batch, so no row can stand for it and the selection is
    // cleared, while the batch itself keeps its three items.
    QCOMPARE(window.List()->SelectedRow(), -1);
    QCOMPARE(window.ProfileButtons(), std::string("000"));
    QCOMPARE(window.Shown(), (TNames{"First", "Second", "Third"}));

    edit->selectAll();
    QTest::keyClicks(edit, "Brand new");
    window.Click("BaPgProfileNewBitBtn");
    QVERIFY(window.Form.CurrentProfileID() != copy);
    QCOMPARE(window.Header(), QString("Nightly : Brand new"));
  }

  void DeletingAProfileRemovesEveryItemOfIt() {
    TBatchWindow window;
    const int batch = test::AddBatch(window.DbPath, "Twice", {window.Third, window.Second, window.Third});
    // Third also stands in Nightly: deleting it is refused while Twice is open.
    window.OpenBatch(batch);
    window.Click("BaPgProfileDeleteBitBtn");
    // The refusal is a warning, not a question, so no answer is queued for it. The batch that is
    // not open is what stands in the way.
    QCOMPARE(window.Messages.back().Icon, QMessageBox::Warning);
    QCOMPARE(window.Form.CurrentProfileID(), window.Third);
    QCOMPARE(window.Header(), QString("Twice : Third"));

    window.OpenBatch(window.Batch);
    window.Answers = {QMessageBox::Yes};
    window.Click("BaPgProfileDeleteBitBtn");  // First, only in Nightly
    QCOMPARE(window.Form.CurrentProfileID(), 0);
    // Only First has gone, and the selection does not move on to a neighbour: there is no current
    // profile until the user picks one.
    QCOMPARE(window.Shown(), (TNames{"Second", "Third"}));
    QCOMPARE(window.List()->SelectedRow(), -1);
    QCOMPARE(window.Find<QLineEdit>("BaPgProfileNameEdit")->text(), QString());
    QCOMPARE(window.Header(), QString("Nightly : <>"));
    QCOMPARE(window.Members(window.Batch), (TNames{"Second", "Third"}));
    // Each item left still stands for its own profile.
    window.Choose(0);
    // Second has moved from row 1 to row 0. If the rows and their profile ids got out of step,
    // this click would make the wrong profile current.
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);
    window.Choose(1);
    QCOMPARE(window.Form.CurrentProfileID(), window.Third);
  }

  void AddToListInsertsAtTheSelectionAndKeepsItSelected() {
    TBatchWindow window;
    const int extra = test::AddCopyProfile(window.DbPath, "Extra");
    window.OpenBatch(window.Batch);
    window.Choose(1);
    // The script checks the picker before using it: four entries are First, Second, Third and
    // Extra. If anything differs it answers Rejected, nothing is added, and the comparison after
    // the click fails.
    window.Dialogs.push_back([](QDialog& dialog) {
      // The picker lists every profile by name, letter case aside.
      auto* list = dialog.findChild<QListWidget*>("SelectListBox");
      if (dialog.windowTitle() != "Select Profile" || !list || list->count() != 4) return int(QDialog::Rejected);
      // Pick only builds a script, so it is called at once on the dialog that is already open.
      return Pick("Extra")(dialog);
    });
    window.Click("BaPgProfileAddBitBtn");
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Extra", "Second", "Third"}));
    QCOMPARE(window.Shown(), (TNames{"First", "Extra", "Second", "Third"}));
    // Extra went in at row 1 and pushed Second down to row 2; the selection follows the profile,
    // not the row number.
    QCOMPARE(window.List()->SelectedRow(), 2);
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);
    QCOMPARE(window.Header(), QString("Nightly : Second"));

    // With nothing selected the profile goes to the end and the first item is chosen.
    window.ClearSelection();
    window.Dialogs.push_back(Pick("Extra"));
    window.Click("BaPgProfileAddBitBtn");
    // Extra is now in the list twice: a batch may hold the same profile more than once.
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Extra", "Second", "Third", "Extra"}));
    QCOMPARE(window.List()->SelectedRow(), 0);
    QCOMPARE(window.Form.CurrentProfileID(), window.First);
    QCOMPARE(window.Find<QLineEdit>("BaPgProfileNameEdit")->text(), QString("First"));
    (void)extra;

    // A cancelled picker adds nothing.
    window.Click("BaPgProfileAddBitBtn");
    // Five is the three original items and the two added above.
    QCOMPARE(window.Members(window.Batch).size(), size_t(5));
  }

  // A Ctrl + click clears the selection and leaves the row current (the focus frame stays
  // on it): the buttons then act as with nothing selected. Add to List appends and chooses
  // the first item; Move Down, Move Up and Remove do nothing.
  void WithTheSelectionClearedAddAppendsAndMoveAndRemoveDoNothing() {
    TBatchWindow window;
    test::AddCopyProfile(window.DbPath, "Extra");
    window.OpenBatch(window.Batch);
    window.Choose(1);
    // The click goes to the row chosen just before, which toggles it off.
    test::ClickRow(window.List(), 1, Qt::ControlModifier);
    QCOMPARE(window.List()->SelectedRow(), -1);
    // Clearing the selection does not change the current profile, so the form still has one while
    // the list has no selected row.
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);
    const TNames order{"First", "Second", "Third"};
    for (const char* button : {"BaPgProfileDownBitBtn", "BaPgProfileUpBitBtn", "BaPgProfileRemoveBitBtn"}) {
      window.Click(button);
      // The button's name is the failure message, since the line number alone would not tell which
      // round of the loop failed.
      QVERIFY2(window.Members(window.Batch) == order, button);
    }
    window.Dialogs.push_back(Pick("Extra"));
    window.Click("BaPgProfileAddBitBtn");
    // Extra stands at the end. Had the row that keeps the focus frame been used, it would stand at
    // row 1, before Second.
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Second", "Third", "Extra"}));
    QCOMPARE(window.List()->SelectedRow(), 0);
    QCOMPARE(window.Form.CurrentProfileID(), window.First);
  }

  void AddToListWithoutABatchAsksForOne() {
    TBatchWindow window;
    // The button is off without a batch; were it clicked all the same, it asks for one.
    window.Find<QPushButton>("BaPgProfileAddBitBtn")->setEnabled(true);
    window.Click("BaPgProfileAddBitBtn");
    QCOMPARE(window.Messages.size(), size_t(1));
    QCOMPARE(window.Messages[0].Icon, QMessageBox::Question);
    QCOMPARE(window.Messages[0].Text, QString("Select Batch first."));
    QVERIFY(window.Dialogs.empty());
  }

  void MoveUpAndDownKeepTheMovedProfileSelectedAndDoNothingAtTheEnds() {
    TBatchWindow window;
    window.OpenBatch(window.Batch);
    const TNames order{"First", "Second", "Third"};

    // Opening the batch selected row 0, so this asks for a move beyond the top.
    window.Click("BaPgProfileUpBitBtn");  // the first
    QCOMPARE(window.Members(window.Batch), order);
    window.Choose(2);
    window.Click("BaPgProfileDownBitBtn");  // the last
    QCOMPARE(window.Members(window.Batch), order);
    window.ClearSelection();
    window.Click("BaPgProfileDownBitBtn");  // nothing selected
    QCOMPARE(window.Members(window.Batch), order);

    // Chosen again because the step before cleared the selection, and a move acts on the selected
    // row only.
    window.Choose(2);
    window.Click("BaPgProfileUpBitBtn");
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Third", "Second"}));
    QCOMPARE(window.Shown(), (TNames{"First", "Third", "Second"}));
    QCOMPARE(window.List()->SelectedRow(), 1);
    QCOMPARE(window.Form.CurrentProfileID(), window.Third);
    // From First, Third, Second: up gives Third, First, Second; the first down gives First, Third,
    // Second again; the second gives First, Second, Third. Third is moved each time, which works
    // only if the selection goes along with it.
    window.Click("BaPgProfileUpBitBtn");
    window.Click("BaPgProfileDownBitBtn");
    window.Click("BaPgProfileDownBitBtn");
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Second", "Third"}));
    QCOMPARE(window.List()->SelectedRow(), 2);
  }

  void RemoveTakesTheSelectedItemAndMakesTheFirstCurrent() {
    TBatchWindow window;
    const int batch = test::AddBatch(window.DbPath, "Twice", {window.First, window.Second, window.First});
    window.OpenBatch(batch);
    // Row 2 is the second First. Removing by profile would leave only Second, and removing the
    // earlier entry would leave Second, First; the expected order shows that the row itself
    // counts.
    window.Choose(2);
    window.Click("BaPgProfileRemoveBitBtn");
    QCOMPARE(window.Members(batch), (TNames{"First", "Second"}));
    QCOMPARE(window.List()->SelectedRow(), 0);
    QCOMPARE(window.Form.CurrentProfileID(), window.First);
    window.ClearSelection();
    window.Click("BaPgProfileRemoveBitBtn");  // nothing selected
    QCOMPARE(window.Members(batch).size(), size_t(2));
  }

  void KeyboardSelectionRunsTheClickAndOpenBatchRunsItOnce() {
    TBatchWindow window;
    std::vector<std::string> statuses;
    // Set before OpenBatch so that the reads it causes are recorded.
    window.Store.Callbacks.ShowStatus = [&statuses](const std::string& text) { statuses.push_back(text); };
    window.OpenBatch(window.Batch);
    // The header is read once for the opened batch and once for the profile the click made
    // current; a click run twice would read it a third time.
    QCOMPARE(int(std::count(statuses.begin(), statuses.end(), " Get Batch and Profile names ...")), 2);
    QCOMPARE(window.Form.CurrentProfileID(), window.First);

    window.List()->setFocus();
    // The arrow key changes the row without any mouse click, yet the current profile, the header
    // and the name edit must all follow.
    QTest::keyClick(window.List(), Qt::Key_Down);
    QCOMPARE(window.Form.CurrentProfileID(), window.Second);
    QCOMPARE(window.Header(), QString("Nightly : Second"));
    QCOMPARE(window.Find<QLineEdit>("BaPgProfileNameEdit")->text(), QString("Second"));
  }

  // Export writes the open batch as qln --export does; an import of a file opens the batch
  // it made, after asking whether profiles that exist are to be replaced.
  void ExportWritesTheOpenBatchAndImportOpensTheBatchItMade() {
    TBatchWindow window;
    QVERIFY(window.Ready);
    QCOMPARE(window.Find<QPushButton>("BaPgBatchExportBitBtn")->text(), QString("Export"));
    QCOMPARE(window.Find<QPushButton>("BaPgBatchImportBitBtn")->accessibleName(), QString("Import batch"));
    QVERIFY(!window.Find<QPushButton>("BaPgBatchExportBitBtn")->isEnabled());
    // The fixture's profiles hold action 0, which only a hand-made database has.
    window.OpenBatch(window.Batch);
    const std::string file = window.Dir / "Nightly.toml";
    window.Dialogs.push_back(ChooseFile(file));
    window.Click("BaPgBatchExportBitBtn");
    // The export stops at a profile it cannot write and names it; the check after this makes sure
    // that no partial file is left.
    QCOMPARE(window.Messages.back().Text,
             QString("Nothing exported: profile 'First': action 0 has no name in the format"));
    QVERIFY(!test::Exists(file));
    // There is no WHERE, so the actions of all the profiles change. The same click then gets past
    // the check that stopped it.
    test::ExecSql(window.DbPath, "UPDATE actions SET ACTindex = 3");
    window.Dialogs.push_back(ChooseFile(file));
    window.Click("BaPgBatchExportBitBtn");
    TProfileDocument document;
    std::string expected, error;
    // The expected text comes from the same two steps without the form: read the batch into a
    // document, then turn that into text. The file written by the button must equal it byte for
    // byte.
    QVERIFY(ReadForExport(window.Store.SQLQuery, true, "Nightly", document, error));
    // This is the query object of the window's own store, so it is closed before the window goes
    // on working with it.
    window.Store.SQLQuery.Close();
    QVERIFY(WriteProfileDocument(document, expected, error));
    QCOMPARE(test::ReadFile(file), expected);

    // The exported document is turned into a different batch: a new name, two members in another
    // order, and one changed source and target pair for First.
    document.BatchName = "Imported";
    document.Members = {"Third", "First"};
    document.Profiles[0].Settings.Rows = {{.SATsource = "/srv/new.txt", .SATtarget = "/srv/out/new.txt"}};
    std::string text;
    QVERIFY(WriteProfileDocument(document, text, error));
    test::WriteFile(window.Dir / "imported.toml", text);
    window.Dialogs.push_back(ChooseFile(window.Dir / "imported.toml"));
    window.Answers.push_back(QMessageBox::Yes);
    window.Click("BaPgBatchImportBitBtn");
    QCOMPARE(window.Messages.back().Text,
             QString("The profile 'First' exists already.\nReplace the settings of the profiles and the batch that "
                     "exist with those of the file?"));
    QCOMPARE(window.Find<QLineEdit>("BaPgBatchNameEdit")->text(), QString("Imported"));
    QCOMPARE(window.Shown(), (TNames{"Third", "First"}));
    QCOMPARE(window.Header(), QString("Imported : Third"));
    // Replacing the settings of First does not touch the batch it also belongs to: "Nightly" keeps
    // its members and their order.
    QCOMPARE(window.Members(window.Batch), (TNames{"First", "Second", "Third"}));
    // Exactly one row is expected, so the file's pair must be the only one First has, not one
    // added to others.
    QCOMPARE(test::QueryRows(window.DbPath, "SELECT SATsource FROM sourcetargets JOIN profiletypes ON "
                                            "SATprofileID = PTID WHERE PTname = 'First'"),
             std::vector<std::string>{"/srv/new.txt"});
  }

  // A file that cannot be imported whole changes nothing and says why, naming its place.
  void AnImportThatCannotBeDoneChangesNothing() {
    TBatchWindow window;
    QVERIFY(window.Ready);
    window.OpenBatch(window.Batch);
    // A picture of the whole database, compared once at the end, after all three attempts.
    const std::vector<std::string> before = test::DatabaseContent(window.DbPath);
    test::WriteFile(window.Dir / "bad.toml", "format = 1\n[[profile]]\nname = 'New'\n[profile.range]\nfull = 1\n");
    // This file can be read, but it names a profile that exists, so it leads to the question
    // instead of an error.
    test::WriteFile(window.Dir / "taken.toml", "format = 1\n[[profile]]\nname = 'Second'\n");
    window.Dialogs.push_back(ChooseFile(window.Dir / "bad.toml"));
    window.Click("BaPgBatchImportBitBtn");
    // The division binds tighter than the plus signs, so the path is put together first and then
    // joined into the message.
    QCOMPARE(window.Messages.back().Text, QString::fromStdString("Nothing imported: " + window.Dir / "bad.toml" +
                                                                 ":5:8: full = 1: not true or false"));
    window.Dialogs.push_back(ChooseFile(window.Dir / "taken.toml"));
    window.Answers.push_back(QMessageBox::No);
    window.Click("BaPgBatchImportBitBtn");
    QCOMPARE(window.Messages.back().Icon, QMessageBox::Question);
    window.Click("BaPgBatchImportBitBtn");  // the dialog cancelled
    QCOMPARE(test::DatabaseContent(window.DbPath), before);
    // The form is unchanged as well: the batch opened at the start is still open with its first
    // profile.
    QCOMPARE(window.Header(), QString("Nightly : First"));
  }
};

// Supplies main() with the application object the widgets need and runs the private slots. The
// .moc file is included after it because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(BatchtabTest)
#include "Batchtab_test.moc"
