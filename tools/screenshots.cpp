// Takes the window's screenshots for the docs. It makes a demo settings database in a
// temporary directory through the store's own operations, with a few demo files beside
// it, shows the real main window on the X screen, visits every tab and brings up every
// dialog through the code that shows it, and saves each as a PNG. The dialog seam hands
// it each modal window: it waits until the window is on screen and painted, grabs it,
// works it as a user would and closes it.
//
// Usage: qln_screenshots OUTPUT_DIRECTORY [LOOK] (scripts/screenshots.sh runs it on a
// virtual X screen). Without LOOK every tab and dialog at the window's first size; with
// LOOK the tabs only, saved as LOOK-<name>.png: "maximised" (the window filling the
// screen), "scaled" (as the caller's QT_SCALE_FACTOR makes it), "dark" (a dark palette);
// "wide" the Try pane alone, opened beside the tabs on a screen that has the room. Every
// look ends with the Try pane open on the Range and the Action tab.
// Exit status 0 when every picture was saved.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <deque>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "store/Maindatamoduleunit.h"
#include "ui/Aboutformunit.h"
#include "ui/Application.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"
#include "ui/Mainunit.h"
#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"
#include "ui/Selectformunit.h"
#include "ui/Themecolours.h"

namespace qln {

namespace {

enum TTab { BatchTab, SourceTab, RangeTab, TriggersTab, SelectionTab, ActionTab, TargetTab, LogTab };

bool Failed = false;

void Fail(const std::string& what) {
  std::cerr << "qln_screenshots: " << what << "\n";
  Failed = true;
}

// Lets the event loop run for `ms` milliseconds, so that what changed gets painted.
void Settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Waits until `window` is on screen, then until it has painted.
bool WaitPainted(QWidget& window) {
  for (int waited = 0; waited < 5000; waited += 50) {
    if (window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed()) {
      Settle();
      return true;
    }
    Settle(50);
  }
  Fail("window '" + window.windowTitle().toStdString() + "' never came on screen");
  return false;
}

// ---- The demo: files, and the settings made through the store ----

struct TDemo {
  QString Root;  // the temporary directory, without a trailing "/"
  std::string Dir(const char* relative) const { return (Root + "/" + relative + "/").toStdString(); }
  std::string File(const char* relative) const { return (Root + "/" + relative).toStdString(); }
};

void WriteText(const QString& path, const QString& text, const char* coding = "UTF-8") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Fail("cannot write " + path.toStdString());
  file.write(QByteArray(coding) == "UTF-8" ? text.toUtf8() : text.toLatin1());
}

QString Page(const QString& title, const QString& text) {
  return QString("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
                 "<title>Example Books - %1</title>\r\n</head>\r\n<body>\r\n<h1>%1</h1>\r\n<p>%2</p>\r\n"
                 "<footer>\r\n<p>&copy; 2023 Example Books Ltd.</p>\r\n<p>Contact: shop@example.com</p>\r\n"
                 "</footer>\r\n</body>\r\n</html>\r\n")
      .arg(title, text);
}

void WriteDemoFiles(const TDemo& demo) {
  WriteText(demo.Root + "/web/index.html", Page("Home", "New titles every month."));
  WriteText(demo.Root + "/web/about.html", Page("About us", "A family bookshop since 1987."));
  WriteText(demo.Root + "/web/contact.html", Page("Contact", "Visit us on Market Street."));
  WriteText(demo.Root + "/web/news.html", Page("News", "Spring catalogue out now."));
  WriteText(demo.Root + "/web/books/index.html", Page("Books", "Our shelves, by subject."));
  WriteText(demo.Root + "/notes/CHANGES.txt",
            "Release notes\r\n=============\r\n2.4  Checkout in three steps\r\n2.3  Gift cards\r\n"
            "2.2  Faster search\r\n2.1  Café opening hours on every page\r\n",
            "Latin-1");
  // Enough small logs that a run of them takes a moment and the bar moves.
  for (int n = 1; n <= 400; ++n) {
    QString log;
    for (int line = 0; line < 20; ++line)
      log += QString("2024-03-%1 02:%2:00 %3 backup step %4\r\n")
                 .arg(n % 28 + 1, 2, 10, QChar('0'))
                 .arg(line, 2, 10, QChar('0'))
                 .arg(line % 3 == 0 ? "DEBUG" : "INFO ")
                 .arg(line);
    WriteText(demo.Root + QString("/logs/archive/backup-%1.log").arg(n, 4, 10, QChar('0')), log, "Latin-1");
  }
  WriteText(demo.Root + "/logs/server.log", "2024-03-31 23:59:59 DEBUG shutting down\r\n", "Latin-1");
  // The rows' "output/" folders are not there: the runs make them.
}

// Stops the demo at the first store operation that fails (it has reported why).
void Require(bool done, const char* what) {
  if (!done) throw std::runtime_error(std::string("store operation failed: ") + what);
}

struct TSource {
  int Kind;  // as SATisDir: a file, a directory, a directory with its subfolders
  std::string Source, Filter;
  int Coding;
  bool Same;
  std::string Target, Prefix, Suffix;
  std::vector<std::string> Excludes{};
};

// The six values of one trigger, as ChangeTrigger takes them.
struct TTrigger {
  int UsePattern;
  std::string Pattern;
  int PatternMode;
  int UseLength, Length, LengthMode;
};
const TTrigger NoTrigger{0, "", 2, 0, 0, 2};

class TDemoStore {
 public:
  explicit TDemoStore(TMainDataModule& store) : Store_(store) {}

