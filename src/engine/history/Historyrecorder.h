#pragma once
// Keeps, for the run history, what every file a run replaces or creates was before, and
// records it before the file is replaced. The old content costs nothing where it can: on
// the history's file system a file with one name is linked into the history directory
// (its inode, through its open descriptor, so no name swapped meanwhile is kept instead);
// elsewhere, and for a file with several names (rewritten in place), it is copied, from
// the blocks the pass reads where the pass reads it. A content that cannot be kept fails
// the file, which then stays as it was. The history is taken only once a run changes a
// file, so a run that changes nothing leaves no trace.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Contenthash.h"
#include "platform/Files.h"
#include "platform/Outcome.h"
#include "store/Runhistory.h"

namespace qln {

class THistoryRecorder {
 public:
  // A recorder for a run of `name` into the history directory `directory` (with its "/"),
  // keeping at most `limit` bytes; `undoes`: the run an undo takes back.
  THistoryRecorder(std::string directory, std::string name, std::int64_t limit, std::int64_t undoes = 0);
  THistoryRecorder(const THistoryRecorder&) = delete;
  THistoryRecorder& operator=(const THistoryRecorder&) = delete;
  ~THistoryRecorder();

  // The recorder the environment asks for: none (null) when QLN_HISTORY is "off"; the size
  // limit from QLN_HISTORY_LIMIT (the default when it is unset). Failed when
  // QLN_HISTORY_LIMIT is no size.
  static TOutcome<std::unique_ptr<THistoryRecorder>> FromEnvironment(const std::string& name, std::int64_t undoes = 0);

  // Before the pass of a file whose content `replaced` (open) it will replace: the writer
  // the pass's reads are to be copied into (TFileReader::Tee), where the content must be
  // copied and the pass reads it; nothing otherwise.
  TFileWriter* TeeFor(const TFileReader& replaced);
  // The hash the written content is to be taken into (TFileWriter::Hash), reset.
  TContentHash& StartWritten();
  const TContentHash& Written() const { return Written_; }

  // Keeps what `replaced` holds (not open: the file `path` did not exist) and records that
  // the file `path` is to become a file of `writtenSize` bytes and hash `writtenHash` (no
  // file, when `writtenExists` is false). Failed when it cannot be kept or recorded: the
  // file must not be replaced then. A content over the size limit is recorded as not kept.
  enum class TKept : unsigned char { Content, NotKept };
  TOutcome<TKept> Keep(const std::string& path, const TFileReader& replaced, bool writtenExists,
                       std::int64_t writtenSize, const std::string& writtenHash);
  // Gives up the copy TeeFor made, where Keep did not take it.
  void Abandon();
  // Takes back what the last Keep recorded, its kept content with it: the file was not
  // replaced after all. (Before the file is let go: another run would find the kept
  // content as a second name of it.)
  void Withdraw();

  // The run has ended with `status`: it is closed (forgotten when it recorded no file), and
  // the oldest runs are dropped down to the limits. Empty, or what failed.
  std::string End(const std::string& status);

  // Names the run, before it recorded a file.
  void SetName(std::string name) { Name_ = std::move(name); }
  // Makes the run an undo of the run `run`, before it recorded a file.
  void SetUndoes(std::int64_t run) { Undoes_ = run; }
  // The run's number once it recorded a file, else 0.
  std::int64_t Run() const { return Run_; }
  // The files the run recorded so far; a run that recorded none is not kept.
  std::int64_t FilesRecorded() const { return Recorded_; }
  // The history, opened (made when missing); failed when it cannot be.
  TOutcome<TRunHistory*> History();
  // The history directory, open once History succeeded.
  int DirectoryFd() const { return DirectoryFd_; }

 private:
  // Makes and opens the history directory, and learns its file system.
  TOutcome<> OpenDirectory();
  TOutcome<> StartRun();
  std::string NextKeptName();
  // Links the open file `fd` into the history directory as `name`.
  bool LinkKept(int fd, const std::string& name);
  // Copies the content of the open file `fd` into a new kept file `name`.
  bool CopyKept(int fd, const std::string& name);
  // Finishes a kept copy written through `writer`: the attributes of `from`, then on disk.
  bool SealCopy(int from, TFileWriter& writer);

  std::string Directory_;
  std::string Name_;
  std::int64_t Limit_;
  std::int64_t Undoes_;
  std::int64_t Started_;
  std::unique_ptr<TRunHistory> History_;
  int DirectoryFd_ = -1;
  dev_t Device_ = 0;
  std::int64_t Run_ = 0;
  std::int64_t Sequence_ = 0;
  std::int64_t Bytes_ = 0;     // kept by this run
  std::int64_t Recorded_ = 0;  // files recorded by this run
  // What the last Keep recorded, until the file is replaced or withdrawn.
  std::int64_t LastId_ = 0;
  std::string LastKept_;
  std::int64_t LastSize_ = 0;
  TContentHash Written_;
  // The copy being made of what the pass reads.
  TFileWriter Tee_;
  std::string TeeName_;
};

}  // namespace qln
