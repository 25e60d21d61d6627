/*
 * Judges tree entries by matching them inside one shared path string. Begin sets that path to the
 * row's directory, and Enter and Leave, called in pairs, move the mark where an entry's name
 * starts. LeftOut judges whatever name was last put after that mark.
 */
#include "platform/Treerules.h"

#include <fcntl.h>
#include <unistd.h>

namespace qln {

bool IsWorkingFileName(std::string_view name) {
  constexpr std::size_t Random = 6;
  // In ".a~123456", 9 characters long, the "~" must stand at index 2.
  return name.size() >= 1 + 1 + Random && name[0] == '.' && name[name.size() - Random - 1] == '~';
}

TTreeRules::TTreeRules(const TSettings& settings)
    : Filter_(settings.Filter),
      Excludes_(settings.Excludes),
      IgnoreFiles_(settings.IgnoreFiles),
      Hidden_(settings.Hidden) {}

void TTreeRules::Begin(const std::string& directory, int fd, unsigned names) {
  Path_ = directory.substr(1);
  Folders_.clear();
  Ignores_.Restart();
  if (IgnoreFiles_) {
    // The folders above, from "/" down, by their paths: the walk holds none of them.
    for (std::size_t end = 0; end < Path_.size(); end = Path_.find('/', end) + 1) {
      // For "home/u/" end is 0, then 5, giving "/" and "/home/"; the directory itself is entered
      // below through fd.
      std::string above(1, '/');
      above.append(Path_, 0, end);
      const int aboveFd = open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (aboveFd < 0) continue;
      Ignores_.Enter(aboveFd, std::string_view(Path_).substr(0, end));
      close(aboveFd);
    }
    Ignores_.Enter(fd, Path_, names);
  }
  Top_ = Folder_ = Path_.size();
}

void TTreeRules::Enter(int fd, std::string_view name, unsigned names) {
  Folders_.push_back(Folder_);
  // Drops the entry asked about last, which may still stand here.
  Path_.resize(Folder_);
  Path_ += name;
  Path_ += '/';
  Folder_ = Path_.size();
  if (IgnoreFiles_) Ignores_.Enter(fd, Path_, names);
}

void TTreeRules::Leave() {
  if (IgnoreFiles_) Ignores_.Leave();
  // Path_ stays longer until the next Named or Enter cuts it.
  Folder_ = Folders_.back();
  Folders_.pop_back();
}

bool TTreeRules::LeftOut(bool folder) const {
  const std::string_view path(Path_), name = path.substr(Folder_);
  return Excludes_.LeavesOut(path.substr(Top_), name, folder) || (IgnoreFiles_ && Ignores_.Ignored(path, name, folder));
}

}  // namespace qln
