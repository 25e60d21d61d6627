// Unattended runs of the real qln executable stopped by SIGINT, SIGTERM and SIGHUP at
// random moments: every file holds its whole old or whole new content (a target that did
// not exist: none or the whole new one), nothing after the file in progress ran, no
// working file is left, the log ends with the stop line and the exit status is 128 + the
// signal.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// Lines "<tag> line 1" CR LF to "<tag> line <count>" CR LF.
std::string NumberedLines(const std::string& tag, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += tag + " line " + std::to_string(i) + "\r\n";
  return text;
}

// `text` with "X" at the start of every line, as the profiles leave it.
std::string Marked(const std::string& text) {
  std::string marked;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start) + 1;
    marked += "X" + text.substr(start, end - start);
    start = end;
  }
  return marked;
}

// A file a run writes: what it holds before the run (nothing: it does not exist) and what
// the run makes of it. In the order the run comes to them.
struct TWrittenFile {
  std::string Path;
  std::optional<std::string> Old;
  std::string New;
};

// Everything in `dir` and below whose name begins with ".": a working file left behind.
std::vector<std::string> HiddenFiles(const std::string& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path());
  return hidden;
}

// One directory of files and a profile that rewrites them, for one run at a time: runs
// in several slots go side by side.
class TSlot {
  static std::string SmallName(int i) { return "s" + std::to_string(i) + ".txt"; }

 public:
  TSlot(const std::string& dir, const std::string& db, const std::string& name) : Dir_(dir), Name_(name) {
    fs::create_directories(dir + "/small");
    fs::create_directories(dir + "/out");
    fs::create_directories(dir + "/new");
    const int id = test::AddCopyProfile(db, name);
    test::ExecSql(db, "UPDATE actions SET ACTindex = 8, ACTreplace = 'X' WHERE ACTprofileID = " + std::to_string(id));
    const std::string large = NumberedLines("large", 80000);
    std::vector<std::string> small;
    for (int i = 0; i < 6; ++i) small.push_back(NumberedLines("small " + std::to_string(i), 300));
    // In target mode: a large file (several blocks) into a target that holds yesterday's
    // result, then the small files into targets that do not exist yet.
    Files_.push_back({dir + "/out/large.txt", NumberedLines("yesterday", 70000), Marked(large)});
    test::AddSourceTarget(db, id, {.Source = dir + "/large.txt", .Target = dir + "/out/large.txt"});
    for (int i = 0; i < 6; ++i) Files_.push_back({dir + "/new/" + SmallName(i), std::nullopt, Marked(small[i])});
    test::AddSourceTarget(db, id,
                          {.IsDir = true, .Source = dir + "/small/", .Filter = "*.txt", .Target = dir + "/new/"});
    // In same-file mode: the small files, then the large one.
    for (int i = 0; i < 6; ++i) Files_.push_back({dir + "/small/" + SmallName(i), small[i], Marked(small[i])});
    test::AddSourceTarget(db, id, {.IsDir = true, .Source = dir + "/small/", .Filter = "*.txt", .Same = true});
    Files_.push_back({dir + "/large.txt", large, Marked(large)});
    test::AddSourceTarget(db, id, {.Source = dir + "/large.txt", .Same = true});
  }

  // The files as they were before any run.
  void Restore() const {
    for (const TWrittenFile& file : Files_) {
      if (file.Old)
        WriteFile(file.Path, *file.Old);
      else
        fs::remove(file.Path);
    }
    fs::remove(Log());
  }
  std::vector<std::string> Args() const { return {"/p:" + Name_, "/l:" + Log()}; }
  const std::string& Name() const { return Name_; }
  std::string Log() const { return Dir_ + "/run.log"; }

  // Checks what a stopped run left: the files it finished new, the one in progress and
  // every later one old, and no working file.
  void CheckStopped() const {
    bool finished = true;
    for (const TWrittenFile& file : Files_) {
      const std::optional<std::string> now =
          test::Exists(file.Path) ? std::optional<std::string>(ReadFile(file.Path)) : std::nullopt;
      const bool isNew = now == file.New;
      EXPECT_TRUE(isNew || now == file.Old) << file.Path << ": neither the old nor the new content";
      EXPECT_TRUE(finished || !isNew) << file.Path << ": written after the file the run stopped in";
      finished = finished && isNew;
    }
    EXPECT_EQ(HiddenFiles(Dir_), std::vector<std::string>{});
  }

 private:
  std::string Dir_, Name_;
  std::vector<TWrittenFile> Files_;
};

