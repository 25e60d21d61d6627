// The Source tab: adding directories and files through the pickers and by dropping them,
// where new rows go, and moving and removing rows. Rows are checked as the store holds them.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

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

using TLines = std::vector<std::string>;

// A file with its directories made first.
void MakeFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::WriteFile(path, "a\n");
}

// The directory picker's answer: `directory` with the filter typed, the coding chosen and
// subfolders included or not.
std::function<int(QDialog&)> ChooseDirectory(const std::string& directory, const QString& filter, int coding,
                                             bool subfolders = false) {
  return [=](QDialog& dialog) {
    auto* picker = qobject_cast<TOpenDirectoryForm*>(&dialog);
    if (!picker) return int(QDialog::Rejected);
    picker->SetDirectory(QString::fromStdString(directory));
    picker->FilterEdit->selectAll();
    QTest::keyClicks(picker->FilterEdit, filter);
    picker->CodingComboBox->setCurrentIndex(coding);
    picker->SubfoldersCheckBox->setChecked(subfolders);
    return int(QDialog::Accepted);
  };
}

// The file dialog's answer: `file` in the coding at `coding` of the offered list.
std::function<int(QDialog&)> ChooseFile(const std::string& file, int coding) {
  return [=](QDialog& dialog) {
    auto* files = qobject_cast<TOpenFileDialog*>(&dialog);
    if (!files) return int(QDialog::Rejected);
    files->selectFile(QString::fromStdString(file));
    files->CodingComboBox->setCurrentIndex(coding);
    return int(QDialog::Accepted);
  };
}

