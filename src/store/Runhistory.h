#pragma once
// The run history: every run that replaced or created files, and for each file what it was
// before and what the run wrote, kept in a SQLite file of its own (history.db) in a
// directory only its user may enter. What a file was before is a file of that directory
// (its kept content, named after the run), or nothing when the run created it.
//
// A file's entry is committed before the file is replaced, once its kept content is in the
// directory: the history never tells of a replacement it cannot take back, only, after a
// kill, of one that did not happen (which the undo tells apart by the file's hash). Every
// value reaches SQLite as a bound parameter.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sqldatabase.h"

namespace qln {

// What a run's status column holds.
inline constexpr const char* RunRunning = "running";
inline constexpr const char* RunWhole = "whole";
inline constexpr const char* RunStopped = "stopped";
inline constexpr const char* RunFailed = "failed";
// How a run that is "running" but whose process has gone is shown.
inline constexpr const char* RunKilled = "killed";

struct THistoryRun {
  std::int64_t Number = 0;
  std::int64_t Started = 0, Ended = 0;  // seconds since the epoch; Ended 0 while running
  std::string Name;
  std::string Status;
  std::int64_t FilesChanged = 0;
  std::int64_t UndoneBy = 0;  // the run that undid it, 0 when none
  std::int64_t Undoes = 0;    // the run it undid, for an undo
};

struct THistoryFile {
  std::int64_t Id = 0;
  std::int64_t Run = 0;
  std::string Path;
  // Before the run: whether the file existed, and its kept content's name in the history
  // directory ("" when it did not exist, or could not be kept within the limit).
  bool Existed = false;
  std::string Kept;
  std::int64_t KeptSize = 0;
  std::int64_t KeptTime = 0;  // the kept content's modification time, in nanoseconds
  mode_t Mode = 0;
  uid_t Owner = 0;
  gid_t Group = 0;
  // The folder the run wrote the file in, as the file system knows it (0 and 0 in an
  // entry of a history made before it was recorded).
  dev_t FolderDevice = 0;
  ino_t FolderInode = 0;
  // What the run left: a file of this size and XXH3-128 hash, or no file.
  bool WrittenExists = true;
  std::int64_t WrittenSize = 0;
  std::string WrittenHash;
  bool Undone = false;
};

class TRunHistory {
 public:
  // `directory` (with its "/") exists and is the user's own.
  explicit TRunHistory(std::string directory);
  TRunHistory(const TRunHistory&) = delete;
  TRunHistory& operator=(const TRunHistory&) = delete;
  ~TRunHistory();

  const std::string& Directory() const { return Directory_; }
  // Opens the database (made readable by its owner alone when missing). Every operation
  // below opens it first when needed; a database error is thrown as TDbError.
  void Open();

  // A new run, "running" until EndRun, marked alive for as long as this object lives.
  std::int64_t BeginRun(const std::string& name, std::int64_t started, std::int64_t undoes = 0);
  void EndRun(std::int64_t run, const std::string& status, std::int64_t ended);
  // Removes a run that recorded no file.
  void ForgetRun(std::int64_t run);
  // The name a kept content of `run` gets: the run's number and `sequence`.
  static std::string KeptName(std::int64_t run, std::int64_t sequence);
  // Whether `name` is such a name of `run`: a plain name in the history directory, never a
  // path that leads out of it. An entry with any other is refused.
  static bool IsKeptName(std::string_view name, std::int64_t run);
  // Records a file of a run; committed when it returns. The entry's id.
  std::int64_t AddFile(const THistoryFile& file);
  // Removes the entry `id` (its kept content is the caller's).
  void RemoveFile(std::int64_t id);

  // The runs, newest first ("killed" for a running one whose process has gone).
  std::vector<THistoryRun> Runs();
  std::optional<THistoryRun> FindRun(std::int64_t number);
  // The newest run not undone yet; with `passOverUndos`, the newest that is neither undone
  // nor an undo itself (so that undo after undo walks back through the runs).
  std::optional<THistoryRun> NewestNotUndone(bool passOverUndos = false);
  // A run's files in the order they were recorded.
  std::vector<THistoryFile> Files(std::int64_t run);
  // The files `fileIds` came back, by the undo `by`, and `run` counts as undone by it. Their
  // kept contents went back into place, so they no longer count against the size limit.
  void MarkUndone(std::int64_t run, const std::vector<std::int64_t>& fileIds, std::int64_t by);
  // The bytes the kept contents of `run` take.
  std::int64_t KeptBytes(std::int64_t run);

  // Drops the oldest runs, with their kept contents, until at most `maxRuns` are left and
  // their kept contents take at most `maxBytes`; a run still going on is never dropped. Where
  // runs are dropped, kept contents no run tells of any more (a process was killed as it
  // dropped them) go too.
  // The numbers of the runs dropped.
  std::vector<std::int64_t> Prune(std::size_t maxRuns, std::int64_t maxBytes);

  // Makes the runs whose process was killed safe to keep: a kept content that is still a
  // name of the file it was taken from (the kill came between the link and the
  // replacement) becomes a copy of its own, so the file can be rewritten in place later
  // without changing it, and kept contents no entry tells of go. Each such run then
  // counts as killed, with the time of this repair as its end.
  void RepairKilled(std::int64_t now);

  // Whether the process of a running run is still there.
  bool Alive(std::int64_t run);

 private:
  void Execute(const std::string& sql, const TSqlParams& params = {});
  // Removes the kept contents of runs up to `upTo` that no run tells of any more.
  void SweepOrphans(std::int64_t upTo);
  // Gives the kept content `name` an inode of its own, where another name shares it.
  bool Unshare(const std::string& name);

  std::string Directory_;
  TSqlConnection Connection_;
  TSqlQuery Query_{Connection_};
  TSqlQuery Insert_{Connection_};  // a file's entry, kept prepared
  // The run locks: byte N locked (an open file description's lock) while run N goes on.
  int Locks_ = -1;
  std::set<std::int64_t> Own_;  // the runs begun here and not ended
};

// The history's default limits, and the size QLN_HISTORY_LIMIT gives ("500M", "10G",
// "2048K", a number of bytes); nothing when the text is no such size.
inline constexpr std::size_t HistoryRunLimit = 50;
inline constexpr std::int64_t HistorySizeLimit = std::int64_t(2) << 30;
std::optional<std::int64_t> ParseHistoryLimit(const std::string& text);

}  // namespace qln