class StopTest : public ::testing::Test {
 protected:
  static constexpr int Slots = 4;

  StopTest() {
    test::MakeDatabaseWithTables(Db);
    for (int i = 0; i < Slots; ++i)
      Slots_.emplace_back(Dir / ("slot" + std::to_string(i)), Db, "Slot " + std::to_string(i));
    Qln = test::InstallQln(Dir.Path());
  }

  // Starts the run of `slot` and waits until its log file is there: from then on the
  // signals stop it.
  test::TStartedProgram StartRun(const TSlot& slot) {
    slot.Restore();
    // A leak check at the end would only make the runs slower to end.
    test::TStartedProgram program = test::StartProgram(Qln, slot.Args(), "", {"ASAN_OPTIONS=detect_leaks=0"});
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    while (!test::Exists(slot.Log()) && TClock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(test::Exists(slot.Log())) << "no log after a minute";
    return program;
  }

  test::TTempDir Dir;
  const std::string Db = Dir / "qln.dat";
  std::vector<TSlot> Slots_;
  std::string Qln;
};

std::int64_t Microseconds(TClock::duration duration) {
  return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

// Whether the run of `slot` has closed its profile: then no signal stops it any more.
bool RunClosed(const TSlot& slot) { return ReadFile(slot.Log()).ends_with("Close profile: " + slot.Name() + "\r\n"); }

// Shortens `span` towards `moment` where it is longer, by a quarter at most.
void Shorten(std::atomic<std::int64_t>& span, std::int64_t moment) {
  std::int64_t was = span;
  while (moment < was && !span.compare_exchange_weak(was, std::max(moment, was * 3 / 4))) {
  }
}

// 50 stops by each signal, at random moments of the run, in four slots side by side.
TEST_F(StopTest, SignalsAtRandomMomentsLeaveWholeFilesAndSayTheRunStopped) {
  constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
  constexpr int PerSignal = 50;
  // The moments fall within the part of a run after its log is there, as long as the
  // shortest of four whole runs side by side lasts it; each run found ended at its moment
  // shortens that span by a quarter at most, down to that moment.
  std::atomic<std::int64_t> span = std::numeric_limits<std::int64_t>::max();
  {
    std::vector<test::TStartedProgram> runs;
    std::vector<TClock::time_point> started;
    for (const TSlot& slot : Slots_) {
      runs.push_back(StartRun(slot));
      started.push_back(TClock::now());
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      ASSERT_EQ(test::WaitForProgram(runs[i]).ExitStatus, 0) << ReadFile(Slots_[i].Log());
      span = std::min<std::int64_t>(span, Microseconds(TClock::now() - started[i]));
    }
  }
  ASSERT_GT(span, 0);

  std::vector<std::thread> threads;
  std::vector<int> ended(Slots, 0);
  for (int s = 0; s < Slots; ++s) {
    threads.emplace_back([&, s] {
      std::mt19937 random(20250101 + s);
      const TSlot& slot = Slots_[static_cast<std::size_t>(s)];
      // The trials are dealt out to the slots by turns. A trial whose run had passed its
      // last stopping place by its moment (found frozen there, or ended by the signal as
      // any other process) stopped nothing, and is made again.
      for (int trial = s; trial < PerSignal * 3 && ended[s] < 100; trial += Slots) {
        const int signal = Signals[trial % 3];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", signal " + std::to_string(signal));
        test::TStartedProgram program = StartRun(slot);
        const TClock::time_point started = TClock::now();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<std::uint64_t>(span.load())));
        // Frozen at its moment, the run shows whether it is still going; the signal lands
        // exactly there once it goes on.
        const std::int64_t moment = Microseconds(TClock::now() - started);
        const bool going = test::Freeze(program) && !RunClosed(slot);
        if (going) kill(program.Pid, signal);
        test::Thaw(program);
        const test::TRunResult result = test::WaitForProgram(program);
        const std::string log = ReadFile(slot.Log());
        if (!going || RunClosed(slot)) {
          ++ended[s];
          Shorten(span, moment);
          trial -= Slots;
          continue;
        }
        EXPECT_EQ(result.ExitStatus, 128 + signal) << result.Stderr;
        EXPECT_TRUE(log.ends_with("\r\nRun stopped.\r\n"))
            << log.substr(log.size() - std::min<std::size_t>(300, log.size()));
        slot.CheckStopped();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int s = 0; s < Slots; ++s) EXPECT_LT(ended[s], 100) << "slot " << s << ": the runs ended before the signals";
}

}  // namespace
}  // namespace qln
