#include "store/Runhistory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "platform/Fileattributes.h"
#include "platform/Files.h"

namespace qln {

namespace {

constexpr const char* DatabaseName = "history.db";
constexpr const char* LocksName = "runs.lock";

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS runs ("
    " number INTEGER PRIMARY KEY AUTOINCREMENT, started INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0,"
    " name TEXT NOT NULL, status TEXT NOT NULL, undone_by INTEGER NOT NULL DEFAULT 0,"
    " undoes INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS files ("
    " id INTEGER PRIMARY KEY, run INTEGER NOT NULL, path TEXT NOT NULL,"
    " existed INTEGER NOT NULL, kept TEXT NOT NULL, kept_size INTEGER NOT NULL, kept_time INTEGER NOT NULL,"
    " mode INTEGER NOT NULL, owner INTEGER NOT NULL, grp INTEGER NOT NULL, written_exists INTEGER NOT NULL,"
    " written_size INTEGER NOT NULL, written_hash TEXT NOT NULL, undone INTEGER NOT NULL DEFAULT 0,"
    " folder_device INTEGER NOT NULL DEFAULT 0, folder_inode INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS files_run ON files (run)";

// The columns a history made before them lacks.
constexpr const char* LaterColumns[] = {"folder_device", "folder_inode"};

// The history's user_version once its tables and columns are as above: a history at it is
// opened without its schema being run again, which cost more than a short run's own work.
// A change of the tables above raises it.
constexpr std::int64_t TablesVersion = 1;

constexpr const char* RunColumns = "SELECT number, started, ended, name, status, undone_by, undoes,"
                                   " (SELECT count(*) FROM files WHERE files.run = runs.number) FROM runs ";

// A write transaction taken at once, so that two processes never both read and then
// both wait to write; rolled back on every way out without Commit.
class TWriteTransaction {
 public:
  explicit TWriteTransaction(TSqlQuery& query) : Query_(query) { Run("BEGIN IMMEDIATE"); }
  ~TWriteTransaction() {
    if (!Open_) return;
    try {
      Run("ROLLBACK");
    } catch (...) {
      // The connection ends the transaction when it closes.
    }
  }
  TWriteTransaction(const TWriteTransaction&) = delete;
  TWriteTransaction& operator=(const TWriteTransaction&) = delete;
  void Commit() {
    Run("COMMIT");
    Open_ = false;
  }

 private:
  void Run(const char* sql) {
    Query_.SetSQL(sql);
    Query_.ExecSQL();
  }
  TSqlQuery& Query_;
  bool Open_ = true;
};

// The directory `directory`, locked (flock) while this lives; nothing where it cannot be.
class TDirectoryLock {
 public:
  explicit TDirectoryLock(const std::string& directory)
      : Fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (Fd_ >= 0) flock(Fd_, LOCK_EX);
  }
  ~TDirectoryLock() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;

 private:
  int Fd_;
};

// The run a kept content's name tells of ("r" number "-" sequence), 0 for any other name.
std::int64_t RunOfKeptName(std::string_view name) {
  if (!name.starts_with('r')) return 0;
  const std::size_t dash = name.find('-');
  std::int64_t run = 0;
  const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), run);
  return error == std::errc() && dash != std::string_view::npos && end == name.data() + dash ? run : 0;
}

// A byte lock of an open file description: kept by the descriptor, not the process, and
// gone when the process is.
bool LockByte(int fd, short type, std::int64_t at, int command) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return fcntl(fd, command, &lock) == 0 && (command != F_OFD_GETLK || lock.l_type != F_UNLCK);
}

}  // namespace

TRunHistory::TRunHistory(std::string directory) : Directory_(std::move(directory)) {
  Connection_.DatabasePath = Directory_ + DatabaseName;
  Connection_.FollowLinks = false;
  // A run that just wrote a large file would wait at its end for all of it to reach the disk.
  Connection_.CheckpointOnClose = false;
  // Runs side by side each write their entries; one may wait while many others commit.
  Connection_.BusyTimeoutMs = 60000;
}

TRunHistory::~TRunHistory() {
  Insert_.Close();
  Query_.Close();
  Connection_.Close();
  if (Locks_ >= 0) ::close(Locks_);
}

