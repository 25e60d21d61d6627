// The Target tab: how a row fills the controls, which controls each choice enables, and
// that every change reaches the store at once.

#include <QGroupBox>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Formfixture.h"
#include "ui/Listbox.h"
#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"
#include "ui/Temporaryhome.h"

using namespace qln;

namespace {

// The Target tab's controls by state: for each of Same file, Location, Add to Start (box,
// edit), Add to End (box, edit) "e" enabled or "-" not, then "x" checked or "." not for the
// three boxes, then the two edits' texts.
struct TTargetWindow : test::TFormFixture {
  TTargetWindow() {
    Profile = test::AddCopyProfile(DbPath, "Targets");
    test::TSourceTargetRow directory;
    directory.IsDir = true;
    directory.Source = "/data/";
    directory.Filter = "*.txt";
    directory.Coding = 2;
    directory.Target = "/data/output/";
    directory.AddPre = true;
    directory.PreName = "pre_";
    directory.PostName = "_post";
    test::AddSourceTarget(DbPath, Profile, directory);
    test::TSourceTargetRow file;
    file.Source = "/data/a.txt";
    file.Target = "/data/output/a.txt";
    test::AddSourceTarget(DbPath, Profile, file);
    test::TSourceTargetRow same = directory;
    same.Same = true;
    test::AddSourceTarget(DbPath, Profile, same);
    OpenBatch(test::AddBatch(DbPath, "Batch", {Profile}));
    test::ShowTab(*this, 6);
  }
  QString Controls() {
    std::string state;
    for (const char* name : {"TaPgSameFileCheckBox", "TaPgLocationBitBtn", "TaPgAddStartCheckBox", "TaPgAddStartEdit",
                             "TaPgAddEndCheckBox", "TaPgAddEndEdit"})
      state += Find<QWidget>(name)->isEnabled() ? 'e' : '-';
    state += ' ';
    for (const char* name : {"TaPgSameFileCheckBox", "TaPgAddStartCheckBox", "TaPgAddEndCheckBox"})
      state += Find<QCheckBox>(name)->isChecked() ? 'x' : '.';
    return QString::fromStdString(state) + " " + Find<QLineEdit>("TaPgAddStartEdit")->text() + "|" +
           Find<QLineEdit>("TaPgAddEndEdit")->text();
  }
  TListBox* Targets() { return Find<TListBox>("TaPgListBox"); }
  // The stored target side of row `row`: same, target, add-pre, pre-name, add-post, post-name.
  QString Stored(int row) {
    TSourceTarget r;
    int order = 0;
    Store.ReadSource(Store.SQLQuery, TProfileId(Profile), test::SourceRowKey(DbPath, Profile, row), r, order);
    return QString::fromStdString(std::to_string(r.SATsame) + " " + r.SATtarget + " " + std::to_string(r.SATaddPre) +
                                  " " + r.SATpreName + " " + std::to_string(r.SATaddPost) + " " + r.SATpostName);
  }
  // A box is clicked on its square, a button in its middle.
  void Click(const char* name) {
    auto* control = Find<QWidget>(name);
    const bool box = qobject_cast<QCheckBox*>(control) != nullptr;
    QTest::mouseClick(control, Qt::LeftButton, {}, box ? QPoint(6, control->height() / 2) : control->rect().center());
  }

  int Profile = 0;
};

}  // namespace

class TargettabTest : public QObject {
  Q_OBJECT

 private slots:
  void WithNoRowSelectedEverythingIsDisabled() {
    TTargetWindow window;
    QVERIFY(window.Ready);
    QCOMPARE(window.Targets()->count(), 3);
    QCOMPARE(window.Targets()->SelectedRow(), -1);
    QCOMPARE(window.Controls(), QString("------ ... |"));
    QCOMPARE(window.Find<QGroupBox>("TaPgNameModifGroupBox")->title(), QString("Name modification"));
    QCOMPARE(window.Find<QCheckBox>("TaPgAddStartCheckBox")->text(), QString("Add to Start"));
    QCOMPARE(window.Find<QLineEdit>("TaPgAddStartEdit")->width(), 78);
    QCOMPARE(test::UnnamedControls(window.Find<QWidget>("TaPg")), QStringList());
  }

