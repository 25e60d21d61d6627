#pragma once
// The file a run writes and its way into the place of the file it replaces (TWorkingFile),
// the turns runs take at one file meanwhile, and the directory kept open between
// replacements.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/Files.h"

namespace qln {

// The name pattern of a working file for the file `path`: "." + name + "~" + six random
// characters ("XXXXXX" here), the name cut (at a character's start) where the whole would
// pass `limit` bytes.
std::string WorkingTemplate(const std::string& path, std::size_t limit);

// The directory where same-file mode last replaced a file, kept open while the files come
// from it one after another, so that each replacement there does without an opening and
// a closing of its own.
class TReplacingDirectory {
 public:
  TReplacingDirectory() = default;
  TReplacingDirectory(const TReplacingDirectory&) = delete;
  TReplacingDirectory& operator=(const TReplacingDirectory&) = delete;
  ~TReplacingDirectory() { Close(); }

  // The directory `directory` (ending in "/"), open; -1 when it cannot be opened.
  int Open(const std::string& directory);
  bool IsOpen() const { return Fd_ >= 0; }
  void Close();

 private:
  std::string Path_;
  int Fd_ = -1;
};

// ---- turns at a file ----
//
// Runs that rewrite one file take turns at it, from the first byte read to its
// replacement: each holds the file (an exclusive flock of the description it read it
// through) meanwhile, and every replacement of a name qln makes is made while the file
// the name leads to is held so. A run that finds a file held waits until the other run
// has replaced it, then reads the new content (its name opened again); so no run works on
// a content another is about to replace, and none fails for it. Where the file system has
// no such locks, the check at the replacement alone stands.

// How a wait for a file's turn ended.
enum class TTurn : unsigned char {
  Taken,     // the file is this run's until its description is closed
  Replaced,  // another run replaced it meanwhile: its name is to be opened again
  Stopped,   // the run was asked to stop while it waited
  TimedOut,  // another run held it longer than the wait allows
};

// How long a run waits for its turns at one file, and how it notices a stop.
struct TTurnWait {
  std::chrono::milliseconds Limit{std::chrono::minutes(2)};
  std::function<bool()> Stop;  // true: the run stops waiting
  // How long the waits for the file took, added up, and how often it was found replaced.
  std::chrono::steady_clock::duration Waited{};
  int Replaced = 0;
};

// Waits for the turn at the open file `file`, whose name finally is `finalPath` (no link)
// in a directory `directories` opens: Taken once it holds the file and the name still
// leads to it (the file's status then taken afresh), Replaced where another run replaced
// it meanwhile.
// `folder`, when given, is the folder of the file's name held open: the name is looked at
// there, whatever its path leads to now.
TTurn TakeTurn(TFileReader& file, const std::string& finalPath, TReplacingDirectory& directories, TTurnWait& wait,
               int folder = -1);

// The file a run writes, and its way into the place of the file it replaces: the source
// in same-file mode, the target in target mode. It is a new file of its own beside the
// file the name finally leads to, under a hidden name (".name~" and random characters),
// so that no name someone else made is ever written through, an editor's "name~" stays,
// and a directory row never takes it as a source. Only its owner may read it while it is
// written. On every way out without Replace succeeding it is removed, and the file it
// was to replace stays as it was (or stays missing).
class TWorkingFile {
 public:
  // `directory`, when given, keeps the directory of the replacement open for the next one;
  // `wait`, when given, says how the run waits for its turn at the file.
  explicit TWorkingFile(TReplacingDirectory* directory = nullptr, TTurnWait* wait = nullptr)
      : Directory_(directory), Wait_(wait) {}
  TWorkingFile(const TWorkingFile&) = delete;
  TWorkingFile& operator=(const TWorkingFile&) = delete;
  ~TWorkingFile() { Remove(); }