void TRunHistory::Open() {
  if (Connection_.Connected()) return;
  if (Locks_ < 0) Locks_ = ::open((Directory_ + LocksName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Locks_ < 0) throw TDbError("cannot open " + Directory_ + LocksName + ": " + std::strerror(errno));
  // One process at a time makes the database and brings it to its mode and tables: two
  // that do it together find it locked in ways SQLite does not wait for. (The directory's
  // lock: the database and the run locks have locks of their own.)
  const TDirectoryLock creating(Directory_);
  // Made here, readable by its owner alone: SQLite would give it the umask's mode, and
  // its journals take the database's.
  const int made = ::open(Connection_.DatabasePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made >= 0) ::close(made);
  Connection_.Open();
  // The write-ahead log: a run's entries are committed one by one without waiting for the
  // disk each time, and a run never blocks a listing.
  Query_.SetSQL("PRAGMA journal_mode = WAL");
  Query_.Open();
  Query_.Close();
  Execute("PRAGMA synchronous = NORMAL");
  if (ReadInteger(Query_, "PRAGMA user_version") == TablesVersion) return;
  std::string_view rest = Schema;
  for (std::size_t end; !rest.empty(); rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1)) {
    end = rest.find(';');
    Execute(std::string(rest.substr(0, end)));
  }
  for (const char* column : LaterColumns) {
    const bool there = ReadInteger(Query_, "SELECT count(*) FROM pragma_table_info('files') WHERE name = :column",
                                   {{"column", std::string(column)}}) != 0;
    Query_.Close();
    if (!there) Execute(std::string("ALTER TABLE files ADD COLUMN ") + column + " INTEGER NOT NULL DEFAULT 0");
  }
  Execute("PRAGMA user_version = " + std::to_string(TablesVersion));
}

void TRunHistory::Execute(const std::string& sql, const TSqlParams& params) {
  Open();
  Query_.SetSQL(sql);
  Query_.Bind(params);
  Query_.ExecSQL();
  Query_.Close();
}

std::int64_t TRunHistory::BeginRun(const std::string& name, std::int64_t started, std::int64_t undoes) {
  Open();
  TWriteTransaction transaction(Query_);
  Query_.SetSQL("INSERT INTO runs (started, name, status, undoes) VALUES (:started, :name, :status, :undoes)");
  Query_.Bind({{"started", started}, {"name", name}, {"status", std::string(RunRunning)}, {"undoes", undoes}});
  Query_.ExecSQL();
  const std::int64_t run = ReadInteger(Query_, "SELECT last_insert_rowid()");
  // Marked alive before anyone else can see it.
  if (!LockByte(Locks_, F_WRLCK, run, F_OFD_SETLK)) throw TDbError("cannot mark run " + std::to_string(run));
  transaction.Commit();
  Own_.insert(run);
  return run;
}

void TRunHistory::EndRun(std::int64_t run, const std::string& status, std::int64_t ended) {
  Execute("UPDATE runs SET status = :status, ended = :ended WHERE number = :run",
          {{"status", status}, {"ended", ended}, {"run", run}});
  Own_.erase(run);
  LockByte(Locks_, F_UNLCK, run, F_OFD_SETLK);
}

void TRunHistory::ForgetRun(std::int64_t run) {
  Execute("DELETE FROM runs WHERE number = :run AND NOT EXISTS (SELECT 1 FROM files WHERE files.run = :run)",
          {{"run", run}});
  Own_.erase(run);
  LockByte(Locks_, F_UNLCK, run, F_OFD_SETLK);
}

std::string TRunHistory::KeptName(std::int64_t run, std::int64_t sequence) {
  // Appended piece by piece: GCC 12 warns wrongly of a literal put before a string.
  std::string name(1, 'r');
  name += std::to_string(run);
  name += '-';
  name += std::to_string(sequence);
  return name;
}

bool TRunHistory::IsKeptName(std::string_view name, std::int64_t run) {
  const std::size_t dash = name.find('-');
  return run > 0 && RunOfKeptName(name) == run && dash + 1 < name.size() &&
         name.find_first_not_of("0123456789", dash + 1) == std::string_view::npos;
}