  void EachKindOfRowFillsTheControls() {
    TTargetWindow window;
    test::ClickRow(window.Targets(), 0);  // directory, prefix on, suffix off
    QCOMPARE(window.Controls(), QString("eeeee- .x. pre_|_post"));
    QCOMPARE(window.Find<TListBox>("SoPgListBox")->SelectedRow(), 0);
    test::ClickRow(window.Targets(), 1);  // file: no name modification
    QCOMPARE(window.Controls(), QString("ee---- ... |"));
    test::ClickRow(window.Targets(), 2);  // same file
    QCOMPARE(window.Controls(), QString("e----- x.. |"));
    // A Ctrl + click clears the selection: no row, nothing to edit.
    test::ClickRow(window.Targets(), 2, Qt::ControlModifier);
    QCOMPARE(window.Controls(), QString("------ ... |"));
    QCOMPARE(window.Find<TListBox>("SoPgListBox")->SelectedRow(), -1);
    // Filling the controls stored nothing.
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 1 pre_ 0 _post"));
  }

  // A row that takes subfolders is a directory row to the Target tab: the same choices,
  // and its location from the directory picker; its tag says it takes subfolders.
  void ATreeRowOffersWhatADirectoryRowOffers() {
    TTargetWindow window;
    test::ExecSql(window.DbPath, "UPDATE sourcetargets SET SATisDir = 2 WHERE SATorder = 1");
    // Shown again, the tab reads the rows afresh.
    test::ShowTab(window, 0);
    test::ShowTab(window, 6);
    QCOMPARE(window.Targets()->item(0)->text(), QString("<D+><UTF-16 LE> /data/output/"));
    QCOMPARE(window.Find<TListBox>("SoPgListBox")->item(0)->text(), QString("<D+><UTF-16 LE> /data/*.txt"));
    test::ClickRow(window.Targets(), 0);
    QCOMPARE(window.Controls(), QString("eeeee- .x. pre_|_post"));
    bool picker = false;
    window.Dialogs.push_back([&](QDialog& dialog) {
      picker = qobject_cast<TOpenDirectoryForm*>(&dialog) != nullptr;
      return int(QDialog::Rejected);
    });
    window.Click("TaPgLocationBitBtn");
    QVERIFY(picker);
    window.Click("TaPgAddEndCheckBox");
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 1 pre_ 1 _post"));
    QCOMPARE(test::QueryRows(window.DbPath, "SELECT SATisDir FROM sourcetargets WHERE SATorder = 1"),
             std::vector<std::string>{"2"});
  }

  void SameFileDisablesLocationAndTheAddBoxes() {
    TTargetWindow window;
    test::ClickRow(window.Targets(), 0);
    window.Click("TaPgSameFileCheckBox");
    QCOMPARE(window.Controls(), QString("e----- x.. |"));
    QCOMPARE(window.Stored(0), QString("1 /data/output/ 0  0 "));
    QCOMPARE(window.Targets()->item(0)->text(), QString("<D><UTF-16 LE> <source file>"));
    QCOMPARE(window.Targets()->SelectedRow(), 0);

    // Unchecked on a directory row the boxes come back, unchecked.
    window.Click("TaPgSameFileCheckBox");
    QCOMPARE(window.Controls(), QString("eee-e- ... |"));
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 0  0 "));
    QCOMPARE(window.Targets()->item(0)->text(), QString("<D><UTF-16 LE> /data/output/"));

    // On a file row they stay disabled.
    test::ClickRow(window.Targets(), 1);
    window.Click("TaPgSameFileCheckBox");
    window.Click("TaPgSameFileCheckBox");
    QCOMPARE(window.Controls(), QString("ee---- ... |"));
  }

  void TypingAPrefixStoresEveryKeystroke() {
    TTargetWindow window;
    test::ClickRow(window.Targets(), 0);
    window.Click("TaPgAddEndCheckBox");
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 1 pre_ 1 _post"));
    auto* edit = window.Find<QLineEdit>("TaPgAddStartEdit");
    edit->setFocus();
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 1 prex_ 1 _post"));
    QTest::keyClick(edit, Qt::Key_Y);
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 1 prexy_ 1 _post"));
    // The reload after each keystroke keeps the row, the focus and the cursor.
    QCOMPARE(edit->text(), QString("prexy_"));
    QCOMPARE(edit->cursorPosition(), 5);
    QVERIFY(edit->hasFocus());
    QCOMPARE(window.Targets()->SelectedRow(), 0);

    // Unchecking keeps the text but stops using it.
    window.Click("TaPgAddStartCheckBox");
    QCOMPARE(window.Controls(), QString("eee-ee ..x prexy_|_post"));
    QCOMPARE(window.Stored(0), QString("0 /data/output/ 0 prexy_ 1 _post"));
  }