  // Opens `writer` on a new working file for the source `sourcePath`, open as `source`
  // by OpenForRewriting. The source is taken once other runs have finished with it
  // (TakeTurn; where another replaced it meanwhile, Turn() says so and the caller opens it
  // again), a file with several names once a copy into it that a killed run left is
  // finished (the source then knows its new status). False (nothing made) when the source
  // may not be rewritten, its turn did not come, or such a copy cannot be finished. The
  // working file itself is made only when the writer first writes out (CreateLater): a
  // result that the caller drops before then, such as one that is the source's own
  // content, leaves its directory untouched. Where it cannot be made the writer fails.
  // A `source` that is not open stands for a file that does not exist yet (a new target):
  // the working file goes beside the name, or, where OpenForRewriting found the name a
  // link that leads to nothing yet, where the link finally leads.
  bool Create(const std::string& sourcePath, TFileReader& source, TFileWriter& writer);
  // After the last line: the content written becomes the source's, and the writer is
  // closed. A plain file with one name is replaced in one step (renamed over) once the
  // working file took its permission bits, owner and group where allowed, and extended
  // attributes (ACLs among them); a symbolic link stays and the file it leads to is
  // replaced in its own directory. A file with several hard links gets the content
  // copied into itself, so every name sees it (CopyIntoFile: failed half way, the copy is
  // left for FinishCopies). False, with the source as it was, when
  // the source is not writable, its name no longer leads to the file that was read, or
  // any step fails. What the source was (links, mode, owner) is taken from its opening.
  // `source` may be closed afterwards.
  // A new file gets the mode a file created now would get (0666 less the umask) and takes
  // its name only while nothing has it.
  bool Replace(TFileReader& source);
  // Removes the working file unless it took the source's place; what the writer still
  // holds is not written.
  void Remove();
  // The working file's path while there is one (once the writer made it).
  const std::string& Path() const { return Path_; }
  // Create succeeded, and the result has neither taken the file's place nor been removed.
  bool Active() const { return Writer_ != nullptr; }
  // After Create: the file it replaces, where the name given finally leads.
  const std::string& FinalPath() const { return Final_; }
  // After Create: how the wait for the source's turn ended (Taken for a new file).
  TTurn Turn() const { return Turn_; }
  // After Replace: the file that has the content now (the working file renamed, or the file
  // copied into).
  TFileId Placed() const { return Placed_; }

  // Runs before the replacement's second try, in the directory opened afresh: a test's
  // way to change the directory in between.
  std::function<void()> BeforeSecondTry;

 private:
  // A file with several names is rewritten in place: a copy into it that a killed run
  // left in its directory is finished first. False when such a copy cannot be finished.
  bool FinishCopyLeft(TFileReader& source);
  // Makes the working file beside Final_ (for the writer's CreateLater): its descriptor, or -1.
  int Make();
  // The copy into a file with several names (CopyIntoFile): failed half way, the working
  // file stays for the copy to be finished later.
  bool CopyBack(const TFileReader& source);
  // Renames the working file to Final_, in its folder held open, or in its directory kept
  // open or opened afresh: over the file `source` read, or where there is none (a new
  // file), to a name nothing has.
  bool PutInPlace(TFileReader* source);
  // The rename, in the directory `directories` opens for Final_.
  bool ReplaceIn(TReplacingDirectory& directories, TFileReader* source, const TFileId& read);
  // The rename of the working file (Working_ in the folder `at`; AT_FDCWD: Path_) to `name`.
  bool Rename(int at, const std::string& name, TFileReader* source, const TFileId& read);

  TReplacingDirectory* Directory_ = nullptr;
  TTurnWait* Wait_ = nullptr;
  TTurn Turn_ = TTurn::Taken;
  TFileWriter* Writer_ = nullptr;
  std::string Final_;  // the file the source's name finally leads to
  bool New_ = false;   // Final_ did not exist
  std::string Path_;
  // Where the source was opened in a folder held open (and is no link): that folder and the
  // source's name there, where the working file is made and renamed, whatever the folder's
  // path leads to meanwhile. -1 otherwise.
  int Folder_ = -1;
  std::string Name_;
  std::string Working_;  // the working file's name in its folder
  TFileId Placed_;
};

}  // namespace qln