  int Profile(const char* name, const std::vector<TSource>& sources) {
    int id = 0;
    Require(Store_.CreateProfile(Store_.SQLQuery, id, name), "CreateProfile");
    int position = 1;
    for (const TSource& s : sources) {
      TSourceTarget row{s.Kind,   s.Source,          s.Filter, s.Coding,          s.Same,
                        s.Target, !s.Prefix.empty(), s.Prefix, !s.Suffix.empty(), s.Suffix};
      // A tree row as the window makes one: its ignore files honoured.
      row.SRLexcludes = s.Excludes;
      row.SRLignoreFiles = s.Kind == RowIsTree ? 1 : 0;
      Require(Store_.AddSource(TProfileId(id), row, position++), "AddSource");
    }
    Require(Store_.CheckTriggersAndRange(Store_.SQLQuery, id), "CheckTriggersAndRange");
    Require(Store_.CheckSelection(Store_.SQLQuery, id), "CheckSelection");
    Require(Store_.CheckAction(Store_.SQLQuery, id), "CheckAction");
    return id;
  }

  void Triggers(int profile, const std::vector<TTrigger>& triggers) {
    for (std::size_t i = 0; i < triggers.size(); ++i) {
      const TTrigger& t = triggers[i];
      Require(Store_.ChangeTrigger(
                  Store_.SQLQuery, TProfileId(profile), static_cast<int>(i),
                  {t.UsePattern, Utf8ToUtf16(t.Pattern), t.PatternMode, t.UseLength, t.Length, t.LengthMode}),
              "ChangeTrigger");
    }
  }

  // Every line selected by one "contains" test.
  void SelectContaining(int profile, const std::string& text, int useLength = 0, int length = 0) {
    Require(Store_.ChangeSelection(TProfileId(profile),
                                   {0, 0, u"", 0, u"", 1, Utf8ToUtf16(text), 0, u"", useLength, length, 2}),
            "ChangeSelection");
  }

