#pragma once
// Shared test fixtures: a temporary directory, byte-exact file helpers, a prepared
// settings database, and running the real qln executable.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Copyrecords.h"
#include "platform/Cpu.h"
#include "platform/Uicallbacks.h"

struct sqlite3;

namespace qln::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // The directory, without a trailing "/".
  const std::string& Path() const { return Path_; }
  // Path() + "/" + name.
  std::string operator/(const std::string& name) const { return Path_ + "/" + name; }

 private:
  std::string Path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names of everything in `dir`, hidden ones too, in byte order.
std::vector<std::string> Listing(const std::string& dir);

// The vector ways this processor can run, the plain one first, for tests that hold each
// to the plain one.
std::vector<TVectorWay> VectorWays();

// The fields of the record of a copy into the file `into` from the working file `working`,
// both in `dir` and there, as a run writes them before it copies (CopyIntoFile).
std::vector<std::string> CopyRecordFields(const std::string& dir, const std::string& working, const std::string& into);
// Writes a record of those fields at `path`, readable by its owner only.
void WriteCopyRecord(const std::string& path, const std::vector<std::string>& fields);

// A delivered database (application id and user version, no tables) at `path`.
void MakeDeliveredDatabase(const std::string& path);
// A delivered database with the nine tables created.
void MakeDatabaseWithTables(const std::string& path);
// A delivered database with the nine tables as they were made before they had indexes.
void MakeDatabaseWithoutIndexes(const std::string& path);
// Runs statements (separated by ";") on the database at `path`; fails the test on error.
void ExecSql(const std::string& path, const std::string& sql);
// Rows of a statement on its own read-only connection, each as its columns joined by "|"
// (NULL as "NULL").
std::vector<std::string> QueryRows(const std::string& path, const std::string& sql);
// What a settings database holds: each table's declaration and its rows.
std::vector<std::string> DatabaseContent(const std::string& path);

// A Log memo that keeps its entries, and a progress bar that keeps every position set.
struct TRecordingMemo : TLogMemo {
  TRecordingMemo() {
    AppendLine = [this](const std::string& text) { Lines.push_back(text); };
  }
  TRecordingMemo(const TRecordingMemo&) = delete;
  TRecordingMemo& operator=(const TRecordingMemo&) = delete;
  std::vector<std::string> Lines;
};

struct TRecordingBar : TProgressBar {
  TRecordingBar() {
    SetPosition = [this](int position) { Positions.push_back(position); };
  }
  TRecordingBar(const TRecordingBar&) = delete;
  TRecordingBar& operator=(const TRecordingBar&) = delete;
  std::vector<int> Positions;
};

// A source/target row of a profile, as the Source and Target tabs store it.
struct TSourceTargetRow {
  bool IsDir = false;
  bool Subfolders = false;  // a directory row that takes its subfolders too
  std::string Source{};
  std::string Filter{};
  int Coding = 1;
  bool Same = false;
  std::string Target{};
  bool AddPre = false;
  std::string PreName{};
  bool AddPost = false;
  std::string PostName{};
  // A directory row's tree rules, in the store's table of its own.
  std::vector<std::string> Excludes{};
  bool IgnoreFiles = false;
  bool Hidden = false;
};

// One connection to a database with its tables that adds fixture rows in one transaction,
// kept by Commit (a large fixture is made in seconds, not minutes). Throws
// std::runtime_error on failure.
class TFixtureDatabase {
 public:
  explicit TFixtureDatabase(const std::string& path);
  ~TFixtureDatabase();
  TFixtureDatabase(const TFixtureDatabase&) = delete;
  TFixtureDatabase& operator=(const TFixtureDatabase&) = delete;

  // As the functions of the same names below.
  int AddCopyProfile(const std::string& name);
  void AddSourceTarget(int profileId, const TSourceTargetRow& row);
  int AddBatch(const std::string& name, const std::vector<int>& profileIds);
  void Commit();

 private:
  // Runs one statement with its texts bound to ?1, ?2, ...; the new row's key.
  int Insert(const std::string& sql, const std::vector<std::string>& texts = {});

  sqlite3* Db_ = nullptr;
};

// In the database at `dbPath` (with its tables), a profile named `name` whose rules hand
// every line on unchanged: full range (with its four trigger rows), all lines selected,
// an action that changes nothing. Returns its PTID. Throws std::runtime_error on failure.
int AddCopyProfile(const std::string& dbPath, const std::string& name);
// Appends a source/target row to the profile, after its other rows.
void AddSourceTarget(const std::string& dbPath, int profileId, const TSourceTargetRow& row);
// A batch named `name` with the profiles as members, in that order. Returns its BTID.
int AddBatch(const std::string& dbPath, const std::string& name, const std::vector<int>& profileIds);

// The result of running a program.
struct TRunResult {
  int ExitStatus = -1;
  std::string Stdout;
  std::string Stderr;
};