std::int64_t TRunHistory::AddFile(const THistoryFile& file) {
  Open();
  // A run adds thousands: the statement is parsed once, and tells the key it gave.
  if (Insert_.SQL().empty())
    Insert_.SetSQL(
        "INSERT INTO files (run, path, existed, kept, kept_size, kept_time, mode, owner, grp, written_exists,"
        " written_size, written_hash, folder_device, folder_inode) VALUES (:run, :path, :existed, :kept, :keptSize,"
        " :keptTime, :mode, :owner, :grp, :writtenExists, :writtenSize, :writtenHash, :folderDevice, :folderInode)"
        " RETURNING id");
  return Insert_.RunPrepared({{"run", file.Run},
                              {"path", file.Path},
                              {"existed", std::int64_t{file.Existed}},
                              {"kept", file.Kept},
                              {"keptSize", file.KeptSize},
                              {"keptTime", file.KeptTime},
                              {"mode", std::int64_t{file.Mode}},
                              {"owner", std::int64_t{file.Owner}},
                              {"grp", std::int64_t{file.Group}},
                              {"writtenExists", std::int64_t{file.WrittenExists}},
                              {"writtenSize", file.WrittenSize},
                              {"writtenHash", file.WrittenHash},
                              // Kept as their bits: SQLite's integers are signed.
                              {"folderDevice", static_cast<std::int64_t>(file.FolderDevice)},
                              {"folderInode", static_cast<std::int64_t>(file.FolderInode)}});
}

void TRunHistory::RemoveFile(std::int64_t id) { Execute("DELETE FROM files WHERE id = :id", {{"id", id}}); }

std::vector<THistoryRun> TRunHistory::Runs() {
  Open();
  std::vector<THistoryRun> runs;
  Query_.SetSQL(std::string(RunColumns) + "ORDER BY number DESC");
  for (Query_.Open(); !Query_.Eof(); Query_.Next()) {
    THistoryRun run{Query_.FieldAsInteger(0), Query_.FieldAsInteger(1), Query_.FieldAsInteger(2),
                    Query_.FieldAsString(3),  Query_.FieldAsString(4),  Query_.FieldAsInteger(7),
                    Query_.FieldAsInteger(5), Query_.FieldAsInteger(6)};
    if (run.Status == RunRunning && !Alive(run.Number)) run.Status = RunKilled;
    runs.push_back(std::move(run));
  }
  Query_.Close();
  return runs;
}

std::optional<THistoryRun> TRunHistory::FindRun(std::int64_t number) {
  for (THistoryRun& run : Runs())
    if (run.Number == number) return std::move(run);
  return std::nullopt;
}

std::optional<THistoryRun> TRunHistory::NewestNotUndone(bool passOverUndos) {
  for (THistoryRun& run : Runs())
    if (run.UndoneBy == 0 && run.Status != RunRunning && (!passOverUndos || run.Undoes == 0)) return std::move(run);
  return std::nullopt;
}

std::vector<THistoryFile> TRunHistory::Files(std::int64_t run) {
  Open();
  std::vector<THistoryFile> files;
  Query_.SetSQL(
      "SELECT id, run, path, existed, kept, kept_size, kept_time, mode, owner, grp, written_exists, written_size,"
      " written_hash, undone, folder_device, folder_inode FROM files WHERE run = :run ORDER BY id");
  Query_.Bind("run", run);
  for (Query_.Open(); !Query_.Eof(); Query_.Next()) {
    THistoryFile file;
    file.Id = Query_.FieldAsInteger(0);
    file.Run = Query_.FieldAsInteger(1);
    file.Path = Query_.FieldAsString(2);
    file.Existed = Query_.FieldAsInteger(3) != 0;
    file.Kept = Query_.FieldAsString(4);
    file.KeptSize = Query_.FieldAsInteger(5);
    file.KeptTime = Query_.FieldAsInteger(6);
    file.Mode = static_cast<mode_t>(Query_.FieldAsInteger(7));
    file.Owner = static_cast<uid_t>(Query_.FieldAsInteger(8));
    file.Group = static_cast<gid_t>(Query_.FieldAsInteger(9));
    file.WrittenExists = Query_.FieldAsInteger(10) != 0;
    file.WrittenSize = Query_.FieldAsInteger(11);
    file.WrittenHash = Query_.FieldAsString(12);
    file.Undone = Query_.FieldAsInteger(13) != 0;
    file.FolderDevice = static_cast<dev_t>(Query_.FieldAsInteger(14));
    file.FolderInode = static_cast<ino_t>(Query_.FieldAsInteger(15));
    files.push_back(std::move(file));
  }
  Query_.Close();
  return files;
}

