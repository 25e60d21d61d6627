#pragma once
// The window tests' fixture: a main window on a fresh settings database with its nine
// tables in a temporary directory, shown and ready. Its message boxes and modal dialogs
// are answered by the test, so nothing ever blocks.

#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"
#include "ui/Temporaryhome.h"

namespace qln::test {

struct TShownMessage {
  QMessageBox::Icon Icon;
  QString Text;
  QMessageBox::StandardButtons Buttons;
};

class TFormFixture {
 public:
  TFormFixture()
      : ConfigHome("XDG_CONFIG_HOME", Dir / "config"),
        DbPath(PrepareDatabase(Dir / "qln.dat")),
        Store(DbPath),
        Form(Store) {
    TDialogSeam::Replace([this](QWidget*, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
      Messages.push_back({icon, text, buttons});
      if (Answers.empty()) return defaultButton;
      const QMessageBox::StandardButton answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
    TDialogSeam::ReplaceExec([this](QDialog& dialog) {
      if (Dialogs.empty()) return int(QDialog::Rejected);
      const auto script = std::move(Dialogs.front());
      Dialogs.pop_front();
      return script(dialog);
    });
    Form.show();
    Ready = QTest::qWaitFor([this] { return Store.SQLiteConnect.Connected(); });
  }
  ~TFormFixture() {
    TDialogSeam::Replace(nullptr);
    TDialogSeam::ReplaceExec(nullptr);
  }
  TFormFixture(const TFormFixture&) = delete;
  TFormFixture& operator=(const TFormFixture&) = delete;

  // The control named `name`, or nullptr.
  template <class TControl>
  TControl* Find(const char* name) const {
    return Form.findChild<TControl*>(QString::fromLatin1(name));
  }

  // Opens batch `batchId` as the user does: the Open Batch button's picker, where the batch
  // is chosen by its name.
  void OpenBatch(int batchId) {
    const std::vector<std::string> names =
        QueryRows(DbPath, "SELECT BTname FROM batchtypes WHERE BTID = " + std::to_string(batchId));
    QCOMPARE(names.size(), std::size_t(1));
    bool chosen = false;
    Dialogs.push_back([&chosen, name = QString::fromStdString(names.front())](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>("SelectListBox");
      const QList<QListWidgetItem*> items = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
      if (items.size() != 1) return int(QDialog::Rejected);
      list->setCurrentItem(items.front());
      chosen = true;
      return int(QDialog::Accepted);
    });
    // The button's left part: its right part opens the recent batches.
    QTest::mouseClick(Find<QPushButton>("BatchOpenBitBtn"), Qt::LeftButton, {}, QPoint(10, 12));
    QVERIFY2(chosen, "the picker did not list the batch");
  }
  // Makes profile `profileId` current as the user does: a batch of its own, opened.
  void MakeCurrent(int profileId) { OpenBatch(AddBatch(DbPath, "Of " + std::to_string(profileId), {profileId})); }

  TTempDir Dir;
  // Each window starts with no size kept from another.
  TScopedEnvironment ConfigHome;
  std::string DbPath;
  TMainDataModule Store;
  TMainForm Form;
  bool Ready = false;  // the window opened its database

  // Every message box shown, in order. Each is answered by the next of Answers, or by its
  // default button when none is left.
  std::vector<TShownMessage> Messages;
  std::deque<QMessageBox::StandardButton> Answers;
  // Each modal dialog is handed to the next script, which works it as a user would and
  // returns its result; with no script left it is cancelled.
  std::deque<std::function<int(QDialog&)>> Dialogs;

 private:
  static std::string PrepareDatabase(const std::string& path) {
    MakeDatabaseWithTables(path);
    return path;
  }
};

// The key of profile `profile`'s source/target row shown at `row`.
inline TSourceRowId SourceRowKey(const std::string& dbPath, int profile, int row) {
  const std::vector<std::string> keys = QueryRows(
      dbPath, "SELECT SATID FROM sourcetargets WHERE SATprofileID = " + std::to_string(profile) + " ORDER BY SATorder");
  return TSourceRowId(std::stoi(keys.at(static_cast<std::size_t>(row))));
}

inline void ShowTab(TFormFixture& fixture, int tab) {
  fixture.Find<QTabWidget>("MainPageControl")->setCurrentIndex(tab);
}

// The window shown and active, so that focus moves as for a user.
inline bool Activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}
inline bool Activate(TFormFixture& fixture) { return fixture.Ready && Activate(fixture.Form); }

// Input as the window system delivers it: to the window, which hands a key to the control
// with the focus (or to an open menu) and a click to whatever lies under the pointer (an
// open menu first takes it).
inline void PressInWindow(QWidget& window, Qt::Key key) { QTest::keyClick(window.windowHandle(), key); }
inline void ClickInWindow(QWidget* control, QPoint at) {
  QWidget* window = control->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, at));
}

}  // namespace qln::test