// The files of the git working tree at `top` that git takes (tracked, or untracked and not
// ignored: ls-files --cached --others --exclude-standard), in byte order; with a pathspec,
// those it matches. `environment` as for RunProgram.
std::vector<std::string> GitTakes(const std::string& top, const std::string& pathspec = "",
                                  const std::vector<std::string>& environment = {});

// Copies the built qln executable into `dir` (beside the qln.dat a test prepared there)
// and returns the copy's path.
std::string InstallQln(const std::string& dir);
// A program started and not yet waited for; its output goes to temporary files.
struct TStartedProgram {
  int Pid = -1;
  int OutFd = -1, ErrFd = -1;
};

// Runs `program` with `args` from the working directory `cwd` (empty: the current one),
// with no display, and waits for it. `environment` changes the program's environment:
// "NAME=value" sets a variable, "NAME" alone removes it. A program that cannot be started
// (or a `cwd` that cannot be entered) throws std::runtime_error.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                      const std::vector<std::string>& environment = {});
// The same in two steps, for programs that run side by side or are stopped by a signal
// (the exit status is then 128 + the signal's number). Safe from several threads at once.
TStartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& cwd = "", const std::vector<std::string>& environment = {});
TRunResult WaitForProgram(TStartedProgram& started);

// Stops a started program where it is (SIGSTOP) and waits until it stands still, so that a
// test can look at what it has done so far and then let it go on, or send it a signal that
// lands at exactly that point. False where it had ended before: it is then still to be
// waited for.
bool Freeze(const TStartedProgram& started);
// Lets a frozen program go on (SIGCONT).
void Thaw(const TStartedProgram& started);

// A system call a traced program is about to make.
struct TSystemCall {
  int Pid = -1;
  long Number = -1;  // SYS_...
  std::uint64_t Args[6] = {};
};
// Starts a program as StartProgram does, but stopped before it runs anything of its own,
// to be run traced: without the leak check at its end (ASAN_OPTIONS), which cannot run so.
TStartedProgram StartStopped(const std::string& program, const std::vector<std::string>& args,
                             const std::string& cwd = "", const std::vector<std::string>& environment = {});
// Lets a program StartStopped started run traced (ptrace), stopped before each system call
// it makes, until `stop` says yes to one: SIGKILL then ends it there, before that call is
// made. Waits for it: the exit status is 128 + SIGKILL where it was ended so.
TRunResult RunUntilCall(TStartedProgram& started, const std::function<bool(const TSystemCall&)>& stop);
// Runs a program StartStopped started traced to its end: how many of its system calls
// `counted` says yes to. Fails the test where it does not end with 0.
int CountCalls(TStartedProgram started, const std::function<bool(const TSystemCall&)>& counted);
// Runs a program StartStopped started traced, and kills it before the `at`th (from 1) of its
// system calls that `counted` says yes to: whether it ended so.
bool KillBeforeCall(TStartedProgram started, const std::function<bool(const TSystemCall&)>& counted, int at);
// Whether the call writes to a descriptor.
bool Writes(const TSystemCall& call);
// The path the descriptor `fd` of the process `pid` is open on, as the kernel tells it.
std::string DescriptorPath(int pid, std::uint64_t fd);

// The lock by which runs take turns at a file (flock), held by the test on `path` from the
// object's making until Release.
class THeldFile {
 public:
  explicit THeldFile(const std::string& path);
  ~THeldFile();
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;
  // Waits until `program`, started after the object was made, has opened the file and
  // sleeps between its tries at the lock: from then on its own clock counts its wait.
  // False after a minute without.
  bool WaitUntilWaitedFor(const TStartedProgram& program);
  void Release();

 private:
  int Fd_ = -1;
  int Watch_ = -1;  // inotify, for the file's opening
};

// A program started with its standard error on a terminal of its own (a pseudo-terminal,
// TerminalColumns wide, in raw mode, so what it writes there arrives byte for byte) and its
// standard output to a file, as RunProgram starts it otherwise.
class TTerminalProgram {
 public:
  static constexpr unsigned short TerminalColumns = 100;

  TTerminalProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                   const std::vector<std::string>& environment = {});
  ~TTerminalProgram();
  TTerminalProgram(const TTerminalProgram&) = delete;
  TTerminalProgram& operator=(const TTerminalProgram&) = delete;
  // Waits until the terminal has received `text` (true), or the program's side of it is
  // closed, or `limit` has gone by, without it (false).
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::minutes(1));
  // Waits for it to end: Stderr holds what the terminal received.
  TRunResult Wait();

 private:
  TStartedProgram Started_;
  int Master_ = -1;
  std::thread Reader_;
  std::mutex Lock_;
  std::condition_variable Arrived_;
  std::string Received_;  // under Lock_
  bool Closed_ = false;   // under Lock_
};

}  // namespace qln::test
