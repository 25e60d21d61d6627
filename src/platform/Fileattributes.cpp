#include "platform/Fileattributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace qln {

namespace {

// Whether a failed attribute call failed for want of a right or of support, as giving
// the owner fails without the right: then the content still goes in without it.
bool NotAllowed(int error) { return error == EPERM || error == EACCES || error == ENOTSUP; }

// The names of the extended attributes of `fd`, each ended by NUL; false on a failure
// other than a file system without them.
bool AttributeNames(int fd, std::string& names) {
  names.clear();
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size <= 0) return size == 0 || errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: one was added meanwhile
  }
}

// The names of a list from AttributeNames, one after the other.
std::vector<std::string_view> EachName(const std::string& names) {
  std::vector<std::string_view> each;
  for (const char* name = names.c_str(); name < names.c_str() + names.size(); name += each.back().size() + 1)
    each.emplace_back(name);
  return each;
}

}  // namespace

// Gives `to` the extended attributes of `from` (ACLs are among them) and only those: one
// `to` got from its directory (a default ACL) but `from` lacks is removed again.
bool CopyFileAttributes(int from, int to) {
  std::string names, present, value;
  if (!AttributeNames(from, names) || !AttributeNames(to, present)) return false;
  const std::vector<std::string_view> wanted = EachName(names);
  for (std::string_view name : EachName(present))
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && fremovexattr(to, name.data()) != 0 &&
        errno != ENODATA && !NotAllowed(errno))
      return false;
  for (std::string_view name : wanted) {
    ssize_t size = fgetxattr(from, name.data(), nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(from, name.data(), value.data(), value.size());
    }
    if (size < 0) {
      if (errno == ENODATA || NotAllowed(errno)) continue;  // gone meanwhile, or not ours to read
      return false;
    }
    if (fsetxattr(to, name.data(), value.data(), static_cast<std::size_t>(size), 0) != 0 && !NotAllowed(errno))
      return false;
  }
  return true;
}

}  // namespace qln
