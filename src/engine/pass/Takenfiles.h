#pragma once
// The files one run of a profile took, so that it takes each once, whatever names lead to it
// (a symbolic link, a hard link, two rows naming it), and the name each was taken by first.
// A file reached by a plain name (one name, and no link on the way below its row's folder)
// costs only its identity (TFileIdSet), as nothing else leads to it: its name is told
// afresh from the open file when it is asked for. Only the others keep their names, so a
// run over a tree of a million files holds no million names.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Fileidset.h"
#include "platform/Files.h"

namespace qln {

class TTakenFiles {
 public:
  TTakenFiles();
  ~TTakenFiles();
  TTakenFiles(const TTakenFiles&) = delete;
  TTakenFiles& operator=(const TTakenFiles&) = delete;

  // A row begins; a directory row's walk of `directory` (with its "/"), the path as it is
  // shown, which may lead through links.
  void StartRow();
  void StartWalk(const std::string& directory);
  // The name the open `file` (`plain`: reached by a plain name) was first taken by, where it
  // was taken. A file reached by a plain name in a row's walk can have been taken before by
  // a link alone, or by an earlier row: only there is it looked for among the files taken
  // by plain names. (Runs side by side replace files, so that another file may get the
  // inode number of one taken; a look that cannot find a file taken keeps off that.)
  std::optional<std::string> FirstName(const TFileReader& file, bool plain) const;
  // Takes the file `id`, shown as `path` (`plain`: reached by a plain name).
  void Take(const TFileId& id, const std::string& path, bool plain);
  // The file `replacing` has taken the place of the file `replaced`, taken as `path`: it is
  // the same file to the run, and the old one is gone (another file may get its inode).
  void Replaced(const TFileId& replaced, const TFileId& replacing, const std::string& path, bool plain);
  // The file `id` is gone: another file may get its inode.
  void Forget(const TFileId& id);

 private:
  // The path of the open file `fd`, shown as the walk of its row shows it.
  std::string ShownPath(int fd) const;

  TFileIdSet Plain_;
  bool PlainTaken_ = false;   // a file was taken by a plain name
  bool PlainBefore_ = false;  // so, in an earlier row
  std::unordered_map<TFileId, std::string, TFileIdHash> Named_;
  // Each walk's folder, as shown and as it is (both with "/").
  std::vector<std::pair<std::string, std::string>> Walks_;
};

}  // namespace qln
