// Times the Try pane's update on a sample of LINES lines (10,000 unless told) of page-like
// text, a tenth of them holding the pattern: first the try alone (TryRules, the real pass
// with its diff and marks, as the pane's thread runs it), then in the window (offscreen,
// on a fresh settings database in a temporary directory) from a key typed in the Action
// tab's Replace edit until the pane shows the counts of the new result. The window's time
// holds the pane's wait after the last change (TTryPane::TryDelay), as a user meets it.
//
// Usage: qln_benchtry [LINES] [RUNS] [alone]     (defaults 10000 and 21; "alone": the try
// alone, without a window, as callgrind counts it)
// Prints the median and the slowest of the runs for each, in milliseconds, and the
// processor time of the window's runs; exit status 1 when a try did not show.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/pass/Trypass.h"
#include "store/Maindatamoduleunit.h"
#include "ui/Mainunit.h"
#include "ui/Trypane.h"

namespace {

using namespace qln;

std::u16string Lines(int count) {
  std::u16string text;
  for (int line = 0; line < count; ++line) {
    text += line % 10 == 0 ? u"<p class=\"note\">&copy; 2023 Example Books Ltd.</p>"
                           : u"<p>An ordinary line of the page.</p>";
    text += u"\n";
  }
  return text;
}

struct TFigures {
  double Median = 0, Slowest = 0;
};

TFigures Figures(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

double Milliseconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::stoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::stoi(argv[2]) : 21;
  const std::u16string text = Lines(lines);

  TProfileSettings rules;
  rules.Range = {.RNGfull = 1};
  rules.Selection = {.SELuseContain = 1, .SELcontainPtrn = u"2023"};
  rules.Action = {.ACTpattern = u"2023", .ACTreplace = u"2024", .ACTindex = ActReplacePattern};
  std::vector<double> alone;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const TTryOutcome outcome = TryRules(rules, {.Text = text});
    alone.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    if (outcome.Counts.Modified != (lines + 9) / 10) {
      std::fprintf(stderr, "qln_benchtry: the try changed %lld lines\n",
                   static_cast<long long>(outcome.Counts.Modified));
      return 1;
    }
  }
  const TFigures tried = Figures(alone);
  std::printf("  the try alone, %d lines: median %.2f ms, slowest %.2f ms (%d runs)\n", lines, tried.Median,
              tried.Slowest, runs);
  if (argc > 3 && std::string(argv[3]) == "alone") return 0;

  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string database = (dir.path() + "/qln.dat").toStdString();
  // The delivered database, as an installation has it; the window makes its tables.
  if (QProcess::execute(QLN_MAKEDB, {QString::fromStdString(database)}) != 0) return 1;
  TMainDataModule store(database);
  TMainForm form(store);
  form.show();
  if (!QTest::qWaitFor([&] { return store.SQLiteConnect.Connected(); })) return 1;
  form.findChild<QToolButton*>("TryBitBtn")->click();
  form.findChild<QTabWidget*>("MainPageControl")->setCurrentIndex(5);
  form.findChild<QPlainTextEdit*>("TryPnSampleMemo")->setPlainText(QString::fromStdU16String(text));
  auto* pattern = form.findChild<QLineEdit*>("AcPgPatternEdit");
  auto* replace = form.findChild<QLineEdit*>("AcPgReplaceEdit");
  auto* pane = form.findChild<TTryPane*>("TryPanel");
  pattern->setText("2023");
  replace->setText("x");
  form.findChild<QRadioButton*>("AcPgRepPatternRadioButton")->click();
  replace->setFocus();
  if (!QTest::qWaitFor([pane] { return pane->Shown().has_value(); }, 10000)) return 1;
  std::vector<double> shown;
  const std::clock_t processorStart = std::clock();
  for (int run = 0; run < runs; ++run) {
    // "x" and "xx" by turns: each result is as long as the last but for the changed lines.
    const auto written = [pane] { return pane->Shown() ? pane->Shown()->Written.size() : std::size_t{0}; };
    const std::size_t before = written();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(replace, run % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace);
    if (!QTest::qWaitFor([&] { return written() != before && written() != 0; }, 10000)) {
      std::fprintf(stderr, "qln_benchtry: the pane showed no result\n");
      return 1;
    }
    shown.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  const double processor = 1000.0 * static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC / runs;
  const TFigures window = Figures(shown);
  std::printf("  a key typed until the pane shows, %d lines: median %.1f ms, slowest %.1f ms, processor %.1f ms a run"
              " (the pane waits %d ms after the last change)\n",
              lines, window.Median, window.Slowest, processor, TTryPane::TryDelay);
  return 0;
}
