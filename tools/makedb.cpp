// Makes the delivered settings database: application id "ZVT0", user version 1, no
// tables. An existing file is never touched, so a user's settings survive a rebuild.
// The file is made under a temporary name and then linked into place, which fails if
// the name exists by then: an interrupted build leaves no half-made qln.dat behind, and
// a file that appears meanwhile is not overwritten.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "store/Schema.h"

namespace {

const std::string Pragmas = "PRAGMA application_id = " + std::to_string(qln::DatabaseApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(qln::DatabaseUserVersion) + ";";

bool MakeDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, Pragmas.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) std::fprintf(stderr, "qln_makedb: %s\n", error ? error : sqlite3_errmsg(db));
  sqlite3_free(error);
  if (sqlite3_close(db) != SQLITE_OK) rc = SQLITE_ERROR;
  return rc == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qln_makedb PATH\n");
    return 2;
  }
  const std::string target = argv[1];
  // A name that exists already (a file, or a link even to nothing) is left alone.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return 0;
  std::string temporary = target + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    std::fprintf(stderr, "qln_makedb: cannot create %s: %s\n", temporary.c_str(), std::strerror(errno));
    return 1;
  }
  // The permissions a newly created file gets, not the private ones of a temporary file.
  mode_t mask = umask(0);
  umask(mask);
  bool made = fchmod(fd, 0666 & ~mask) == 0;
  close(fd);
  made = made && MakeDatabase(temporary);
  if (made && !qln::LinkWithoutReplacing(temporary, target)) {
    std::fprintf(stderr, "qln_makedb: cannot create %s: %s\n", target.c_str(), std::strerror(errno));
    made = false;
  }
  unlink(temporary.c_str());
  return made ? 0 : 1;
}
