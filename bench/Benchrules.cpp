// What the rules of a tree row (filter, excludes, ignore files) cost a walk, against
// ripgrep's listing of the same tree with the same rules.
//
// Usage: qln_benchrules [RUNS]   (default 5)
//
// Makes a tree of 100,000 one-line files in 5,000 folders (50 folders of 100) in a
// temporary directory, a git working tree whose .gitignore leaves out a third of them (two
// name endings, a negation, an anchored folder, a "**" folder rule), walks it RUNS times
// with every file taken and RUNS times with the rules and the exclude "s013/", taking
// turns, and prints the median wall times. The rules alone are timed too: every question
// the walk with the rules asked, asked again of new rules over the folders held open, so
// that only the reading of the ignore files and the matching count. Where rg is on the PATH, it times
// `rg --files -g '!s013/'` (and with -j1, ripgrep on one thread as the walk is) the same
// way, and checks that the walk took exactly the files rg lists; exit status 1 when not.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Ruletree.h"
#include "platform/Treerules.h"
#include "support/Ruleswalk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using qln::bench::Below;
using qln::bench::Exclude;
using qln::bench::FilesEach;
using qln::bench::Tops;

// A walk's questions, in order, with the folders it entered held open.
struct TQuestion {
  enum TKind : unsigned char { File, Folder, Enter, Leave } Kind;
  std::string Name;
  int Fd = -1;
  unsigned Names = qln::AnyRuleNames;  // the names of rule files the folder holds
};

void Record(qln::TTreeRules& rules, int fd, std::vector<TQuestion>& questions) {
  for (const auto& [name, type] : qln::test::FolderEntries(fd)) {
    if (type == DT_REG) {
      questions.push_back({TQuestion::File, name});
      rules.TakesFile(name);
    }
    if (type != DT_DIR) continue;
    questions.push_back({TQuestion::Folder, name});
    if (!rules.TakesFolder(name)) continue;
    const int folder = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    unsigned names = qln::NoRuleNames;
    for (const auto& entry : qln::test::FolderEntries(folder)) names |= qln::RuleNameOf(entry.first);
    questions.push_back({TQuestion::Enter, name, folder, names});
    rules.Enter(folder, name);
    Record(rules, folder, questions);
    rules.Leave();
    questions.push_back({TQuestion::Leave, {}});
  }
}

