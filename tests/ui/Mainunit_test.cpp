// The window's frame: its start (the settings database opened, checked and given its tables
// when the window is first shown; the program ends with the check's message when it is not
// usable), the header, the Open Batch button with its recent-batches menu, and the About
// button. The runs have a file of their own.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"
#include "ui/Aboutformunit.h"
#include "ui/Controlcheck.h"
#include "ui/Dialogseam.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"
#include "ui/Selectformunit.h"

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

  // Batches of the one profile "P", opened in this order, so the last is the most recent.
  static std::vector<int> OpenBatches(test::TFormFixture& fixture, std::initializer_list<const char*> names) {
    const int profile = test::AddCopyProfile(fixture.DbPath, "P");
    std::vector<int> batches;
    for (const char* name : names) {
      batches.push_back(test::AddBatch(fixture.DbPath, name, {profile}));
      fixture.OpenBatch(batches.back());
    }
    return batches;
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

  void FrameHasItsCaption() {
    test::TTempDir dir;
    TMainDataModule store(dir / "qln.dat");
    TMainForm form(store);
    QCOMPARE(form.windowTitle(), QString("QLN - Quillon"));
    QVERIFY(form.findChild<QLabel*>("StateStaticText"));
  }

  void NineTabsInIndexOrderWithBatchActive() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
    QVERIFY(tabs);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    QCOMPARE(captions,
             QStringList({"Batch", "Source", "Range", "Triggers", "Selection", "Action", "Target", "Log", "Preview"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->text(), QString("<Batch> : <Profile>"));
  }

  // Until the first refresh the design caption; then the batch's and the profile's names,
  // "<>" for none. A batch without profiles keeps the profile that was current.
  void HeaderShowsTheOpenBatchAndTheCurrentProfile() {
    test::TFormFixture fixture;
    auto* header = fixture.Find<QLabel>("BatchProfileStaticText");
    QCOMPARE(header->text(), QString("<Batch> : <Profile>"));
    const int profile = test::AddCopyProfile(fixture.DbPath, "Web pages");
    const int full = test::AddBatch(fixture.DbPath, "Nightly", {profile});
    const int empty = test::AddBatch(fixture.DbPath, "Empty", {});
    fixture.OpenBatch(empty);
    QCOMPARE(header->text(), QString("Empty : <>"));
    fixture.OpenBatch(full);
    QCOMPARE(header->text(), QString("Nightly : Web pages"));
    fixture.OpenBatch(empty);
    QCOMPARE(header->text(), QString("Empty : Web pages"));
    QCOMPARE(fixture.Form.CurrentProfileID(), profile);
  }

  // Two names of the longest length the edits take still show whole; short ones at the
  // header's full size.
  void HeaderShowsTwoLongNamesWhole() {
    test::TFormFixture fixture;
    auto* header = fixture.Find<QLabel>("BatchProfileStaticText");
    const std::string batchName = "Monthly Warehouse Web Mirrors2", profileName = "Rewrite HTML Headers And Menus";
    const int profile = test::AddCopyProfile(fixture.DbPath, profileName);
    fixture.OpenBatch(test::AddBatch(fixture.DbPath, batchName, {profile}));
    const QString text = QString::fromStdString(batchName + " : " + profileName);
    QCOMPARE(header->text(), text);
    QVERIFY(QFontMetrics(header->font()).horizontalAdvance(text) <= header->contentsRect().width());
    QVERIFY(header->font().bold());

    const int shortProfile = test::AddCopyProfile(fixture.DbPath, "Web");
    fixture.OpenBatch(test::AddBatch(fixture.DbPath, "Nightly", {shortProfile}));
    QCOMPARE(header->text(), QString("Nightly : Web"));
    QCOMPARE(header->font().pixelSize(), 16);
  }

  // A screen reader reads the header and the status line as they show, whatever changed
  // them: opening a batch, a new batch, a rename, a delete, a failed run.
  void HeaderAndStatusLineReadAsTheyShow() {
    test::TFormFixture fixture;
    auto* header = fixture.Find<QLabel>("BatchProfileStaticText");
    auto* status = fixture.Find<QLabel>("StateStaticText");
    // Every text of a store operation is read as it shows, not only the last.
    QStringList misread;
    fixture.Store.Callbacks.ShowStatus = [&, show = fixture.Store.Callbacks.ShowStatus](const std::string& text) {
      show(text);
      if (test::ReadName(status) != QString::fromStdString(text)) misread << QString::fromStdString(text);
    };
    const auto readAsShown = [&](const char* after) {
      QVERIFY2(test::ReadName(header) == header->text(), after);
      QVERIFY2(test::ReadName(status) == status->text(), after);
      QVERIFY2(misread.isEmpty(), qPrintable(misread.join(", ")));
    };
    readAsShown("start");
    QCOMPARE(header->accessibleDescription(), QString("Batch : Profile"));

    // A profile whose run fails: its source is missing.
    const int profile = test::AddCopyProfile(fixture.DbPath, "Pages");
    test::AddSourceTarget(fixture.DbPath, profile,
                          {.Source = fixture.Dir / "missing.txt", .Target = fixture.Dir / "out.txt"});
    const int batch = test::AddBatch(fixture.DbPath, "Nightly", {profile});
    const auto press = [&](const char* button) {
      QTest::mouseClick(fixture.Find<QPushButton>(button), Qt::LeftButton);
    };
    const auto typeAndPress = [&](const char* edit, const char* text, const char* button) {
      fixture.Find<QLineEdit>(edit)->selectAll();
      QTest::keyClicks(fixture.Find<QLineEdit>(edit), text);
      press(button);
    };
    const struct {
      const char* After;
      std::function<void()> Do;
      const char* Header;
    } steps[] = {
        {"OpenBatch", [&] { fixture.OpenBatch(batch); }, "Nightly : Pages"},
        {"New", [&] { typeAndPress("BaPgBatchNameEdit", "Weekly", "BaPgBatchNewBitBtn"); }, "Weekly : Pages"},
        {"Rename", [&] { typeAndPress("BaPgProfileNameEdit", "Web pages", "BaPgProfileRenameBitBtn"); },
         "Weekly : Web pages"},
        {"Delete",
         [&] {
           fixture.Answers = {QMessageBox::Yes};
           press("BaPgBatchDeleteBitBtn");
         },
         "<> : Web pages"},
        {"a failed run",
         [&] {
           press("ProfileExeBitBtn");
           QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form.Running(), 60000);
           QCOMPARE(fixture.Messages.back().Text, QString("Errors have occurred.\nSee Log tab."));
         },
         "<> : Web pages"},
    };
    for (const auto& step : steps) {
      step.Do();
      QVERIFY2(header->text() == step.Header, step.After);
      readAsShown(step.After);
    }
  }

  void OpenBatchShowsItsProfilesAndMakesTheFirstCurrent() {
    test::TFormFixture fixture;
    const int first = test::AddCopyProfile(fixture.DbPath, "First");
    const int second = test::AddCopyProfile(fixture.DbPath, "Second");
    const int batch = test::AddBatch(fixture.DbPath, "Nightly", {second, first});
    fixture.OpenBatch(batch);
    QCOMPARE(fixture.Form.CurrentBatchID(), batch);
    QCOMPARE(fixture.Form.CurrentProfileID(), second);
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->text(), QString("Nightly : Second"));
    QCOMPARE(fixture.Find<QListWidget>("BaPgProfileListBox")->count(), 2);
    QCOMPARE(fixture.Find<QLineEdit>("BaPgProfileNameEdit")->text(), QString("Second"));
    QVERIFY(!fixture.Find<QPushButton>("BaPgBatchRenameBitBtn")->isEnabled());
    QVERIFY(fixture.Find<QPushButton>("BaPgProfileAddBitBtn")->isEnabled());
  }

  // Before a batch was opened the menu has nothing to show and does not come up: an
  // empty menu would take the next click and keys unseen. Later it comes up as usual.
  void AnEmptyRecentMenuLeavesTheWindowAsItWas() {
    test::TFormFixture fixture;
    QVERIFY(test::Activate(fixture.Form));
    auto* menu = fixture.Find<QMenu>("OpenBatchPopupMenu");
    auto* button = fixture.Find<QPushButton>("BatchOpenBitBtn");
    test::ClickInWindow(button, QPoint(30, 12));
    QCOMPARE(menu->actions().size(), qsizetype(5));
    for (QAction* item : menu->actions()) QVERIFY(!item->isVisible());
    QVERIFY(!menu->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    auto* name = fixture.Find<QLineEdit>("BaPgBatchNameEdit");
    test::ClickInWindow(name, QPoint(10, 10));
    QVERIFY(name->hasFocus());
    test::PressInWindow(fixture.Form, Qt::Key_Down);
    QVERIFY(name->hasFocus());

    OpenBatches(fixture, {"Alpha", "Beta"});
    button->setFocus(Qt::TabFocusReason);
    test::PressInWindow(fixture.Form, Qt::Key_Down);
    QVERIFY(menu->isVisible());
    QStringList shown;
    for (QAction* item : menu->actions())
      if (item->isVisible()) shown << item->text();
    QCOMPARE(shown, QStringList({"Beta", "Alpha"}));
    test::PressInWindow(fixture.Form, Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QVERIFY(button->hasFocus());
  }

  // Items 1 to 3 name the batches most recent first; choosing one opens it and makes it
  // the most recent.
  void RecentMenuListsTheLastOpenedBatchesFirst() {
    test::TFormFixture fixture;
    const std::vector<int> batches = OpenBatches(fixture, {"Alpha", "B&B", "Gamma"});
    auto* menu = fixture.Find<QMenu>("OpenBatchPopupMenu");
    // The menu as the button's arrow part opens it, each time filled afresh.
    const auto shown = [&] {
      QTest::mouseClick(fixture.Find<QPushButton>("BatchOpenBitBtn"), Qt::LeftButton, {}, QPoint(30, 12));
      QStringList texts;
      for (int n = 1; n <= 5; ++n) {
        auto* item = menu->findChild<QAction*>(QString("OpenInfo%1MenuItem").arg(n));
        if (item && item->isVisible()) texts << item->text();
      }
      return texts;
    };
    QCOMPARE(shown(), QStringList({"Gamma", "B&&B", "Alpha"}));
    QVERIFY(menu->isVisible());
    for (int n = 1; n <= 5; ++n) QVERIFY(menu->findChild<QAction*>(QString("OpenInfo%1MenuItem").arg(n)));
    menu->findChild<QAction*>("OpenInfo3MenuItem")->trigger();
    QCOMPARE(fixture.Form.CurrentBatchID(), batches[0]);
    menu->close();
    QCOMPARE(shown(), QStringList({"Alpha", "Gamma", "B&&B"}));
    menu->close();
  }

  // The menu opens upwards when fewer rows than its items less one fit below the button.
  void RecentMenuOpensUpwardsWhenTooFewRowsFitBelow() {
    const QRect button(661, 0, 37, 25);
    const struct {
      int WorkAreaBottom;
      int ItemCount;
      bool Upwards;
    } cases[] = {
        {25 + 4 * 23, 5, false},     // exactly 4 rows of 23 below
        {25 + 4 * 23 - 1, 5, true},  // one pixel short of the fourth row
        {25 + 3 * 23, 4, false},     // a menu of 4 needs 3 rows
        {25, 1, false},              // one item needs no room below
        {25 + 22, 2, true},          // not one whole row
    };
    for (const auto& c : cases) {
      QCOMPARE(RecentBatchMenuOpensUpwards(c.WorkAreaBottom, button, 23, c.ItemCount), c.Upwards);
      QCOMPARE(RecentBatchMenuOpensUpwards(c.WorkAreaBottom + 300, button.translated(0, 300), 23, c.ItemCount),
               c.Upwards);
    }
  }

  // The left part of the Open Batch button opens the picker, the part past 22 pixels and
  // the Down-arrow key the recent menu.
  void OpenBatchButtonPicksOrShowsTheRecentMenu() {
    test::TFormFixture fixture;
    const int profile = test::AddCopyProfile(fixture.DbPath, "P");
    const int batch = test::AddBatch(fixture.DbPath, "Picked", {profile});
    auto* button = fixture.Find<QPushButton>("BatchOpenBitBtn");
    auto* menu = fixture.Find<QMenu>("OpenBatchPopupMenu");
    QString caption;
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      caption = dialog.windowTitle();
      auto& picker = static_cast<TSelectForm&>(dialog);
      picker.SelectListBox->item(0)->setSelected(true);
      return int(QDialog::Accepted);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(22, 12));
    QCOMPARE(caption, QString("Select Batch"));
    QCOMPARE(fixture.Form.CurrentBatchID(), batch);
    QCOMPARE(fixture.Form.CurrentProfileID(), profile);
    QVERIFY(!menu->isVisible());
    // The pointer over the arrow part: the button opens the menu, by the keyboard too.
    QTest::mouseMove(button, QPoint(23, 12));
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(menu->isVisible());
    menu->close();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(23, 12));
    QVERIFY(menu->isVisible());
    QVERIFY(fixture.Dialogs.empty());
    menu->close();
  }

  // The Down-arrow key released on the Open Batch button opens the menu and leaves the
  // focus where it was; in the menu Down and Up move, Enter chooses, Escape closes.
  void TheDownKeyOpensTheRecentMenuWhoseKeysChoose() {
    test::TFormFixture fixture;
    const std::vector<int> batches = OpenBatches(fixture, {"Alpha", "Beta", "Gamma"});
    QVERIFY(test::Activate(fixture.Form));
    auto* button = fixture.Find<QPushButton>("BatchOpenBitBtn");
    auto* menu = fixture.Find<QMenu>("OpenBatchPopupMenu");
    button->setFocus(Qt::TabFocusReason);
    QTest::keyPress(fixture.Form.windowHandle(), Qt::Key_Down);
    QVERIFY(button->hasFocus());
    QVERIFY(!menu->isVisible());
    QTest::keyRelease(fixture.Form.windowHandle(), Qt::Key_Down);
    QVERIFY(menu->isVisible());
    test::PressInWindow(fixture.Form, Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QVERIFY(button->hasFocus());
    // The keypad's Down key alike; with Shift held the key is not the menu's.
    QTest::keyClick(fixture.Form.windowHandle(), Qt::Key_Down, Qt::KeypadModifier);
    QVERIFY(menu->isVisible());
    test::PressInWindow(fixture.Form, Qt::Key_Escape);
    QTest::keyClick(fixture.Form.windowHandle(), Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(!menu->isVisible());
    button->setFocus(Qt::TabFocusReason);

    // Down to Gamma, Beta, Alpha, Up to Beta: Enter opens Beta.
    test::PressInWindow(fixture.Form, Qt::Key_Down);
    QVERIFY(menu->isVisible());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) test::PressInWindow(fixture.Form, key);
    QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QString("Beta"));
    test::PressInWindow(fixture.Form, Qt::Key_Return);
    QVERIFY(!menu->isVisible());
    QCOMPARE(fixture.Form.CurrentBatchID(), batches[1]);
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->text(), QString("Beta : P"));
  }

  void AboutButtonShowsTheProgramsTexts() {
    test::TFormFixture fixture;
    std::array<QString, 6> texts;
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      texts = static_cast<TAboutForm&>(dialog).Texts;
      return int(QDialog::Accepted);
    });
    QTest::mouseClick(fixture.Find<QPushButton>("AboutBitBtn"), Qt::LeftButton);
    QCOMPARE(texts[0], QString("About QLN"));
    QCOMPARE(texts[2], QString("QLN"));
    QCOMPARE(texts[3], QString());
    QCOMPARE(texts[4], QString("Version 1.00"));
    QVERIFY(!texts[1].isEmpty() && !texts[5].isEmpty());
  }

  // Screen readers and tests find every control of the frame and the dialogs by name.
  void EveryFrameControlHasItsNames() {
    test::TFormFixture fixture;
    const char* frame[] = {
        "TopPanel",        "MainPanel",        "BottomPanel",       "AboutBitBtn",        "BatchProfileStaticText",
        "BatchOpenBitBtn", "ProfileExeBitBtn", "BatchExeBitBtn",    "StopBitBtn",         "StateStaticText",
        "ExeProgressBar",  "MainPageControl",  "LoPgMemo",          "OpenBatchPopupMenu", "SelectListBox",
        "PreviewBitBtn",   "PrPgMemo",         "PrPgFindEdit",      "PrPgCutStaticText",  "SelectOkBitBtn",
        "LogoImage",       "FrontPaintBox",    "HiddenPanel",       "AuthorLabel",        "Bevel1",
        "OkBitBtn",        "UndoBitBtn",       "PreviewBatchBitBtn"};
    for (const char* name : frame) {
      auto* control = fixture.Find<QWidget>(name);
      QVERIFY2(control, name);
      QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    for (const char* name : {"BatchOpenBitBtn", "ProfileExeBitBtn", "PreviewBitBtn", "BatchExeBitBtn",
                             "PreviewBatchBitBtn", "UndoBitBtn", "StopBitBtn"}) {
      QVERIFY2(!fixture.Find<QPushButton>(name)->icon().isNull(), name);
      QVERIFY2(!fixture.Find<QPushButton>(name)->toolTip().isEmpty(), name);
    }
    // Nothing in the window or its two dialogs goes without its names, the tabs included.
    QCOMPARE(test::UnnamedControls(&fixture.Form), QStringList());
    QCOMPARE(test::UnnamedControls(fixture.Find<TSelectForm>("SelectForm")), QStringList());
    QCOMPARE(test::UnnamedControls(fixture.Find<TAboutForm>("AboutForm")), QStringList());
  }

  // From the keyboard alone: the tool buttons left to right, then the tabs, and on the
  // Batch, Source, Target and Log tabs their controls in reading order.
  void TheTabKeyGoesThroughTheFrameAndTheTabsInReadingOrder() {
    test::TFormFixture fixture;
    QCOMPARE(test::TabStops(&fixture.Form, fixture.Find<QWidget>("TopPanel")),
             QStringList({"AboutBitBtn", "BatchOpenBitBtn", "ProfileExeBitBtn", "PreviewBitBtn", "BatchExeBitBtn",
                          "PreviewBatchBitBtn", "UndoBitBtn", "StopBitBtn"}));
    QCOMPARE(
        test::TabStops(&fixture.Form, fixture.Find<QWidget>("BaPg")),
        QStringList({"BaPgBatchNameEdit", "BaPgBatchRenameBitBtn", "BaPgBatchNewBitBtn", "BaPgBatchCopyBitBtn",
                     "BaPgBatchDeleteBitBtn", "BaPgBatchExportBitBtn", "BaPgBatchImportBitBtn", "BaPgProfileNameEdit",
                     "BaPgProfileRenameBitBtn", "BaPgProfileNewBitBtn", "BaPgProfileCopyBitBtn",
                     "BaPgProfileDeleteBitBtn", "BaPgProfileListBox", "BaPgProfileAddBitBtn", "BaPgProfileUpBitBtn",
                     "BaPgProfileDownBitBtn", "BaPgProfileRemoveBitBtn"}));
    QCOMPARE(test::TabStops(&fixture.Form, fixture.Find<QWidget>("SoPg")),
             QStringList({"SoPgListBox", "SoPgAddDirBitBtn", "SoPgAddFileBitBtn", "SoPgMoveUpBitBtn",
                          "SoPgMoveDownBitBtn", "SoPgRemoveBitBtn"}));
    QCOMPARE(test::TabStops(&fixture.Form, fixture.Find<QWidget>("TaPg")),
             QStringList({"TaPgListBox", "TaPgSameFileCheckBox", "TaPgLocationBitBtn", "TaPgAddStartCheckBox",
                          "TaPgAddStartEdit", "TaPgAddEndCheckBox", "TaPgAddEndEdit"}));
    QCOMPARE(test::TabStops(&fixture.Form, fixture.Find<QWidget>("LoPg")),
             QStringList({"LoPgFileListView", "LoPgMemo"}));
    QCOMPARE(test::TabStops(&fixture.Form, fixture.Find<QWidget>("PrPg")),
             QStringList({"PrPgFileListView", "PrPgMemo", "PrPgFindEdit"}));

    // Pressed for real: from the About button over the enabled tool buttons to the tabs,
    // and on into the Batch tab, where with no batch open Import is the first button on.
    fixture.Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.Form));
    fixture.Find<QPushButton>("AboutBitBtn")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 9; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      visited << (focus->objectName().startsWith("qt_") ? QString("tabs") : focus->objectName());
    }
    QCOMPARE(visited,
             QStringList({"BatchOpenBitBtn", "ProfileExeBitBtn", "PreviewBitBtn", "BatchExeBitBtn",
                          "PreviewBatchBitBtn", "UndoBitBtn", "tabs", "BaPgBatchNameEdit", "BaPgBatchImportBitBtn"}));
  }

  // With a batch open, its profile chosen and a row of it chosen on each tab, the Tab key
  // alone goes from the tab bar through every enabled control of the Batch, Source and
  // Target tabs in the order of the layout, and at each stop the control it reached is
  // the one a screen reader is told has the focus: no list's row claims it as well.
  void TheTabKeyReachesEveryEnabledControlAndOnlyItReadsAsFocused() {
    test::TFormFixture fixture;
    const int profile = test::AddCopyProfile(fixture.DbPath, "Pages");
    test::AddSourceTarget(
        fixture.DbPath, profile,
        {.IsDir = true, .Source = "/data/", .Filter = "*.txt", .Target = "/data/output/", .AddPre = true});
    const int other = test::AddCopyProfile(fixture.DbPath, "Other");
    fixture.OpenBatch(test::AddBatch(fixture.DbPath, "Nightly", {profile, other}));
    QVERIFY(test::Activate(fixture));
    const struct {
      int Tab;
      const char* List;
      QStringList Layout;  // the page's controls in the order of the layout
    } pages[] = {
        {0,
         "BaPgProfileListBox",
         {"BaPgBatchNameEdit", "BaPgBatchRenameBitBtn", "BaPgBatchNewBitBtn", "BaPgBatchCopyBitBtn",
          "BaPgBatchDeleteBitBtn", "BaPgBatchExportBitBtn", "BaPgBatchImportBitBtn", "BaPgProfileNameEdit",
          "BaPgProfileRenameBitBtn", "BaPgProfileNewBitBtn", "BaPgProfileCopyBitBtn", "BaPgProfileDeleteBitBtn",
          "BaPgProfileListBox", "BaPgProfileAddBitBtn", "BaPgProfileUpBitBtn", "BaPgProfileDownBitBtn",
          "BaPgProfileRemoveBitBtn"}},
        {1,
         "SoPgListBox",
         {"SoPgListBox", "SoPgAddDirBitBtn", "SoPgAddFileBitBtn", "SoPgMoveUpBitBtn", "SoPgMoveDownBitBtn",
          "SoPgRemoveBitBtn"}},
        {6,
         "TaPgListBox",
         {"TaPgListBox", "TaPgSameFileCheckBox", "TaPgLocationBitBtn", "TaPgAddStartCheckBox", "TaPgAddStartEdit",
          "TaPgAddEndCheckBox", "TaPgAddEndEdit"}},
    };
    for (const auto& page : pages) {
      fixture.Find<QTabWidget>("MainPageControl")->setCurrentIndex(page.Tab);
      test::ClickRow(fixture.Find<QListWidget>(page.List), 0);
      QStringList enabled;
      for (const QString& name : page.Layout)
        if (fixture.Find<QWidget>(name.toLatin1().constData())->isEnabled()) enabled << name;
      QVERIFY(enabled.size() >= 6);
      QWidget* pageWidget = fixture.Find<QTabWidget>("MainPageControl")->currentWidget();
      fixture.Find<QTabWidget>("MainPageControl")->tabBar()->setFocus(Qt::TabFocusReason);
      QStringList reached;
      for (int press = 0; press < 2 * (enabled.size() + 5); ++press) {
        test::PressInWindow(fixture.Form, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(test::FocusedElsewhere(&fixture.Form, focus), QStringList());
        if (pageWidget->isAncestorOf(focus) && !reached.contains(focus->objectName())) reached << focus->objectName();
      }
      QCOMPARE(reached, enabled);
    }
  }

  void FirstShowCreatesTheTablesOfADeliveredDatabase() {
    test::TTempDir dir;
    std::string path = dir / "qln.dat";
    test::MakeDeliveredDatabase(path);
    TMainDataModule store(path);
    TMainForm form(store);
    form.show();
    QTRY_VERIFY(store.SQLiteConnect.Connected());
    QTRY_COMPARE(TableCount(path), 11);  // with the row rules' and the pattern settings' tables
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
