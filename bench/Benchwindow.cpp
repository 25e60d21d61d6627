// Times what a user does with a large batch in the window, on a qln.dat that holds it
// (qln_benchdb's batch job makes one): opening the batch through the list picker until its
// list is painted, the picker of every profile (Add to List), copying a profile and deleting
// the copy, moving one down the list, and deleting a member; with "run", first running the
// whole batch from the window, its log shown line by line in the Log tab and its files in
// the list above it, with the longest time the window took to answer meanwhile. Runs under
// any Qt platform (QT_QPA_PLATFORM=offscreen without a display); the database is changed
// as a user's would be.
//
// Usage: qln_benchwindow DATABASE BATCH [run]
// Prints one line per step: its wall time in seconds, and the processor time the program
// took meanwhile (on a busy machine the fairer figure). Exit status 1 when a step did not
// do what it should.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "store/Maindatamoduleunit.h"
#include "ui/Dialogseam.h"
#include "ui/Mainunit.h"

namespace {

using namespace qln;

class TWindowBench {
 public:
  TWindowBench(const std::string& database, const QString& batch, bool run)
      : Store_(database), Form_(Store_), Batch_(batch), Run_(run) {
    // Every question is answered Yes; the picker takes the script of the step.
    TDialogSeam::Replace([](QWidget*, QMessageBox::Icon, const QString&, QMessageBox::StandardButtons,
                            QMessageBox::StandardButton) { return QMessageBox::Yes; });
    TDialogSeam::ReplaceExec([this](QDialog& dialog) {
      PickerShown_ = Clock_.elapsed();
      return Picker_ ? Picker_(dialog) : int(QDialog::Rejected);
    });
  }
  ~TWindowBench() {
    TDialogSeam::Replace(nullptr);
    TDialogSeam::ReplaceExec(nullptr);
  }

  bool Run() {
    Form_.show();
    if (!QTest::qWaitFor([this] { return Store_.SQLiteConnect.Connected(); })) return Fail("the window did not open");
    List_ = Form_.findChild<QListWidget*>("BaPgProfileListBox");
    auto* openButton = Form_.findChild<QPushButton*>("BatchOpenBitBtn");
    Picker_ = [this](QDialog& dialog) {
      auto* names = dialog.findChild<QListWidget*>("SelectListBox");
      const QList<QListWidgetItem*> found = names->findItems(Batch_, Qt::MatchExactly);
      if (found.isEmpty()) return int(QDialog::Rejected);
      found.front()->setSelected(true);
      return int(QDialog::Accepted);
    };
    Step("open the batch: picker shown", "open the batch: list shown",
         [&] { QTest::mouseClick(openButton, Qt::LeftButton, {}, QPoint(10, 12)); });
    const int members = List_->count();
    if (members == 0) return Fail("the batch did not open");
    std::printf("  (%d profiles in the batch)\n", members);
    if (Run_) {
      bool ended = false;
      // How long the window went without answering (a timer of 10 ms firing late), and how
      // many files its list showed halfway through the run.
      auto* files = Form_.findChild<QTreeWidget*>("LoPgFileListView");
      auto* bar = Form_.findChild<QProgressBar*>("ExeProgressBar");
      QElapsedTimer sinceTick;
      qint64 longest = 0;
      int listedHalfway = -1;
      QTimer tick;
      tick.setInterval(10);
      QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        if (listedHalfway < 0 && bar->value() >= bar->maximum() / 2) listedHalfway = files->topLevelItemCount();
      });
      Step(nullptr, "run the batch", [&] {
        Click("BatchExeBitBtn");
        sinceTick.start();
        tick.start();
        ended = QTest::qWaitFor([this] { return !Form_.Running(); }, 24 * 3600 * 1000);
        tick.stop();
      });
      if (!ended) return Fail("the run did not end");
      std::printf("  (%lld lines in the Log tab; the window answered within %lld ms at the longest; %d files "
                  "listed halfway, %d at the end)\n",
                  static_cast<long long>(Form_.findChild<QPlainTextEdit*>("LoPgMemo")->blockCount()),
                  static_cast<long long>(longest), listedHalfway, files->topLevelItemCount());
    }
    Picker_ = nullptr;
    Step("Add to List: picker of every profile shown", nullptr, [&] { Click("BaPgProfileAddBitBtn"); });
    Select(members / 2);
    Form_.findChild<QLineEdit*>("BaPgProfileNameEdit")->setText("Benchmark copy");
    Step(nullptr, "copy a profile", [&] { Click("BaPgProfileCopyBitBtn"); });
    // The copy is current, and in no batch.
    Step(nullptr, "delete a profile of no batch", [&] { Click("BaPgProfileDeleteBitBtn"); });
    if (Form_.CurrentProfileID() != 0) return Fail("the copy was not deleted");
    Select(members / 2);
    Step(nullptr, "move a profile down", [&] { Click("BaPgProfileDownBitBtn"); });
    Select(members / 2);
    Step(nullptr, "delete a profile of the batch", [&] { Click("BaPgProfileDeleteBitBtn"); });
    return List_->count() == members - 1 || Fail("the member was not deleted");
  }

 private:
  // Times `action` until the window has painted what it changed; prints the time until the
  // picker was shown (when `pickerLine` is given) and the whole time (when `line` is).
  void Step(const char* pickerLine, const char* line, const std::function<void()>& action) {
    PickerShown_ = -1;
    const std::clock_t start = std::clock();
    Clock_.start();
    action();
    QApplication::processEvents();
    Form_.repaint();
    const qint64 total = Clock_.elapsed();
    const double processor = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (pickerLine) std::printf("  %-45s %7.3f s\n", pickerLine, static_cast<double>(PickerShown_) / 1000);
    if (line) std::printf("  %-45s %7.3f s (processor %.3f s)\n", line, static_cast<double>(total) / 1000, processor);
  }
  void Click(const char* name) { QTest::mouseClick(Form_.findChild<QPushButton*>(name), Qt::LeftButton); }
  void Select(int row) {
    List_->setCurrentRow(row);
    QApplication::processEvents();
  }
  static bool Fail(const char* what) {
    std::fprintf(stderr, "qln_benchwindow: %s\n", what);
    return false;
  }

  TMainDataModule Store_;
  TMainForm Form_;
  QString Batch_;
  bool Run_ = false;
  QListWidget* List_ = nullptr;
  QElapsedTimer Clock_;
  qint64 PickerShown_ = -1;
  std::function<int(QDialog&)> Picker_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool run = argc == 4 && std::string(argv[3]) == "run";
  if (argc != 3 && !run) {
    std::fprintf(stderr, "usage: qln_benchwindow DATABASE BATCH [run]\n");
    return 2;
  }
  QApplication app(argc, argv);
  TWindowBench bench(argv[1], QString::fromUtf8(argv[2]), run);
  return bench.Run() ? 0 : 1;
}