// The files the rules took; with `entries` false, only the folders are entered and left;
// with `listed`, entering a folder is told which rule files it holds, as a walk that lists
// it first can tell.
std::size_t Replay(qln::TTreeRules& rules, const std::string& top, int topFd, const std::vector<TQuestion>& questions,
                   bool entries, bool listed) {
  std::size_t taken = 0;
  rules.Begin(top + "/", topFd);
  for (const TQuestion& question : questions) {
    if (!entries && (question.Kind == TQuestion::File || question.Kind == TQuestion::Folder)) continue;
    switch (question.Kind) {
      case TQuestion::File:
        taken += rules.TakesFile(question.Name);
        break;
      case TQuestion::Folder:
        rules.TakesFolder(question.Name);
        break;
      case TQuestion::Enter:
        rules.Enter(question.Fd, question.Name, listed ? question.Names : qln::AnyRuleNames);
        break;
      case TQuestion::Leave:
        rules.Leave();
        break;
    }
  }
  return taken;
}

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs rg in `top` with `arguments`; what it lists, or false where it could not be run.
bool RunRg(const std::string& top, std::vector<std::string> arguments, std::string& listed) {
  arguments.insert(arguments.begin(), "rg");
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, top.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "rg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  listed.clear();
  char block[65536];
  for (ssize_t n; spawned == 0 && (n = read(out[0], block, sizeof block)) > 0;)
    listed.append(block, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string top = (fs::temp_directory_path() / "qln-benchrules-XXXXXX").string();
  if (!mkdtemp(top.data())) return 2;
  std::printf("Making %d files in %d folders ...\n", Tops * Below * FilesEach, Tops * Below);
  qln::bench::MakeRuleTree(top);

  std::vector<std::string> taken;
  const auto walk = [&](const qln::TTreeRules::TSettings& settings) {
    qln::TTreeRules rules(settings);
    taken = qln::test::WalkTaken(rules, top).Files;
  };
  const qln::TTreeRules::TSettings every{"*", {}, false, false}, ruled{"*", {Exclude}, true, false};
  walk(every);  // warms the cache
  const std::size_t all = taken.size();
  std::vector<double> everyTimes, ruledTimes, rgTimes, rgOneTimes;
  std::string listed;
  const bool rg = RunRg(top, {"--files"}, listed);
  for (int i = 0; i < runs; ++i) {
    everyTimes.push_back(Seconds([&] { walk(every); }));
    ruledTimes.push_back(Seconds([&] { walk(ruled); }));
    if (!rg) continue;
    rgTimes.push_back(Seconds([&] { RunRg(top, {"--files", "-g", std::string("!") + Exclude}, listed); }));
    rgOneTimes.push_back(Seconds([&] { RunRg(top, {"-j1", "--files", "-g", std::string("!") + Exclude}, listed); }));
  }
  const double everyTime = Median(everyTimes), ruledTime = Median(ruledTimes);
  std::printf("Walk taking every file (%zu):        %7.1f ms\n", all, everyTime * 1e3);
  std::printf("Walk with the rules (%zu taken):      %7.1f ms\n", taken.size(), ruledTime * 1e3);

  // Every folder the walk enters is held open at once.
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  const int topFd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<TQuestion> questions;
  {
    qln::TTreeRules rules(ruled);
    rules.Begin(top + "/", topFd);
    Record(rules, topFd, questions);
  }
  std::vector<double> replayTimes, folderTimes, listedTimes;
  std::size_t replayed = 0;
  for (int i = 0; i < runs; ++i) {
    qln::TTreeRules rules(ruled), folderRules(ruled), listedRules(ruled);
    replayTimes.push_back(Seconds([&] { replayed = Replay(rules, top, topFd, questions, true, false); }));
    folderTimes.push_back(Seconds([&] { Replay(folderRules, top, topFd, questions, false, false); }));
    listedTimes.push_back(Seconds([&] { Replay(listedRules, top, topFd, questions, false, true); }));
  }
  std::size_t entries = 0, folders = 0;
  for (const TQuestion& question : questions) {
    entries += question.Kind == TQuestion::File || question.Kind == TQuestion::Folder;
    folders += question.Kind == TQuestion::Enter;
  }
  const double replayTime = Median(replayTimes), folderTime = Median(folderTimes), listedTime = Median(listedTimes);
  std::printf("The rules alone, asked again:          %7.1f ms%s\n", replayTime * 1e3,
              replayed == taken.size() ? "" : " (took other files: WRONG)");
  std::printf("  entering %zu folders (their ignore files): %.1f ms, %.1f us a folder\n", folders, folderTime * 1e3,
              folderTime * 1e6 / static_cast<double>(folders));
  std::printf("  the same, told which rule files each holds: %.1f ms, %.1f us a folder\n", listedTime * 1e3,
              listedTime * 1e6 / static_cast<double>(folders));
  std::printf("  %zu entries asked about:               %.1f ms, %.0f ns an entry\n", entries,
              (replayTime - folderTime) * 1e3, (replayTime - folderTime) * 1e9 / static_cast<double>(entries));
  for (const TQuestion& question : questions)
    if (question.Fd >= 0) close(question.Fd);
  close(topFd);
  int status = replayed == taken.size() ? 0 : 1;
  if (rg) {
    const double rgTime = Median(rgTimes), rgOneTime = Median(rgOneTimes);
    std::printf("rg --files with the same rules:       %7.1f ms (one thread: %.1f ms)\n", rgTime * 1e3,
                rgOneTime * 1e3);
    std::printf("Walk with the rules / rg --files:     %7.2f (one thread: %.2f)\n", ruledTime / rgTime,
                ruledTime / rgOneTime);
    const bool same = Lines(listed) == taken;
    std::printf("Files taken the same as rg lists:     %s\n", same ? "yes" : "NO");
    if (!same) status = 1;
  } else {
    std::printf("rg not found: no comparison.\n");
  }
  std::error_code ec;
  fs::remove_all(top, ec);
  return status;
}