  void LocationOfADirectoryRowComesFromTheDirectoryPicker() {
    TTargetWindow window;
    const std::string chosen = window.Dir / "results";
    std::filesystem::create_directories(chosen);
    test::ClickRow(window.Targets(), 0);
    QString title;
    bool filterShown = true;
    int coding = -1;
    window.Dialogs.push_back([&](QDialog& dialog) {
      auto& picker = dynamic_cast<TOpenDirectoryForm&>(dialog);
      title = picker.windowTitle();
      filterShown = picker.ShowFilterAndCoding;
      coding = picker.CodingComboBox->currentIndex();
      picker.SetDirectory(QString::fromStdString(chosen));
      return int(QDialog::Accepted);
    });
    window.Click("TaPgLocationBitBtn");
    QCOMPARE(title, QString("Select Target directory"));
    QVERIFY(!filterShown);
    QCOMPARE(coding, 2);
    QCOMPARE(window.Stored(0).toStdString(), "0 " + chosen + "/ 1 pre_ 0 _post");
    QCOMPARE(window.Targets()->item(0)->text().toStdString(), "<D><UTF-16 LE> " + chosen + "/");
    QCOMPARE(window.Targets()->SelectedRow(), 0);
  }

  // The picker opens on the row's target directory where it exists; where it does not,
  // it shows what it showed last.
  void TheLocationPickerOpensOnTheRowsDirectory() {
    TTargetWindow window;
    const std::string results = window.Dir / "results";
    std::filesystem::create_directories(results);
    // The picker is made at its first showing, in the home directory.
    const test::TTemporaryHome home(window.Dir.Path());
    std::vector<std::string> shown;
    // Records where the picker opened, then chooses `directory` (none: cancels).
    const auto shownThenChoose = [&shown](const std::string& directory) {
      return [&shown, directory](QDialog& dialog) {
        auto& opened = dynamic_cast<TOpenDirectoryForm&>(dialog);
        shown.push_back(opened.Directory().toStdString());
        if (directory.empty()) return int(QDialog::Rejected);
        opened.SetDirectory(QString::fromStdString(directory));
        return int(QDialog::Accepted);
      };
    };
    test::ClickRow(window.Targets(), 0);  // its target /data/output/ is not there
    window.Dialogs.push_back(shownThenChoose(results));
    window.Click("TaPgLocationBitBtn");
    window.Find<TOpenDirectoryForm>("OpenDirectoryForm")
        ->SetDirectory(QString::fromStdString(window.Dir.Path()));  // shown elsewhere since
    window.Dialogs.push_back(shownThenChoose(""));
    window.Click("TaPgLocationBitBtn");
    QCOMPARE(shown, (std::vector<std::string>{window.Dir.Path(), results}));
  }

  void LocationOfAFileRowComesFromTheFileDialogAndNeedNotExist() {
    TTargetWindow window;
    const std::string chosen = window.Dir / "new.txt";
    test::ClickRow(window.Targets(), 1);
    QString title;
    QStringList codings;
    bool anyFile = false;
    window.Dialogs.push_back([&](QDialog& dialog) {
      auto& files = dynamic_cast<TOpenFileDialog&>(dialog);
      title = files.windowTitle();
      for (int i = 0; i < files.CodingComboBox->count(); ++i) codings << files.CodingComboBox->itemText(i);
      anyFile = files.fileMode() == QFileDialog::AnyFile;
      files.selectFile(QString::fromStdString(chosen));
      return int(QDialog::Accepted);
    });
    window.Click("TaPgLocationBitBtn");
    QCOMPARE(title, QString("Select Target file"));
    QCOMPARE(codings, QStringList{"UTF-8"});
    QVERIFY(anyFile);
    QCOMPARE(window.Stored(1).toStdString(), "0 " + chosen + " 0  0 ");
    QCOMPARE(window.Targets()->item(1)->text().toStdString(), "<F><UTF-8> " + chosen);

    // The next showing opens on the row's target; cancelled, it changes nothing.
    QString shownFile;
    window.Dialogs.push_back([&](QDialog& dialog) {
      shownFile = dynamic_cast<TOpenFileDialog&>(dialog).FileName();
      return int(QDialog::Rejected);
    });
    window.Click("TaPgLocationBitBtn");
    QCOMPARE(shownFile.toStdString(), chosen);
    QCOMPARE(window.Stored(1).toStdString(), "0 " + chosen + " 0  0 ");
  }
};

QTEST_MAIN(TargettabTest)
#include "Targettab_test.moc"