void TRunHistory::MarkUndone(std::int64_t run, const std::vector<std::int64_t>& fileIds, std::int64_t by) {
  Open();
  TWriteTransaction transaction(Query_);
  for (const std::int64_t id : fileIds) {
    Query_.SetSQL("UPDATE files SET undone = 1, kept_size = 0 WHERE id = :id");
    Query_.Bind("id", id);
    Query_.ExecSQL();
  }
  Query_.SetSQL("UPDATE runs SET undone_by = :by WHERE number = :run");
  Query_.Bind({{"by", by}, {"run", run}});
  Query_.ExecSQL();
  transaction.Commit();
}

std::int64_t TRunHistory::KeptBytes(std::int64_t run) {
  Open();
  const std::int64_t bytes = ReadInteger(
      Query_, "SELECT coalesce(sum(kept_size), 0) FROM files WHERE run = :run AND kept <> ''", {{"run", run}});
  Query_.Close();
  return bytes;
}

void TRunHistory::RepairKilled(std::int64_t now) {
  Open();
  std::vector<std::pair<std::int64_t, std::int64_t>> running;  // a run, and the run it undoes
  Query_.SetSQL("SELECT number, undoes FROM runs WHERE status = :running");
  Query_.Bind("running", std::string(RunRunning));
  for (Query_.Open(); !Query_.Eof(); Query_.Next())
    running.emplace_back(Query_.FieldAsInteger(0), Query_.FieldAsInteger(1));
  Query_.Close();
  std::erase_if(running, [this](const auto& run) { return Alive(run.first); });
  if (running.empty()) return;
  std::vector<std::int64_t> killed;
  std::set<std::string> named;
  for (const auto& [run, undoes] : running) {
    killed.push_back(run);
    for (const THistoryFile& file : Files(run)) {
      if (!IsKeptName(file.Kept, file.Run)) continue;  // none, or none of the history's own
      named.insert(file.Kept);
      if (!Unshare(file.Kept)) return;  // tried again by the next run
    }
    // An undo killed after it put a content back, before it counted the file as undone,
    // left that content's name in the history on the file itself.
    for (const THistoryFile& file : undoes != 0 ? Files(undoes) : std::vector<THistoryFile>{})
      if (IsKeptName(file.Kept, file.Run) && !file.Undone && !Unshare(file.Kept)) return;
  }
  // Copies of what a killed pass read, which no entry took.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Directory_.c_str()), closedir);
  std::vector<std::string> unnamed;
  while (const dirent* entry = dir ? readdir(dir.get()) : nullptr) {
    const std::int64_t run = RunOfKeptName(entry->d_name);
    if (std::find(killed.begin(), killed.end(), run) != killed.end() && !named.contains(entry->d_name))
      unnamed.emplace_back(entry->d_name);
  }
  for (const std::string& name : unnamed) unlinkat(dirfd(dir.get()), name.c_str(), 0);
  for (const std::int64_t run : killed)
    Execute("UPDATE runs SET status = :killed, ended = :now WHERE number = :run AND status = :running",
            {{"killed", std::string(RunKilled)}, {"now", now}, {"run", run}, {"running", std::string(RunRunning)}});
}

