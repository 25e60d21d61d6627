#include "engine/pass/Profileprocunit.h"
#include "platform/Copyrecords.h"

#include <cerrno>

// The files a row's file job opens and notes, apart from the pass: kept out of the unit of
// the pass, whose loops the compiler inlines into within a budget for the unit's size.

namespace qln {

// A file left out says so in place of its SOURCE/TARGET line.
void TProfileProc::LogLinkSkipped(const std::string& path) {
  SkipFile(path, "Skipped (link of another user): " + path);
}

bool TProfileProc::TakenAlready(const TFileReader& file, const std::string& path, const TFolderEntry* listed) {
  if (!Taken_) return false;
  const std::optional<std::string> first = Taken_->FirstName(file, Plain(file, listed));
  if (!first) return false;
  SkipFile(path, "Skipped (already done as " + *first + "): " + path);
  return true;
}

bool TProfileProc::Plain(const TFileReader& file, const TFolderEntry* listed) {
  return listed && !listed->Linked && !file.NameIsLink() && file.Status().st_nlink == 1;
}

void TProfileProc::NoteTaken(const TFileReader& file, const std::string& path, const TFolderEntry* listed) {
  if (Taken_) Taken_->Take(file.Id(), path, Plain(file, listed));
}

void TProfileProc::NoteReplacement(const TFileId& replaced, const TWorkingFile& working, const std::string& path,
                                   bool sameFile, bool plain) {
  const TFileId placed = working.Placed();
  if (!Taken_ || placed == TFileId{}) return;
  // The source replaced is the same file to the profile under its new identity; a target
  // replaced is gone.
  if (sameFile)
    Taken_->Replaced(replaced, placed, path, plain);
  else if (placed != replaced)
    Taken_->Forget(replaced);
}

bool TProfileProc::OpenSource(TFileReader& source, const std::string& path, bool sameFile, const TFolderEntry* listed) {
  if (listed) return sameFile ? source.OpenForRewriting(*listed) : source.Open(*listed);
  // A name given by hand is looked up before it is opened: opening a device can do
  // something (a tape rewinds), and only a regular file is a source.
  if (!RegularFileExists(path)) {
    errno = ENOENT;
    return false;
  }
  return sameFile ? source.OpenForRewriting(path) : source.Open(path);
}

bool TProfileProc::FinishCopyInto(const std::string& path, int folder, TFileReader& file) {
  TFinishedCopy copy;
  if (!qln::FinishCopyInto(path, folder, file.Id(), copy)) return true;
  WriteLogLine(DescribeCopy(copy));
  // The copy changed what the file holds.
  return copy.Done && file.Refresh();
}

}  // namespace qln