// Drops `paths` on `target` as a file manager does: the drag enters, moves, and is
// dropped. True when the window took it.
bool Drop(QWidget* target, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  // The window under the pointer is found as the window system finds it.
  QWidget* receiver = target;
  while (receiver && !receiver->acceptDrops()) receiver = receiver->parentWidget();
  if (!receiver) return false;
  const QPoint there = target->mapTo(receiver, at);
  QDragEnterEvent enter(there, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(there), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(receiver, &drop);
  return drop.isAccepted();
}

// A window whose current profile "Sources" has the rows given, opened through its batch.
struct TSourceWindow : test::TFormFixture {
  explicit TSourceWindow(const std::vector<std::string>& files = {}) {
    Profile = test::AddCopyProfile(DbPath, "Sources");
    for (const std::string& file : files) {
      test::TSourceTargetRow row;
      row.Source = file;
      row.Target = file + ".out";
      test::AddSourceTarget(DbPath, Profile, row);
    }
    OpenBatch(test::AddBatch(DbPath, "Batch", {Profile}));
    test::ShowTab(*this, 1);
  }
  // The source and target lines as the store gives them, and what the two lists show.
  TLines StoredSources() {
    TStringList ids, sources, targets;
    Store.ReadSourceList(Store.SQLQuery, Profile, ids, sources, targets);
    return sources;
  }
  TLines StoredTargets() {
    TStringList ids, sources, targets;
    Store.ReadSourceList(Store.SQLQuery, Profile, ids, sources, targets);
    return targets;
  }
  static TLines Shown(QListWidget* list) {
    TLines lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  TListBox* Sources() { return Find<TListBox>("SoPgListBox"); }
  TListBox* Targets() { return Find<TListBox>("TaPgListBox"); }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  // Where the Target tab's Location would start for the file row it shows: the file dialog's
  // file, the dialog cancelled.
  std::string LocationOffered() {
    std::string offered;
    Dialogs.push_back([&offered](QDialog& dialog) {
      if (auto* files = qobject_cast<TOpenFileDialog*>(&dialog)) offered = files->FileName().toStdString();
      return int(QDialog::Rejected);
    });
    Click("TaPgLocationBitBtn");
    return offered;
  }

  int Profile = 0;
};

}  // namespace

class SourcetabTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsHaveTheirCaptions() {
    TSourceWindow window;
    QVERIFY(window.Ready);
    const std::vector<std::pair<const char*, const char*>> captions{{"SoPgAddDirBitBtn", "Add Directory"},
                                                                    {"SoPgAddFileBitBtn", "Add File"},
                                                                    {"SoPgMoveUpBitBtn", "Move Up"},
                                                                    {"SoPgMoveDownBitBtn", "Move Down"},
                                                                    {"SoPgRemoveBitBtn", "Remove"}};
    for (const auto& [name, caption] : captions) {
      QCOMPARE(window.Find<QPushButton>(name)->text(), QString(caption));
      QVERIFY(window.Find<QPushButton>(name)->isEnabled());
    }
    QCOMPARE(window.Find<QPushButton>("SoPgMoveUpBitBtn")->accessibleName(), QString("Move source up"));
    QCOMPARE(window.Sources()->size(), QSize(630, 208));
    QCOMPARE(test::UnnamedControls(window.Find<QWidget>("SoPg")), QStringList());
  }

  void AddDirectoryStoresTheDirectoryWithItsOutputTargetFilterAndCoding() {
    TSourceWindow window;
    const std::string data = window.Dir / "data";
    MakeFile(data + "/a.txt");
    QString title;
    bool filterShown = false;
    window.Dialogs.push_back([&](QDialog& dialog) {
      title = dialog.windowTitle();
      filterShown = dynamic_cast<TOpenDirectoryForm&>(dialog).ShowFilterAndCoding;
      return ChooseDirectory(data, "*.txt", 2)(dialog);
    });
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(title, QString("Select Source directory"));
    QVERIFY(filterShown);
    QCOMPARE(window.StoredSources(), TLines{"<D><UTF-16 LE> " + data + "/*.txt"});
    QCOMPARE(window.StoredTargets(), TLines{"<D><UTF-16 LE> " + data + "/output/"});
    QCOMPARE(TSourceWindow::Shown(window.Sources()), window.StoredSources());
    QCOMPARE(TSourceWindow::Shown(window.Targets()), window.StoredTargets());
    QCOMPARE(window.Sources()->SelectedRow(), 0);

    // The volume's root already ends in "/".
    window.Dialogs.push_back(ChooseDirectory("/", "*", 1));
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(window.StoredTargets().front(), std::string("<D><UTF-8> /output/"));

    // With its subfolders, the row is stored as a tree's and tagged so in both lists.
    window.Sources()->clearSelection();
    window.Dialogs.push_back(ChooseDirectory(data, "*.htm", 1, true));
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(window.StoredSources().back(), "<D+><UTF-8> " + data + "/*.htm");
    QCOMPARE(window.StoredTargets().back(), "<D+><UTF-8> " + data + "/output/");
    QCOMPARE(TSourceWindow::Shown(window.Targets()), window.StoredTargets());
    QCOMPARE(test::QueryRows(window.DbPath, "SELECT SATisDir FROM sourcetargets ORDER BY SATorder"),
             (std::vector<std::string>{"1", "1", "2"}));

    // New rows honour ignore files; what a row leaves out and takes besides is stored with
    // it, and its line shows its excludes.
    const std::string site = window.Dir / "site";
    MakeFile(site + "/index.html");
    window.Sources()->clearSelection();
    window.Dialogs.push_back([&](QDialog& dialog) {
      auto& picker = dynamic_cast<TOpenDirectoryForm&>(dialog);
      QTest::keyClicks(picker.ExcludeEdit, "node_modules/; *.min.js ;");
      picker.HiddenCheckBox->setChecked(true);
      return ChooseDirectory(site, "*", 1, true)(dialog);
    });
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(window.StoredSources().back(), "<D+><UTF-8> " + site + "/*  excluding node_modules/; *.min.js");
    QCOMPARE(TSourceWindow::Shown(window.Sources()), window.StoredSources());
    QCOMPARE(test::QueryRows(window.DbPath, "SELECT SRLexcludes, SRLignoreFiles, SRLhidden FROM sourcerules, "
                                            "sourcetargets ON SRLrowID = SATID ORDER BY SATorder"),
             (std::vector<std::string>{"|1|0", "|1|0", "|1|0", "node_modules/\n*.min.js|1|1"}));
  }

  // The file dialog opens first in the home directory, then in the folder of the file
  // chosen last.
  void AddFileTargetsTheOutputDirectoryBesideItWithNoFilter() {
    TSourceWindow window;
    const test::TTemporaryHome home(window.Dir / "home");
    const std::string file = window.Dir / "data/a.txt";
    MakeFile(file);
    std::vector<std::string> folders;
    const auto folderShown = [&folders](QDialog& dialog) {
      folders.push_back(dynamic_cast<TOpenFileDialog&>(dialog).directory().absolutePath().toStdString());
    };
    QString title;
    QStringList codings;
    int offered = -1;
    bool mustExist = false;
    window.Dialogs.push_back([&](QDialog& dialog) {
      auto& files = dynamic_cast<TOpenFileDialog&>(dialog);
      title = files.windowTitle();
      for (int i = 0; i < files.CodingComboBox->count(); ++i) codings << files.CodingComboBox->itemText(i);
      offered = files.CodingComboBox->currentIndex();
      mustExist = files.fileMode() == QFileDialog::ExistingFile;
      folderShown(dialog);
      return ChooseFile(file, 0)(dialog);
    });
    window.Click("SoPgAddFileBitBtn");
    window.Dialogs.push_back([&](QDialog& dialog) {
      folderShown(dialog);
      return int(QDialog::Rejected);
    });
    window.Click("SoPgAddFileBitBtn");
    QCOMPARE(folders, (std::vector<std::string>{window.Dir / "home", window.Dir / "data"}));
    QCOMPARE(title, QString("Select Source file"));
    QCOMPARE(codings,
             QStringList({"ANSI", "UTF-8", "UTF-16 LE (by BOM or Little Endian)", "UTF-16 BE (by BOM or Big Endian)"}));
    QCOMPARE(offered, 1);
    QVERIFY(mustExist);
    QCOMPARE(window.StoredSources(), TLines{"<F><ANSI> " + file});
    QCOMPARE(window.StoredTargets(), TLines{"<F><ANSI> " + window.Dir / "data/output/a.txt"});
    TSourceTarget row{.SATisDir = -1, .SATfilter = "unread", .SATsame = -1, .SATaddPre = -1, .SATaddPost = -1};
    int order = 0;
    QVERIFY(window.Store.ReadSource(window.Store.SQLQuery, TProfileId(window.Profile),
                                    test::SourceRowKey(window.DbPath, window.Profile, 0), row, order));
    QCOMPARE(row.SATfilter, std::string());
    QCOMPARE(row.SATisDir + row.SATsame + row.SATaddPre + row.SATaddPost, 0);
  }

  void ANewRowGoesBeforeTheSelectedOneWhichStaysSelected() {
    TSourceWindow window({"/r1", "/r2", "/r3", "/r4"});
    const std::string file = window.Dir / "new.txt";
    MakeFile(file);
    test::ClickRow(window.Sources(), 2);
    window.Dialogs.push_back(ChooseFile(file, 1));
    window.Click("SoPgAddFileBitBtn");
    QCOMPARE(window.StoredSources(),
             (TLines{"<F><UTF-8> /r1", "<F><UTF-8> /r2", "<F><UTF-8> " + file, "<F><UTF-8> /r3", "<F><UTF-8> /r4"}));
    QCOMPARE(window.Sources()->SelectedRow(), 3);
    QCOMPARE(window.Targets()->SelectedRow(), 3);
    QCOMPARE(window.LocationOffered(), std::string("/r3.out"));
  }

  // Files and folders dropped on the Source tab's list, or anywhere on the window, become
  // rows as Add does make them (a folder with the filter "*"), in the order dropped, before
  // the selected row; what is neither a file nor a folder is passed over. The window shows
  // the Source tab.
  void DroppedFilesAndFoldersBecomeRowsAsAddMakesThem() {
    TSourceWindow window({"/r1", "/r2"});
    const std::string file = window.Dir / "data/a.txt", folder = window.Dir / "pages";
    MakeFile(file);
    MakeFile(folder + "/index.html");
    test::ClickRow(window.Sources(), 1);
    QVERIFY(Drop(window.Sources()->viewport(), {file, folder, window.Dir / "missing.txt"}));
    QCOMPARE(window.StoredSources(),
             (TLines{"<F><UTF-8> /r1", "<F><UTF-8> " + file, "<D><UTF-8> " + folder + "/*", "<F><UTF-8> /r2"}));
    QCOMPARE(window.StoredTargets()[1], "<F><UTF-8> " + window.Dir / "data/output/a.txt");
    QCOMPARE(window.StoredTargets()[2], "<D><UTF-8> " + folder + "/output/");
    QCOMPARE(window.Sources()->SelectedRow(), 3);

    // On the Batch tab, the drop lands on the Source tab, which then shows the new row.
    test::ShowTab(window, 0);
    const std::string other = window.Dir / "data/b.txt";
    MakeFile(other);
    QVERIFY(Drop(window.Find<QWidget>("BaPgProfileListBox"), {other}));
    QCOMPARE(window.Find<QTabWidget>("MainPageControl")->currentIndex(), 1);
    QCOMPARE(TSourceWindow::Shown(window.Sources()), window.StoredSources());
    QCOMPARE(window.StoredSources().size(), std::size_t(5));
    QVERIFY(window.Messages.empty());
  }

  // A source the profile has already (the same kind of row, path and filter) is not added
  // again; the user is told which, and the other sources dropped with it are added, each
  // once. The same folder with another filter is another source.
  void ASourceThatIsThereAlreadyIsRefused() {
    TSourceWindow window;
    const std::string file = window.Dir / "a.txt", folder = window.Dir / "data";
    MakeFile(file);
    MakeFile(folder + "/b.txt");
    window.Dialogs.push_back(ChooseFile(file, 1));
    window.Click("SoPgAddFileBitBtn");
    window.Dialogs.push_back(ChooseDirectory(folder, "*", 1));
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(window.StoredSources().size(), std::size_t(2));

    window.Dialogs.push_back(ChooseFile(file, 0));
    window.Click("SoPgAddFileBitBtn");
    QCOMPARE(window.Messages.size(), std::size_t(1));
    QCOMPARE(window.Messages.back().Text, QString::fromStdString("The profile has this source already:\n" + file));
    QVERIFY(Drop(window.Sources()->viewport(), {window.Dir / "data/b.txt", folder, window.Dir / "data/b.txt"}));
    QCOMPARE(window.Messages.back().Text,
             QString::fromStdString("The profile has this source already:\n" + folder + "/*"));
    // Before the selected row, a.txt's.
    QCOMPARE(window.StoredSources(),
             (TLines{"<D><UTF-8> " + folder + "/*", "<F><UTF-8> " + folder + "/b.txt", "<F><UTF-8> " + file}));

    window.Dialogs.push_back(ChooseDirectory(folder, "*.txt", 1));
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(window.StoredSources().size(), std::size_t(4));
    QCOMPARE(window.Messages.size(), std::size_t(2));
  }

  void AListThatGetsTheFocusChoosesNoRowByItself() {
    TSourceWindow window({"/a", "/b"});
    window.Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.Form));
    test::ShowTab(window, 0);
    window.Find<QLineEdit>("BaPgBatchNameEdit")->setFocus();
    // Leaving a page moves the focus into the next one, here onto the list.
    test::ShowTab(window, 1);
    QVERIFY(window.Sources()->hasFocus());
    QCOMPARE(window.Sources()->SelectedRow(), -1);
    window.Click("SoPgAddFileBitBtn");  // cancelled
    QTest::keyClick(window.Sources(), Qt::Key_Down);
    QCOMPARE(window.Sources()->SelectedRow(), 0);
  }

  void WithoutAProfileTheAddButtonsSayWhereToChooseOne() {
    test::TFormFixture window;
    test::ShowTab(window, 1);
    bool shown = false;
    for (const char* button : {"SoPgAddDirBitBtn", "SoPgAddFileBitBtn"}) {
      window.Dialogs.push_back([&shown](QDialog&) {
        shown = true;
        return int(QDialog::Rejected);
      });
      QTest::mouseClick(window.Find<QPushButton>(button), Qt::LeftButton);
      QCOMPARE(window.Messages.back().Icon, QMessageBox::Question);
      QCOMPARE(window.Messages.back().Text, QString("Select Profile first in Batch tab."));
      QVERIFY(!shown);
      window.Dialogs.clear();
    }
  }

  void ACancelledPickerAddsNothing() {
    TSourceWindow window({"/r1"});
    window.Click("SoPgAddDirBitBtn");
    window.Click("SoPgAddFileBitBtn");
    QCOMPARE(window.StoredSources(), TLines{"<F><UTF-8> /r1"});
  }

  void MoveAndRemoveActOnTheSelectedRow() {
    TSourceWindow window({"/a", "/b", "/c"});
    auto sources = [&window] {
      TLines lines;
      for (const std::string& line : window.StoredSources())
        lines.push_back(line.substr(std::string("<F><UTF-8> ").size()));
      return lines;
    };
    test::ClickRow(window.Sources(), 0);
    window.Click("SoPgMoveUpBitBtn");
    test::ClickRow(window.Sources(), 2);
    window.Click("SoPgMoveDownBitBtn");
    QCOMPARE(sources(), (TLines{"/a", "/b", "/c"}));

    test::ClickRow(window.Sources(), 1);
    window.Click("SoPgMoveUpBitBtn");
    QCOMPARE(sources(), (TLines{"/b", "/a", "/c"}));
    QCOMPARE(window.Sources()->SelectedRow(), 0);
    window.Click("SoPgMoveDownBitBtn");
    window.Click("SoPgMoveDownBitBtn");
    QCOMPARE(sources(), (TLines{"/a", "/c", "/b"}));
    QCOMPARE(window.Sources()->SelectedRow(), 2);
    QCOMPARE(TSourceWindow::Shown(window.Sources()), window.StoredSources());

    // Removing the last row leaves none selected and the Target controls as they were.
    window.Click("SoPgRemoveBitBtn");
    QCOMPARE(sources(), (TLines{"/a", "/c"}));
    QCOMPARE(window.Sources()->SelectedRow(), -1);
    QVERIFY(window.Find<QPushButton>("TaPgLocationBitBtn")->isEnabled());
    window.Click("SoPgRemoveBitBtn");
    QCOMPARE(sources(), (TLines{"/a", "/c"}));

    // Removing another selects the row that followed.
    test::ClickRow(window.Sources(), 0);
    window.Click("SoPgRemoveBitBtn");
    QCOMPARE(sources(), TLines{"/c"});
    QCOMPARE(window.Sources()->SelectedRow(), 0);
    QCOMPARE(window.LocationOffered(), std::string("/c.out"));
  }

  // After a Ctrl + click cleared the selection, a new row goes to the end and Move Up,
  // Move Down and Remove do nothing; the Target tab shows no row.
  void WithTheSelectionClearedANewRowGoesLastAndNothingMoves() {
    TSourceWindow window({"/a", "/b", "/c"});
    const std::string file = window.Dir / "new.txt";
    MakeFile(file);
    test::ClickRow(window.Sources(), 1);
    QVERIFY(window.Find<QPushButton>("TaPgLocationBitBtn")->isEnabled());
    test::ClickRow(window.Sources(), 1, Qt::ControlModifier);
    QCOMPARE(window.Sources()->SelectedRow(), -1);
    QCOMPARE(window.Targets()->SelectedRow(), -1);
    QVERIFY(!window.Find<QPushButton>("TaPgLocationBitBtn")->isEnabled());
    const TLines rows{"<F><UTF-8> /a", "<F><UTF-8> /b", "<F><UTF-8> /c"};
    for (const char* button : {"SoPgMoveDownBitBtn", "SoPgMoveUpBitBtn", "SoPgRemoveBitBtn"}) {
      window.Click(button);
      QVERIFY2(window.StoredSources() == rows, button);
    }
    window.Dialogs.push_back(ChooseFile(file, 1));
    window.Click("SoPgAddFileBitBtn");
    QCOMPARE(window.StoredSources(), (TLines{"<F><UTF-8> /a", "<F><UTF-8> /b", "<F><UTF-8> /c", "<F><UTF-8> " + file}));
    QCOMPARE(window.Sources()->SelectedRow(), 0);
  }

  void ThePickerKeepsDirectoryFilterAndCodingBetweenShowings() {
    TSourceWindow window;
    const std::string data = window.Dir / "data";
    MakeFile(data + "/a.txt");
    window.Dialogs.push_back(ChooseDirectory(data, "*.log", 3));
    window.Click("SoPgAddDirBitBtn");
    QString directory, filter;
    int coding = -1;
    window.Dialogs.push_back([&](QDialog& dialog) {
      auto& picker = dynamic_cast<TOpenDirectoryForm&>(dialog);
      directory = picker.Directory();
      filter = picker.FilterEdit->text();
      coding = picker.CodingComboBox->currentIndex();
      return int(QDialog::Rejected);
    });
    window.Click("SoPgAddDirBitBtn");
    QCOMPARE(directory.toStdString(), data);
    QCOMPARE(filter, QString("*.log"));
    QCOMPARE(coding, 3);
  }
};

QTEST_MAIN(SourcetabTest)
#include "Sourcetab_test.moc"
