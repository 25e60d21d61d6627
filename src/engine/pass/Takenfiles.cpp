/*
 * Keeps taken files by identity, in a bare set or in a map with their names; a look-up tries the
 * map first, and for the set rebuilds the name from the open descriptor and the recorded walks.
 */
#include "engine/pass/Takenfiles.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

namespace qln {

TTakenFiles::TTakenFiles() = default;
TTakenFiles::~TTakenFiles() = default;

void TTakenFiles::StartWalk(const std::string& directory) {
  const std::unique_ptr<char, decltype(&free)> real(realpath(directory.c_str(), nullptr), free);
  // realpath ends only the root in a slash, so "/data/x" is kept as "/data/x/" and "/" as it is.
  if (real) Walks_.emplace_back(directory, std::string(real.get()) + (real.get()[1] ? "/" : ""));
}

void TTakenFiles::StartRow() { PlainBefore_ = PlainTaken_; }

std::optional<std::string> TTakenFiles::FirstName(const TFileReader& file, bool plain) const {
  const TFileId id = file.Id();
  if (const auto named = Named_.find(id); named != Named_.end()) return named->second;
  // Only one name leads to a file taken by a plain name: the one it is open by now.
  if ((!plain || PlainBefore_) && Plain_.Contains(id)) return ShownPath(file.Descriptor());
  return std::nullopt;
}

void TTakenFiles::Replaced(const TFileId& replaced, const TFileId& replacing, const std::string& path, bool plain) {
  // Forgetting comes first: with equal identities, the other order would erase the entry just
  // taken.
  Forget(replaced);
  Take(replacing, path, plain);
}

void TTakenFiles::Forget(const TFileId& id) {
  Plain_.Erase(id);
  Named_.erase(id);
}

void TTakenFiles::Take(const TFileId& id, const std::string& path, bool plain) {
  if (plain) {
    Plain_.Insert(id);
    PlainTaken_ = true;
  } else {
    // An identity already here keeps its first name.
    Named_.emplace(id, path);
  }
}

std::string TTakenFiles::ShownPath(int fd) const {
  std::string real(PATH_MAX, '\0');
  const ssize_t size = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), real.data(), real.size());
  real.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  // The first match wins: with "/a/l/" walked as "/data/x/", "/data/x/s/f" is shown as "/a/l/s/f".
  for (const auto& [shown, walked] : Walks_)
    if (real.starts_with(walked)) return shown + real.substr(walked.size());
  return real;
}

}  // namespace qln
