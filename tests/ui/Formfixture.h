#pragma once
// The window tests' fixture: a main window on a fresh settings database with its nine
// tables in a temporary directory, shown and ready. Its message boxes and modal dialogs
// are answered by the test, so nothing ever blocks.

#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "support/Testsupport.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"

namespace qln::test {

struct TShownMessage {
  QMessageBox::Icon Icon;
  QString Text;
  QMessageBox::StandardButtons Buttons;
};

class TFormFixture {
 public:
  TFormFixture() : DbPath(PrepareDatabase(Dir / "qln.dat")), Store(DbPath), Form(Store) {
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
  TControl* Find(const char* name) {
    return Form.findChild<TControl*>(QString::fromLatin1(name));
  }

  TTempDir Dir;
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
