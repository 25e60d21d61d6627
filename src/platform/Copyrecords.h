#pragma once
// Copies into a file's own inode.
//
// A file with several names (hard links) can only be rewritten in place, so that every
// name sees the new content, and a copy that is killed half way leaves the file half new
// and half old. So the copy is made recoverable: the new content lies complete in a
// working file beside the file, and before the first byte is overwritten a copy record
// beside both says "copy this into that": the working file's and the file's names in
// that directory, each with its device and inode number (and the working file's size).
// A record is a hidden file (".qln~", the inode number of the file copied into in
// hexadecimal, then ".copy"), which no directory row takes as a source and no working file
// is ever named: a run that takes a file finds the record that concerns it by its name, with
// one look-up and without reading the folder. When the copy is done, the working file goes,
// then the record. Until then FinishCopyInto (for one file) and FinishCopies (for a whole
// folder) finish it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace qln {

// How a copy into a file ended.
enum class TCopyOutcome {
  Done,     // copied; the working file and the record are gone
  Failed,   // nothing of the file was overwritten; the working file stays (the caller's)
  Pending,  // failed half way: the record and the working file stay for FinishCopies
};

// Copies the whole content of the working file `from` (open, `fromName` in the open folder
// `folder`) into the file `intoName` there, which must still be the file `into` (a link is
// not followed). The caller keeps other runs off the file meanwhile (an exclusive flock).
TCopyOutcome CopyIntoFile(int folder, int from, const std::string& fromName, const std::string& intoName,
                          const TFileId& into);

// What became of a copy a record told of.
struct TFinishedCopy {
  std::string Into;    // the file copied into
  TFileId Id;          // that file, as the record names it
  bool Done = false;   // finished now, or found finished
  std::string Reason;  // why it could not be finished
};

// Finishes the copies that the records of the running user in `directory` tell of,
// each only once its working file and the file copied into are still the files named
// (same device and inode, the working file the user's and of the size recorded), and
// removes both. A record of another user, or a link, is never acted on. A copy that its
// run is still making is waited for; a record that cannot be read (its run was killed as
// it wrote it, before the copy began) is removed. False (errno set) when the directory
// cannot be read.
bool FinishCopies(const std::string& directory, std::vector<TFinishedCopy>& copies);

// Finishes the copy into the file `into`, at `path`, that a record of the running user in
// its folder (open as `folder`, or -1 to reach it by the path) tells of, as FinishCopies
// does, and says what became of it in `copy`. False when there is no such record (or none
// that tells of a copy still to make): that costs one look-up.
bool FinishCopyInto(const std::string& path, int folder, const TFileId& into, TFinishedCopy& copy);

// A record's name: ".qln~", letters and digits, ".copy". A directory row that takes
// hidden files never takes one.
bool IsRecordName(std::string_view name);

// A sentence that says what became of the copy, naming the file (and the reason).
std::string DescribeCopy(const TFinishedCopy& copy);

}  // namespace qln
