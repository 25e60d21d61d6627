#pragma once
// Shared test fixtures: a temporary directory, byte-exact file helpers, a prepared
// settings database, and running the real qln executable.

#include <string>
#include <vector>

namespace qln::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // The directory, without a trailing "/".
  const std::string& Path() const { return Path_; }
  // Path() + "/" + name.
  std::string operator/(const std::string& name) const { return Path_ + "/" + name; }

 private:
  std::string Path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// A delivered database (application id and user version, no tables) at `path`.
void MakeDeliveredDatabase(const std::string& path);
// A delivered database with the nine tables created.
void MakeDatabaseWithTables(const std::string& path);
// Runs statements (separated by ";") on the database at `path`; fails the test on error.
void ExecSql(const std::string& path, const std::string& sql);

// The result of running a program.
struct TRunResult {
  int ExitStatus = -1;
  std::string Stdout;
  std::string Stderr;
};

// Copies the built qln executable into `dir` (beside the qln.dat a test prepared there)
// and returns the copy's path.
std::string InstallQln(const std::string& dir);
// Runs `program` with `args` from the working directory `cwd` (empty: the current one),
// with no display, and waits for it.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "");

}  // namespace qln::test
