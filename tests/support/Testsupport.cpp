/*
 * Gives the tests their surroundings: temporary files, databases filled through SQL, and child
 * programs that are run, stopped, traced or given a terminal. The ways to start a program end in
 * one spawn routine, which hands back a process id with the descriptors of the output; waiting for
 * the end reads and closes those, so a started program is waited for once. Fixture rows are
 * written in a transaction that is kept only after a Commit. A setup that fails throws, while the
 * free SQL helpers report through the test framework.
 */
#include "support/Testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gtest/gtest.h"
#include "store/Maindatamoduleunit.h"
#include "store/Schema.h"
#include "store/Sourcerules.h"

namespace qln::test {

namespace fs = std::filesystem;

TTempDir::TTempDir() {
  std::string pattern = (fs::temp_directory_path() / "qln-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so afterwards the string holds the name of the
  // directory it made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  Path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // Tests may leave read-only files or directories behind.
  for (auto it = fs::recursive_directory_iterator(Path_, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// lstat looks at the link itself, so a link whose target is gone still exists here.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order; sorted, the names can be compared with a plain list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TVectorWay> VectorWays() {
  std::vector<TVectorWay> ways;
  for (TVectorWay way : {TVectorWay::Plain, TVectorWay::Sse2, TVectorWay::Avx2})
    if (CanRunVectorWay(way)) ways.push_back(way);
  return ways;
}

// Both files must be there already: stat supplies the device and inode of each. The size is that
// of the working file alone.
std::vector<std::string> CopyRecordFields(const std::string& dir, const std::string& working, const std::string& into) {
  struct stat from {};
  struct stat to {};
  if (stat((dir + "/" + working).c_str(), &from) != 0 || stat((dir + "/" + into).c_str(), &to) != 0)
    throw std::runtime_error("no copy to record in " + dir);
  return {"quillon copy",
          working,
          std::to_string(from.st_dev),
          std::to_string(from.st_ino),
          std::to_string(from.st_size),
          into,
          std::to_string(to.st_dev),
          std::to_string(to.st_ino)};
}

void WriteCopyRecord(const std::string& path, const std::vector<std::string>& fields) {
  std::string text;
  // Every field ends in a NUL, the last one too: "a" and "bc" become the five bytes a, NUL, b, c,
  // NUL.
  for (const std::string& field : fields) text.append(field).push_back('\0');
  WriteFile(path, text);
  // Without an option this replaces the mode, so it is 0600 whatever the umask made of the new
  // file.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

void MakeDeliveredDatabase(const std::string& path) {
  TRunResult result = RunProgram(QLN_MAKEDB, {path});
  if (result.ExitStatus != 0) throw std::runtime_error("qln_makedb failed: " + result.Stderr);
}

void MakeDatabaseWithTables(const std::string& path) {
  MakeDeliveredDatabase(path);
  TMainDataModule store(path);
  // The tables are created only once the check has succeeded.
  if (!store.CheckDatabase() || !store.CreateTables()) throw std::runtime_error("cannot prepare " + path);
}

void MakeDatabaseWithoutIndexes(const std::string& path) {
  MakeDeliveredDatabase(path);
  std::string statements;
  for (const char* statement : CreateTableStatements) statements += std::string(statement) + ";";
  ExecSql(path, statements);
}

// A failed ASSERT returns from this function alone; the calling test goes on unless it looks for
// the failure itself.
void ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Copied, because the assertion that prints it runs after the buffer is freed and the database
  // closed.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// Each row becomes one string, its columns as text with '|' between them: 1, NULL and 'x' give
// "1|NULL|x". Values are not escaped, so an empty text leaves nothing between two bars.
std::vector<std::string> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n"
                                                                                     << sql;
  // A statement that could not be prepared is null, which leaves the result empty beside the
  // failure already recorded.
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      if (i) row += '|';
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Dumps each table as its name and SQL, followed by its rows. The fixed order, by name and then by
// rowid, lets two databases be compared by comparing the lists.
std::vector<std::string> DatabaseContent(const std::string& path) {
  std::vector<std::string> content;
  const std::string tables = "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name";
  for (const std::string& table : QueryRows(path, tables)) {
    content.push_back(table);
    // QueryRows joined name and SQL with a bar, so "ranges|CREATE TABLE ..." is cut back to
    // "ranges".
    const std::string name = table.substr(0, table.find('|'));
    for (const std::string& row : QueryRows(path, "SELECT * FROM `" + name + "` ORDER BY rowid"))
      content.push_back(row);
  }
  return content;
}

namespace {

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// The database must exist, as the open flags do not ask for it to be created. The transaction
// begun here stays open until Commit or the destructor.
TFixtureDatabase::TFixtureDatabase(const std::string& path) {
  // Fixtures need no durability; without syncing, building one takes milliseconds.
  if (sqlite3_open_v2(path.c_str(), &Db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(Db_, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails. Its message is read before it is
    // closed, and it is closed here because no destructor runs for an object whose constructor
    // throws.
    const std::string message = Db_ ? sqlite3_errmsg(Db_) : "no database";
    sqlite3_close(Db_);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
}

TFixtureDatabase::~TFixtureDatabase() {
  // Not committed: an exception is on its way, and nothing of the fixture is kept.
  if (!sqlite3_get_autocommit(Db_)) sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(Db_);
}

// Belongs after the last insert: from here on the connection is in autocommit mode, and the
// destructor finds nothing to roll back.
void TFixtureDatabase::Commit() {
  if (sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot commit the fixture: ") + sqlite3_errmsg(Db_));
}

// Binds the texts to ?1, ?2 and so on, so names with quotes need no escaping, while callers put
// ids and numbers into the SQL itself. The first step that fails makes the later ones be skipped.
int TFixtureDatabase::Insert(const std::string& sql, const std::vector<std::string>& texts) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(Db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; ok && i < texts.size(); ++i)
    ok = sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
  ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
  // Taken before the statement is finalized and copied, since the text belongs to the connection
  // and later calls may change it.
  const std::string message = sqlite3_errmsg(Db_);
  sqlite3_finalize(stmt);
  if (!ok) throw std::runtime_error(message + "\n" + sql);
  return static_cast<int>(sqlite3_last_insert_rowid(Db_));
}

// A profile takes rows in five tables. The triggers go in before the range, because the range row
// stores their four ids.
int TFixtureDatabase::AddCopyProfile(const std::string& name) {
  const std::string id = std::to_string(Insert("INSERT INTO profiletypes (PTname) VALUES (?1)", {name}));
  std::string triggers;
  // Each id brings its own comma: ids 5 to 8 give ", 5, 6, 7, 8", which follows the 1 for RNGfull
  // directly.
  for (int i = 0; i < 4; ++i)
    triggers += ", " + std::to_string(Insert("INSERT INTO triggers (TRGprofileID) VALUES (" + id + ")"));
  Insert("INSERT INTO ranges (RNGprofileID, RNGfull, RNGtaID, RNGtbID, RNGtcID, RNGtdID) VALUES (" + id + ", 1" +
         triggers + ")");
  Insert("INSERT INTO selections (SELprofileID, SELallLines) VALUES (" + id + ", 1)");
  Insert("INSERT INTO actions (ACTprofileID, ACTindex) VALUES (" + id + ", 0)");
  return std::stoi(id);
}

void TFixtureDatabase::AddSourceTarget(int profileId, const TSourceTargetRow& row) {
  const std::string id = std::to_string(profileId);
  // Two flags make one SATisDir, and Subfolders counts only where IsDir is set. SATorder is one
  // more than the profile's highest so far; for its first row MAX is NULL, which COALESCE turns
  // into 0, giving 1.
  const int rowId =
      Insert("INSERT INTO sourcetargets (SATprofileID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, "
             "SATaddPre, SATpreName, SATaddPost, SATpostName, SATorder) VALUES (" +
                 id + ", " + std::to_string(row.IsDir ? (row.Subfolders ? RowIsTree : RowIsDirectory) : RowIsFile) +
                 ", ?1, ?2, " + std::to_string(row.Coding) + ", " + Flag(row.Same) + ", ?3, " + Flag(row.AddPre) +
                 ", ?4, " + Flag(row.AddPost) +
                 ", ?5, (SELECT COALESCE(MAX(SATorder), 0) + 1 FROM sourcetargets WHERE SATprofileID = " + id + "))",
             {row.Source, row.Filter, row.Target, row.PreName, row.PostName});
  // A row without excludes and with neither flag set gets no entry in sourcerules at all.
  if (row.Excludes.empty() && !row.IgnoreFiles && !row.Hidden) return;
  Insert(SourceRulesTable);
  Insert("INSERT INTO sourcerules (SRLrowID, SRLexcludes, SRLignoreFiles, SRLhidden) VALUES (" + std::to_string(rowId) +
             ", ?1, " + Flag(row.IgnoreFiles) + ", " + Flag(row.Hidden) + ")",
         {JoinExcludes(row.Excludes)});
}

int TFixtureDatabase::AddBatch(const std::string& name, const std::vector<int>& profileIds) {
  const int batchId = Insert("INSERT INTO batchtypes (BTname) VALUES (?1)", {name});
  // The position in the vector becomes BATorder, counted from 1. An id given twice is inserted
  // twice.
  for (std::size_t i = 0; i < profileIds.size(); ++i)
    Insert("INSERT INTO batches (BATbatchID, BATprofileID, BATorder) VALUES (" + std::to_string(batchId) + ", " +
           std::to_string(profileIds[i]) + ", " + std::to_string(i + 1) + ")");
  return batchId;
}

// This and the two functions below open, fill and commit on a connection of their own. A
// TFixtureDatabase with uncommitted writes on the same file would lock them out, so several rows
// are better added through one object.
int AddCopyProfile(const std::string& dbPath, const std::string& name) {
  TFixtureDatabase db(dbPath);
  const int id = db.AddCopyProfile(name);
  db.Commit();
  return id;
}

void AddSourceTarget(const std::string& dbPath, int profileId, const TSourceTargetRow& row) {
  TFixtureDatabase db(dbPath);
  db.AddSourceTarget(profileId, row);
  db.Commit();
}

int AddBatch(const std::string& dbPath, const std::string& name, const std::vector<int>& profileIds) {
  TFixtureDatabase db(dbPath);
  const int id = db.AddBatch(name, profileIds);
  db.Commit();
  return id;
}

// The files git tracks, and the untracked ones its ignore rules leave in, as paths relative to
// `top`.
std::vector<std::string> GitTakes(const std::string& top, const std::string& pathspec,
                                  const std::vector<std::string>& environment) {
  // With -z each path ends in a NUL and is not quoted, so unusual characters come through as they
  // are.
  std::vector<std::string> args{"-C", top, "ls-files", "-z", "--cached", "--others", "--exclude-standard"};
  // After the "--" a pathspec that begins with a dash is not read as an option.
  if (!pathspec.empty()) args.insert(args.end(), {"--", pathspec});
  const TRunResult run = RunProgram("/usr/bin/git", args, "", environment);
  EXPECT_EQ(run.ExitStatus, 0) << run.Stderr;
  std::vector<std::string> files;
  // "a", NUL, "b", NUL gives two names: behind the last NUL `from` equals the size and the loop
  // ends.
  for (std::size_t from = 0; from < run.Stdout.size();) {
    const std::size_t end = run.Stdout.find('\0', from);
    files.push_back(run.Stdout.substr(from, end - from));
    from = end + 1;
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string InstallQln(const std::string& dir) {
  std::string target = dir + "/qln";
  fs::copy_file(QLN_EXECUTABLE, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
  return target;
}

namespace {

std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

// Sets no time limit: a program that hangs keeps the test waiting.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::string>& environment) {
  TStartedProgram started = StartProgram(program, args, cwd, environment);
  return WaitForProgram(started);
}

namespace {

// StartProgram, with standard error to `errTo` where it is given (else to a file).
TStartedProgram StartWith(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                          const std::vector<std::string>& environment, int errTo) {
  // Output goes to files, so a chatty child never blocks on a full pipe; they are
  // unlinked at once and read back through their descriptors.
  char outName[] = "/tmp/qln-out-XXXXXX";
  char errName[] = "/tmp/qln-err-XXXXXX";
  // Close-on-exec keeps these descriptors out of every child; the copies that dup2 makes at 1 and
  // 2 do not carry the flag.
  const int outFd = mkostemp(outName, O_CLOEXEC);
  const int errFd = errTo >= 0 ? -1 : mkostemp(errName, O_CLOEXEC);
  unlink(outName);
  if (errTo < 0) unlink(errName);
  // Everything the child needs is made here: posix_spawn runs nothing of this process in
  // the child, so tests may start programs from several threads, and it copies no page
  // table of a large test process.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  // The "=" is part of what is compared, so removing PATH leaves a variable such as PATH_X alone.
  const auto unset = [&](const std::string& name) {
    std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name + "="); });
  };
  // Both displays go before the caller's changes are applied, so a test that wants one can still
  // set it.
  unset("DISPLAY");
  unset("WAYLAND_DISPLAY");
  // "A=1" replaces A, and a bare "A" removes it: without an "=" find gives npos, and substr then
  // takes the whole string.
  for (const std::string& change : environment) {
    unset(change.substr(0, change.find('=')));
    if (change.find('=') != std::string::npos) variables.push_back(change);
  }
  // Filled only when `variables` no longer changes, because its pointers lead into those strings
  // and another push_back could move them.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errTo >= 0 ? errTo : errFd, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Done in the child before the program is executed, so a relative program path is looked up from
  // `cwd`.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  // The error comes back as the return value and not in errno.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  return {pid, outFd, errFd};
}

// The wait status of `pid`, once there is one to tell.
int WaitStatus(int pid) {
  int status = 0;
  // A signal handled by this process can cut the wait short; it is then taken up again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The result of a started program that ended with the wait status `status`.
TRunResult ResultOf(TStartedProgram& started, int status) {
  TRunResult result;
  // As a shell tells it: the exit code, or 128 plus the signal, so a program ended by SIGKILL
  // gives 137. KillBeforeCall relies on this.
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child shares the file offset and left it at the end of its output; without going back,
  // Drain would find nothing.
  for (const int fd : {started.OutFd, started.ErrFd})
    if (fd >= 0) lseek(fd, 0, SEEK_SET);
  result.Stdout = Drain(started.OutFd);
  if (started.ErrFd >= 0) result.Stderr = Drain(started.ErrFd);
  close(started.OutFd);
  if (started.ErrFd >= 0) close(started.ErrFd);
  // Resets the caller's handle, whose Pid the destructor of TTerminalProgram looks at to see
  // whether it still has to wait.
  started = TStartedProgram{};
  return result;
}

}  // namespace

TStartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                             const std::vector<std::string>& environment) {
  return StartWith(program, args, cwd, environment, -1);
}

TRunResult WaitForProgram(TStartedProgram& started) { return ResultOf(started, WaitStatus(started.Pid)); }

// SIGSTOP does not act at once, so this waits until the program really stands still. False means
// that it ended first.
bool Freeze(const TStartedProgram& started) {
  kill(started.Pid, SIGSTOP);
  // WNOWAIT: an end found here is left for WaitForProgram.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(started.Pid), &info, WSTOPPED | WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  return info.si_code == CLD_STOPPED;
}

void Thaw(const TStartedProgram& started) { kill(started.Pid, SIGCONT); }

TStartedProgram StartStopped(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                             const std::vector<std::string>& environment) {
  // A shell that stops itself, then becomes the program.
  std::vector<std::string> command = {"-c", "kill -STOP $$ && exec \"$@\"", "sh", program};
  // For the shell "sh" is $0, and the program with its arguments is "$@". As exec keeps the
  // process id, the id returned is the program's own later on.
  command.insert(command.end(), args.begin(), args.end());
  const char* options = std::getenv("ASAN_OPTIONS");
  // The leak check of the address sanitizer cannot work under ptrace. Put last, this setting wins
  // over an inherited one, while an ASAN_OPTIONS in `environment` replaces the whole value.
  std::vector<std::string> changes = {"ASAN_OPTIONS=" + std::string(options ? options : "") + ":detect_leaks=0"};
  changes.insert(changes.end(), environment.begin(), environment.end());
  TStartedProgram started = StartWith("/bin/sh", command, cwd, changes, -1);
  siginfo_t info{};
  // Without WNOWAIT this takes the notice of the stop away, so that RunUntilCall begins its waits
  // with none pending.
  while (waitid(P_PID, static_cast<id_t>(started.Pid), &info, WSTOPPED | WEXITED) < 0 && errno == EINTR) {
  }
  if (info.si_code != CLD_STOPPED) throw std::runtime_error("cannot start " + program + " stopped");
  return started;
}

// Takes a program as StartStopped leaves it and asks `stop` at each system call, before the kernel
// carries it out. On true the program is killed there, so that call is not made. Only this one
// process is traced, not its children or further threads. ptrace ties the trace to the calling
// thread, which therefore does all the waiting as well.
TRunResult RunUntilCall(TStartedProgram& started, const std::function<bool(const TSystemCall&)>& stop) {
  const int pid = started.Pid;
  // Seized where it stands stopped: it goes on under the trace, from its first call on.
  if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
      ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0 || kill(pid, SIGCONT) != 0)
    throw std::runtime_error(std::string("cannot trace the program: ") + std::strerror(errno));
  for (;;) {
    const int status = WaitStatus(pid);
    if (!WIFSTOPPED(status)) return ResultOf(started, status);
    int signal = 0;
    // PTRACE_O_TRACESYSGOOD adds the 0x80, which tells a stop at a system call from a real
    // SIGTRAP.
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      // A call stops the program at its entry and again at its exit; looking at entries alone
      // counts it once.
      if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        TSystemCall call{.Pid = pid, .Number = static_cast<long>(info.entry.nr)};
        std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.Args);
        if (stop(call)) {
          kill(pid, SIGKILL);
          return ResultOf(started, WaitStatus(pid));
        }
      }
    } else if (status >> 16 == 0) {
      // A signal on its way to the program, which it gets as without the trace (the
      // stops of the trace itself carry an event).
      signal = WSTOPSIG(status);
    }
    // Goes on to the next entry or exit of a call; a signal of 0 delivers none.
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
  }
}

// The callback never asks for a stop, so the program runs to its end. For a program that behaves
// alike on each run, the result is the highest `at` that KillBeforeCall can reach. The handle is a
// copy: the caller's own still names the ended process and must not be waited for.
int CountCalls(TStartedProgram started, const std::function<bool(const TSystemCall&)>& counted) {
  int count = 0;
  const TRunResult result = RunUntilCall(started, [&](const TSystemCall& call) {
    count += counted(call);
    return false;
  });
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  return count;
}

// `at` counts from 1, and only calls that `counted` accepts: with 3 the program dies at the entry
// of the third, after two were let through. False if it ended in another way, as when it makes
// fewer such calls.
bool KillBeforeCall(TStartedProgram started, const std::function<bool(const TSystemCall&)>& counted, int at) {
  int seen = 0;
  return RunUntilCall(started, [&](const TSystemCall& call) { return counted(call) && ++seen == at; }).ExitStatus ==
         128 + SIGKILL;
}

// Knows the write calls alone; bytes that reach a file through sendfile, copy_file_range or a
// mapping are not seen.
bool Writes(const TSystemCall& call) {
  return call.Number == SYS_write || call.Number == SYS_pwrite64 || call.Number == SYS_writev ||
         call.Number == SYS_pwritev || call.Number == SYS_pwritev2;
}

// Meant for a process that is still there, such as one stopped at a call whose argument is `fd`.
// If the link cannot be read the result is empty.
std::string DescriptorPath(int pid, std::uint64_t fd) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error).string();
}

// Holds an exclusive flock on the file, waiting for it if another has it. The file is opened
// before the watch is set, so the watch does not report this object's own open.
THeldFile::THeldFile(const std::string& path)
    : Fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), Watch_(inotify_init1(IN_CLOEXEC)) {
  if (Fd_ < 0 || flock(Fd_, LOCK_EX) != 0 || Watch_ < 0 || inotify_add_watch(Watch_, path.c_str(), IN_OPEN) < 0)
    throw std::runtime_error("cannot hold " + path + ": " + std::strerror(errno));
}

THeldFile::~THeldFile() {
  Release();
  close(Watch_);
}

// True once the file has been opened by someone and the program is then found asleep, both within
// one minute in all. The event is left unread, so a further call passes the first part at once.
bool THeldFile::WaitUntilWaitedFor(const TStartedProgram& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
  };
  pollfd opened{Watch_, POLLIN, 0};
  // A negative timeout would make poll wait without end, hence the lower bound of 0.
  if (poll(&opened, 1, std::max(left(), 0)) != 1) return false;
  // Between its tries it sleeps: the system call it is in says so.
  const std::string calls = "/proc/" + std::to_string(program.Pid) + "/syscall";
  for (; left() > 0; std::this_thread::sleep_for(std::chrono::microseconds(200))) {
    std::ifstream in(calls);
    long number = -1;
    // The file begins with the number of the call the process is blocked in. While it runs there
    // is a word instead, which does not read as a number, and the loop tries again.
    if (in >> number && (number == SYS_clock_nanosleep || number == SYS_nanosleep)) return true;
  }
  return false;
}

// Closing the descriptor gives up the lock. The -1 lets the destructor call this again after a
// test has done so.
void THeldFile::Release() {
  if (Fd_ >= 0) close(Fd_);
  Fd_ = -1;
}

// Only standard error goes to the terminal; standard output still goes to a file, and standard
// input is /dev/null.
TTerminalProgram::TTerminalProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& cwd, const std::vector<std::string>& environment) {
  int terminal = -1;
  winsize size{.ws_row = 24, .ws_col = TerminalColumns, .ws_xpixel = 0, .ws_ypixel = 0};
  if (openpty(&Master_, &terminal, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Raw: no LF turned into CR LF, nothing echoed.
  termios modes{};
  tcgetattr(terminal, &modes);
  cfmakeraw(&modes);
  tcsetattr(terminal, TCSANOW, &modes);
  // openpty cannot be asked for close-on-exec, so both ends get it here, before the program is
  // started.
  fcntl(Master_, F_SETFD, FD_CLOEXEC);
  fcntl(terminal, F_SETFD, FD_CLOEXEC);
  Started_ = StartWith(program, args, cwd, environment, terminal);
  // While this process kept the terminal side open, the reader would not see it close when the
  // program ends.
  close(terminal);
  // Read as it comes, so the program never waits on a full terminal; it ends when the
  // program's side is closed.
  Reader_ = std::thread([this] {
    char buffer[4096];
    for (ssize_t n; (n = read(Master_, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      // On Linux a read fails with EIO once the other side is closed, so this is the usual way out
      // of the loop.
      if (n < 0) break;
      const std::lock_guard<std::mutex> lock(Lock_);
      Received_.append(buffer, static_cast<std::size_t>(n));
      Arrived_.notify_all();
    }
    const std::lock_guard<std::mutex> lock(Lock_);
    // Set under the lock, so WaitForOutput cannot miss it between its check and its sleep.
    Closed_ = true;
    Arrived_.notify_all();
  });
}

// Searches everything received since the start, so text that came earlier or in pieces is found
// too. It stops early when the terminal closes, and then the last search decides.
bool TTerminalProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(Lock_);
  Arrived_.wait_for(lock, limit, [&] { return Closed_ || Received_.find(text) != std::string::npos; });
  return Received_.find(text) != std::string::npos;
}

TTerminalProgram::~TTerminalProgram() {
  // A thread that is still joinable when destroyed ends the whole process, so the wait is made up
  // for here if the test left it out.
  if (Started_.Pid >= 0) Wait();
}

TRunResult TTerminalProgram::Wait() {
  // The order matters: the program's end closes the terminal, which ends the reader, and Master_
  // may be closed only when the reader no longer uses it. By then Received_ is complete, and it
  // stands in for the error file that this program does not have.
  TRunResult result = WaitForProgram(Started_);
  Reader_.join();
  close(Master_);
  const std::lock_guard<std::mutex> lock(Lock_);
  result.Stderr = Received_;
  return result;
}

}  // namespace qln::test