  // Every line of the files in range; those holding `text` get action `action`.
  int FullRangeProfile(const char* name, const std::vector<TSource>& sources, const std::string& text,
                       const std::string& pattern, const std::string& replace, int action) {
    const int id = Profile(name, sources);
    Require(Store_.ChangeRange(TProfileId(id), {1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "ChangeRange");
    SelectContaining(id, text);
    Require(Store_.ChangeAction(TProfileId(id), {Utf8ToUtf16(pattern), Utf8ToUtf16(replace), 0, 0, 0, 0, action}),
            "ChangeAction");
    return id;
  }

  int Batch(const char* name, const std::vector<int>& profiles) {
    int id = 0;
    Require(Store_.CreateBatch(Store_.SQLQuery, id, name), "CreateBatch");
    int position = 1;
    for (int profile : profiles) Require(Store_.AddProfileToBatch(id, profile, position++), "AddProfileToBatch");
    return id;
  }

  TMainDataModule& Store_;
};

// Four profiles in four batches, "Website rebuild" the one to show. The batches are made
// recent in turn, so the recent menu lists them all.
void MakeDemoSettings(TMainDataModule& store, const TDemo& demo) {
  TDemoStore make(store);
  const int footer = make.Profile(
      "Update footer year",
      {{RowIsTree, demo.Dir("web"), "*.html", 1, false, demo.Dir("web/output"), "", "_2024", {"drafts/", "*.min.html"}},
       {RowIsFile, demo.File("notes/CHANGES.txt"), "", 0, true, demo.File("notes/output/CHANGES.txt"), "", ""}});
  // The footer blocks: from a line starting "<footer" (confirmed by the copyright line
  // after it) to the line "</footer>", each block of the file.
  Require(store.ChangeRange(TProfileId(footer), {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1}), "ChangeRange");
  make.Triggers(footer,
                {{1, "<footer", 1, 0, 0, 2}, {1, "&copy;", 2, 1, 20, 2}, {1, "</footer>", 0, 0, 0, 2}, NoTrigger});
  make.SelectContaining(footer, "&copy; 2023", 1, 10);
  // Every year in the line, as a whole word.
  Require(store.ChangeAction(TProfileId(footer), {u"2023", u"2024", 0, 0, 0, 0, 19, {.WholeWord = 1}, 1}),
          "ChangeAction");

  const int charset = make.FullRangeProfile(
      "Fix charset meta", {{RowIsDirectory, demo.Dir("web"), "*.html", 0, false, demo.Dir("web/output"), "", ""}},
      "charset=iso-8859-1", "iso-8859-1", "utf-8", 19);
  const int debug = make.FullRangeProfile(
      "Strip debug lines",
      {{RowIsDirectory, demo.Dir("logs/archive"), "*.log", 0, false, demo.Dir("logs/archive/output"), "clean-", ""},
       {RowIsFile, demo.File("logs/server.log"), "", 0, false, demo.File("logs/output/server.log"), "", ""}},
      " DEBUG ", "", "", 1);

  const int quote = make.Profile("Quote release notes", {{RowIsFile, demo.File("notes/CHANGES.txt"), "", 0, false,
                                                          demo.File("notes/output/CHANGES.txt"), "", ""}});
  Require(store.ChangeRange(TProfileId(quote), {0, 1, 1, 3, 40, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "ChangeRange");
  Require(store.ChangeSelection(TProfileId(quote), {1, 0, u"", 0, u"", 0, u"", 0, u"", 0, 0, 2}), "ChangeSelection");
  Require(store.ChangeAction(TProfileId(quote), {u"", u"> ", 0, 0, 0, 0, 8}), "ChangeAction");

  make.Batch("Website rebuild", {footer, charset});
  for (int batch : {make.Batch("Archive 2023", {}), make.Batch("Release notes", {quote, footer}),
                    make.Batch("Nightly logs", {debug})})
    store.UpdateRecentBatches(store.SQLQuery, batch, 5);
}

// ---- Taking the pictures ----

class TShooter {
 public:
  TShooter(const QString& outputDir, const QString& prefix) : OutputDir_(outputDir), Prefix_(prefix) {
    // Every modal window comes here: the next script works it while it is on screen.
    TDialogSeam::ReplaceExec([this](QDialog& dialog) { return RunScript(dialog); });
  }
  ~TShooter() { TDialogSeam::ReplaceExec(nullptr); }

  // Saves what `window` shows on the screen as OutputDir/name.png.
  void Save(QWidget& window, const char* name) {
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    const QString path = OutputDir_ + "/" + Prefix_ + name + ".png";
    if (shot.isNull() || !shot.save(path, "PNG")) return Fail("cannot save " + path.toStdString());
    std::cout << path.toStdString() << "\n";
  }

  // The next modal window is handed to `script` once it is painted; it closes with the
  // result the script returns. `prepare` gets it first, before it is shown.
  void Then(std::function<int(QDialog&)> script, std::function<void(QDialog&)> prepare = nullptr) {
    Scripts_.push_back({std::move(script), std::move(prepare)});
  }
  // The next modal window is saved as `name` and closed with `result`.
  void ThenSave(const char* name, int result) {
    Then([this, name, result](QDialog& dialog) {
      Save(dialog, name);
      return result;
    });
  }
  bool AllShown() const { return Scripts_.empty(); }

 private:
  int RunScript(QDialog& dialog) {
    if (Scripts_.empty()) {
      const auto* box = qobject_cast<QMessageBox*>(&dialog);
      Fail("a dialog nobody expected: " + dialog.windowTitle().toStdString() +
           (box ? ": " + box->text().toStdString() : std::string()));
      return QDialog::Rejected;
    }
    const std::function<int(QDialog&)> script = std::move(Scripts_.front().Script);
    if (Scripts_.front().Prepare) Scripts_.front().Prepare(dialog);
    Scripts_.pop_front();
    QTimer::singleShot(0, &dialog, [&dialog, script] {
      if (WaitPainted(dialog))
        dialog.done(script(dialog));
      else
        dialog.done(QDialog::Rejected);
    });
    const int result = dialog.exec();
    // The window it came from is active again, as a window manager would make it.
    if (QWidget* owner = dialog.parentWidget()) owner->window()->activateWindow();
    return result;
  }

  struct TScript {
    std::function<int(QDialog&)> Script;
    std::function<void(QDialog&)> Prepare;
  };
  QString OutputDir_;
  QString Prefix_;  // before every picture's name: the look it shows
  std::deque<TScript> Scripts_;
};

// The dialog as the kind the script expects; nullptr (and a failure) for another.
template <class TDialog>
TDialog* As(QDialog& dialog) {
  auto* expected = qobject_cast<TDialog*>(&dialog);
  if (!expected) Fail("an unexpected dialog came up: " + dialog.windowTitle().toStdString());
  return expected;
}

// The window's control named `name`.
template <class TControl>
TControl& Control(TMainForm& form, const char* name) {
  auto* control = form.findChild<TControl*>(name);
  if (!control) throw std::runtime_error(std::string("the window has no ") + name);
  return *control;
}

void Click(TMainForm& form, const char* button) { Control<QPushButton>(form, button).click(); }

void ShowTab(TMainForm& form, TTab tab) {
  Control<QTabWidget>(form, "MainPageControl").setCurrentIndex(tab);
  Settle();
}

// Waits until the run started last has ended and the window has shown its end.
void WaitForRun(TMainForm& form) {
  for (int waited = 0; form.Running() && waited < 120000; waited += 100) Settle(100);
  if (form.Running()) Fail("the run did not end");
  Settle();
}

// Shift + right click on the About dialog's own background shows the credit panel.
void ShowCredit(TAboutForm& about) {
  const QPoint background(30, 120);
  QMouseEvent press(QEvent::MouseButtonPress, background, about.mapToGlobal(background), Qt::RightButton,
                    Qt::RightButton, Qt::ShiftModifier);
  QApplication::sendEvent(&about, &press);
}

// The demo batch opened through the list picker, pictured where `withPicker`.
void OpenDemoBatch(TMainForm& form, TShooter& shooter, bool withPicker) {
  shooter.Then([&, withPicker](QDialog& dialog) {
    auto* picker = As<TSelectForm>(dialog);
    const QList<QListWidgetItem*> found =
        picker ? picker->SelectListBox->findItems("Website rebuild", Qt::MatchExactly) : QList<QListWidgetItem*>();
    if (found.isEmpty()) {
      Fail("the picker does not list the demo batch");
      return int(QDialog::Rejected);
    }
    picker->SelectListBox->setCurrentItem(found.front());
    Settle();
    if (withPicker) shooter.Save(dialog, "select-form");
    return int(QDialog::Accepted);
  });
  Click(form, "BatchOpenBitBtn");
  Settle();
}

// The Try pane opened on the current profile (the footer's year), a page of the demo
// loaded as its sample, beside (or below) the Range tab, and beside the Action tab with a
// replacement typed and not applied; then closed again.
void TakeTryScreenshots(TMainForm& form, TShooter& shooter) {
  Control<QToolButton>(form, "TryBitBtn").click();
  Settle();
  shooter.Then([&](QDialog& dialog) {
    auto* files = As<TOpenFileDialog>(dialog);
    if (!files) return int(QDialog::Rejected);
    Settle(500);
    // A name typed as a user types it, in the row's folder the dialog opened in.
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText("news.html");
    return int(QDialog::Accepted);
  });
  Click(form, "TryPnLoadBitBtn");
  ShowTab(form, RangeTab);
  Settle(600);
  shooter.Save(form, "try-range");
  ShowTab(form, ActionTab);
  auto& replace = Control<QLineEdit>(form, "AcPgReplaceEdit");
  replace.setFocus();
  replace.selectAll();
  replace.insert("2025");
  Settle(600);
  shooter.Save(form, "try-action");
  Control<QToolButton>(form, "TryBitBtn").click();
  Settle();
}

// The tabs of the main window with the demo batch open, the Log tab after a run of its
// profile and the Preview tab after a preview of the whole batch, its list of files on
// the first that would change; `withPicker`: the list picker the batch is opened with is pictured too.
void TakeTabScreenshots(TMainForm& form, TShooter& shooter, const TDemo& demo, bool withPicker) {
  // Open Batch: the list picker, where "Website rebuild" is chosen.
  OpenDemoBatch(form, shooter, withPicker);
  shooter.Save(form, "batch-tab");

  ShowTab(form, SourceTab);
  Control<QListWidget>(form, "SoPgListBox").item(0)->setSelected(true);
  Settle();
  shooter.Save(form, "source-tab");
  const std::pair<TTab, const char*> ruleTabs[] = {{RangeTab, "range-tab"},
                                                   {TriggersTab, "triggers-tab"},
                                                   {SelectionTab, "selection-tab"},
                                                   {ActionTab, "action-tab"}};
  for (const auto& [tab, name] : ruleTabs) {
    ShowTab(form, tab);
    shooter.Save(form, name);
  }
  ShowTab(form, TargetTab);
  shooter.Save(form, "target-tab");

  // A run of the current profile, then its log.
  Click(form, "ProfileExeBitBtn");
  WaitForRun(form);
  shooter.Save(form, "log-tab");
  // The whole batch previewed, now that the profile's targets are there and hold what it
  // makes: what the run of the other profile would change, and where it would fail (a
  // target that may not be written).
  const QString locked = demo.Root + "/web/output/contact.html";
  WriteText(locked, "An older page.\r\n");
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  shooter.Then([](QDialog&) { return int(QMessageBox::Ok); });
  Click(form, "PreviewBatchBitBtn");
  WaitForRun(form);
  // The first file that would change chosen in the list: the diff shows its part.
  auto& files = Control<QTreeWidget>(form, "PrPgFileListView");
  files.setFocus();
  const QList<QTreeWidgetItem*> changed = files.findItems("changed", Qt::MatchExactly, 3);
  if (!changed.isEmpty()) files.setCurrentItem(changed.front());
  Settle();
  shooter.Save(form, "preview-tab");
  QFile::remove(locked);
  TakeTryScreenshots(form, shooter);
}

void TakeScreenshots(TMainForm& form, TShooter& shooter, const TDemo& demo) {
  TakeTabScreenshots(form, shooter, demo, true);

  // Undo last run: the question, after a second run of the profile replaced the targets of
  // the first and one of them was edited since; answered No.
  Click(form, "ProfileExeBitBtn");
  WaitForRun(form);
  WriteText(demo.Root + "/web/output/news_2024.html", Page("News", "Edited since."));
  shooter.ThenSave("undo-question", QMessageBox::No);
  Click(form, "UndoBitBtn");
  Settle();

  // The recent batches, by the Down-arrow key on the Open Batch button; then the second.
  auto& openButton = Control<QPushButton>(form, "BatchOpenBitBtn");
  auto& recent = Control<QMenu>(form, "OpenBatchPopupMenu");
  openButton.setFocus();
  QKeyEvent down(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&openButton, &down);
  if (WaitPainted(recent)) shooter.Save(form, "recent-menu");
  recent.close();
  Control<QAction>(form, "OpenInfo2MenuItem").trigger();
  Settle();

  // The whole batch run, pictured halfway.
  bool pictured = false;
  auto& bar = Control<QProgressBar>(form, "ExeProgressBar");
  const QMetaObject::Connection halfway = QObject::connect(&bar, &QProgressBar::valueChanged, &form, [&](int position) {
    if (pictured || position < bar.maximum() / 2) return;
    pictured = true;
    form.repaint();
    shooter.Save(form, "main-window");
  });
  Click(form, "BatchExeBitBtn");
  WaitForRun(form);
  QObject::disconnect(halfway);
  if (!pictured) Fail("the batch run ended before it was halfway pictured");

  shooter.Then([&](QDialog& dialog) {
    shooter.Save(dialog, "about");
    auto* about = As<TAboutForm>(dialog);
    if (!about) return int(QDialog::Rejected);
    ShowCredit(*about);
    Settle();
    shooter.Save(dialog, "about-credit");
    return int(QDialog::Accepted);
  });
  Click(form, "AboutBitBtn");

  // The directory picker on the demo's folders, which stand in its drive list as a volume
  // of their own: the tree then holds nothing of the machine the pictures are made on.
  ShowTab(form, SourceTab);
  shooter.Then(
      [&](QDialog& dialog) {
        Settle(1000);  // the tree reads the directories in the background
        if (auto* picker = As<TOpenDirectoryForm>(dialog)) picker->DirectoryOutline->expandAll();
        Settle(1000);
        shooter.Save(dialog, "directory-picker");
        return int(QDialog::Rejected);
      },
      [&](QDialog& dialog) {
        auto* picker = As<TOpenDirectoryForm>(dialog);
        if (!picker) return;
        picker->DriveComboBox->addItem(demo.Root, demo.Root);
        picker->SetDirectory(demo.Root + "/web");
        picker->SubfoldersCheckBox->setChecked(true);
        picker->ExcludeEdit->setText("drafts/; *.min.html");
      });
  Click(form, "SoPgAddDirBitBtn");
  shooter.Then([&](QDialog& dialog) {
    auto* files = As<TOpenFileDialog>(dialog);
    if (!files) return int(QDialog::Rejected);
    files->setDirectory(demo.Root + "/web");
    Settle(1000);
    // A name typed as a user types it (the dialog chooses the file it names).
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText("index.html");
    Settle();
    shooter.Save(dialog, "file-dialog");
    return int(QDialog::Rejected);
  });
  Click(form, "SoPgAddFileBitBtn");

  // A run that fails on a missing source file: the error box.
  QFile::remove(demo.Root + "/logs/server.log");
  shooter.ThenSave("error-box", QMessageBox::Ok);
  Click(form, "ProfileExeBitBtn");
  WaitForRun(form);

  if (!shooter.AllShown()) Fail("a dialog that should have come up did not");
}

bool MakeDatabase(const QString& path) { return QProcess::execute(QLN_MAKEDB, {path}) == 0; }

}  // namespace

}  // namespace qln

int main(int argc, char** argv) {
  using namespace qln;
  const QString look = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (argc < 2 || argc > 3 ||
      !(look.isEmpty() || look == "maximised" || look == "scaled" || look == "dark" || look == "wide")) {
    std::cerr << "usage: qln_screenshots OUTPUT_DIRECTORY [maximised|scaled|dark|wide]\n";
    return 2;
  }
  const QString outputDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QTemporaryDir temporary(QDir::tempPath() + "/demo-XXXXXX");
  if (!temporary.isValid() || !QDir().mkpath(outputDir)) {
    std::cerr << "qln_screenshots: cannot make the demo or the output directory\n";
    return 1;
  }
  // The demo is the home directory: the pickers first open there, and the file dialog's
  // places and its remembered settings are the demo's, not those of whoever runs this.
  qputenv("HOME", QFile::encodeName(temporary.path()));
  // The runs' history too, where it is not kept beside the program (as in a build tree,
  // a portable layout): nothing goes into the state directory of whoever runs this.
  qputenv("XDG_STATE_HOME", QFile::encodeName(temporary.path() + "/.local/state"));
  qunsetenv("QLN_HISTORY");
  // The window's kept size too: every picture shows it at the size it is given here.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(temporary.path() + "/.config"));
  QApplication app(argc, argv);
  NameApplication();
  if (QGuiApplication::platformName() != "xcb") {
    std::cerr << "qln_screenshots: needs an X screen (scripts/screenshots.sh gives it one)\n";
    return 2;
  }
  const TDemo demo{temporary.path()};
  const QString database = demo.Root + "/qln.dat";
  if (!MakeDatabase(database)) {
    std::cerr << "qln_screenshots: cannot make the settings database\n";
    return 1;
  }
  WriteDemoFiles(demo);

  if (look == "dark") {
    QApplication::setStyle("Fusion");
    QApplication::setPalette(DarkPalette());
  }
  TMainDataModule store(database.toStdString());
  TShooter shooter(outputDir, look.isEmpty() ? QString() : look + "-");
  {
    TMainForm form(store);
    CentreOnScreen(form);
    if (look == "maximised") {
      // There is no window manager to maximise it: it is given the whole screen as one would.
      form.setGeometry(form.screen()->availableGeometry());
      form.setWindowState(Qt::WindowMaximized);
    }
    form.show();
    for (int waited = 0; !store.SQLiteConnect.Connected() && waited < 5000; waited += 50) Settle(50);
    try {
      MakeDemoSettings(store, demo);
      if (WaitPainted(form)) {
        // Active, as a window the user works in looks.
        form.activateWindow();
        Settle();
        if (look.isEmpty()) {
          TakeScreenshots(form, shooter, demo);
        } else if (look == "wide") {
          OpenDemoBatch(form, shooter, false);
          TakeTryScreenshots(form, shooter);
        } else {
          TakeTabScreenshots(form, shooter, demo, false);
        }
      }
    } catch (const std::exception& error) {
      Fail(error.what());
    }
    form.close();
  }
  return Failed ? 1 : 0;
}
