#pragma once
// What a run tells whoever follows it from outside (qln at a terminal, a script reading its
// JSON), besides its log: each profile and file as it is taken and how the file ended, the
// bytes read, the run history's number for the run, and each failure with the file it
// concerns and the system's reason, which the log's fixed texts leave out. The run log
// carries it (TRunLog::Report); a run without one tells nothing more than its log.
//
// Every call comes from the thread that runs the engine, in the order things happen.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qln {

// The four counts of one file's pass, as its log line gives them.
struct TFileCounts {
  std::int64_t Lines = 0;
  std::int64_t InRange = 0;
  std::int64_t Selected = 0;
  std::int64_t Modified = 0;
};

class TRunReport {
 public:
  virtual ~TRunReport() = default;

  // A profile of the run is taken (before its settings are read whole).
  virtual void ProfileStarted(const std::string& name) = 0;
  // `count` more files are known to lie ahead: a file row's one, or what a directory row's
  // walk listed since it last told.
  virtual void FilesFound(std::int64_t count) = 0;
  // A file's pass begins; `target` is the source itself in same-file mode.
  virtual void FileStarted(const std::string& source, const std::string& target) = 0;
  // `bytes` more of the file were read.
  virtual void Read(std::size_t bytes) = 0;
  // The run waits (for its turn at the file in progress, which another run holds).
  virtual void Waiting() = 0;
  // A file was passed over (it is no text, a link of another user, done already under
  // another name): `line`, logged in place of its SOURCE/TARGET line, says why. Its
  // FileEnded follows, without a FileStarted before it.
  virtual void FileSkipped(const std::string& /*source*/, const std::string& /*line*/) {}
  // The file's pass ended, `done` or failed; `counts` where they were logged, else none;
  // `changed`: what the pass wrote differs from what it read (in a preview: it would
  // change the file the run writes).
  virtual void FileEnded(const TFileCounts* counts, bool done, bool changed) = 0;
  // The run logged the failure `line`. `path`: the file or folder it concerns, where the
  // line does not name it (empty: none, or the file in progress); `reason`: why, where the
  // line does not say (empty: it does).
  virtual void Failed(const std::string& line, const std::string& path, const std::string& reason) = 0;
  // The run history keeps the run as run `run`.
  virtual void Recorded(std::int64_t run) = 0;
};

}  // namespace qln