bool TRunHistory::Unshare(const std::string& name) {
  const std::string path = Directory_ + name;
  const int kept = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (kept < 0 || fstat(kept, &st) != 0 || st.st_nlink <= 1) {
    if (kept >= 0) ::close(kept);
    return true;
  }
  std::string copy = Directory_ + ".unshared-XXXXXX";
  const int fd = mkostemp(copy.data(), O_CLOEXEC);
  // The copy keeps the time the entry knows the content by.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  bool made = fd >= 0 && CopyContentInto(kept, fd) && CopyFileAttributes(kept, fd) && fsync(fd) == 0 &&
              futimens(fd, times) == 0;
  if (fd >= 0 && ::close(fd) != 0) made = false;
  ::close(kept);
  made = made && rename(copy.c_str(), path.c_str()) == 0;
  if (!made && fd >= 0) ::unlink(copy.c_str());
  return made;
}

bool TRunHistory::Alive(std::int64_t run) {
  Open();
  // A lock never conflicts with its own: this object's runs are known without asking.
  return Own_.contains(run) || LockByte(Locks_, F_WRLCK, run, F_OFD_GETLK);
}

std::vector<std::int64_t> TRunHistory::Prune(std::size_t maxRuns, std::int64_t maxBytes) {
  Open();
  std::vector<std::int64_t> dropped;
  {
    TWriteTransaction transaction(Query_);
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // number, kept bytes; newest first
    Query_.SetSQL(
        "SELECT number, (SELECT coalesce(sum(kept_size), 0) FROM files WHERE files.run = runs.number AND kept <> '')"
        " FROM runs ORDER BY number DESC");
    for (Query_.Open(); !Query_.Eof(); Query_.Next())
      runs.emplace_back(Query_.FieldAsInteger(0), Query_.FieldAsInteger(1));
    Query_.Close();
    std::size_t kept = 0;
    std::int64_t bytes = 0;
    for (const auto& [number, size] : runs) {
      // One over a limit drops every older run too: the oldest go first.
      const bool alive = Alive(number);
      if (alive || (dropped.empty() && kept < maxRuns && bytes + size <= maxBytes)) {
        ++kept;
        bytes += size;
      } else {
        dropped.push_back(number);
      }
    }
    for (const std::int64_t number : dropped) {
      Query_.SetSQL("DELETE FROM files WHERE run = :run");
      Query_.Bind("run", number);
      Query_.ExecSQL();
      Query_.SetSQL("DELETE FROM runs WHERE number = :run");
      Query_.Bind("run", number);
      Query_.ExecSQL();
    }
    transaction.Commit();
  }
  // The rows go first: a kill in between leaves kept contents that nothing tells of, never
  // an entry without its content; they go with the next runs dropped. (Only then is the
  // directory read: it holds a file for every content kept.)
  if (!dropped.empty()) SweepOrphans(*std::max_element(dropped.begin(), dropped.end()));
  return dropped;
}

void TRunHistory::SweepOrphans(std::int64_t upTo) {
  std::set<std::int64_t> known;
  Query_.SetSQL("SELECT number FROM runs");
  for (Query_.Open(); !Query_.Eof(); Query_.Next()) known.insert(Query_.FieldAsInteger(0));
  Query_.Close();
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Directory_.c_str()), closedir);
  if (!dir) return;
  // A kept content is made only once its run's row is committed: one whose run is not
  // there belongs to a run dropped. A run begun by another process since the runs were
  // read has a higher number than every run dropped.
  std::vector<std::string> orphans;
  while (const dirent* entry = readdir(dir.get())) {
    const std::int64_t run = RunOfKeptName(entry->d_name);
    if (run > 0 && run <= upTo && !known.contains(run)) orphans.emplace_back(entry->d_name);
  }
  for (const std::string& name : orphans) unlinkat(dirfd(dir.get()), name.c_str(), 0);
}

std::optional<std::int64_t> ParseHistoryLimit(const std::string& text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || number < 0 || end == text.data()) return std::nullopt;
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (unit == "K" || unit == "k")
    shift = 10;
  else if (unit == "M" || unit == "m")
    shift = 20;
  else if (unit == "G" || unit == "g")
    shift = 30;
  else if (unit == "T" || unit == "t")
    shift = 40;
  else if (!unit.empty())
    return std::nullopt;
  if (number > (std::numeric_limits<std::int64_t>::max() >> shift)) return std::nullopt;
  return number << shift;
}

}  // namespace qln
