// Makes the delivered settings database: application id "ZVT0", user version 1, no
// tables. An existing file is never touched, so a user's settings survive a rebuild.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qln_makedb PATH\n");
    return 2;
  }
  struct stat st;
  if (stat(argv[1], &st) == 0) return 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "qln_makedb: cannot create %s\n", argv[1]);
    sqlite3_close(db);
    return 1;
  }
  char* error = nullptr;
  int rc = sqlite3_exec(db, "PRAGMA application_id = 1515607088; PRAGMA user_version = 1; VACUUM;", nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "qln_makedb: %s\n", error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    std::remove(argv[1]);
    return 1;
  }
  sqlite3_close(db);
  return 0;
}
