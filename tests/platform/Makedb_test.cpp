// The delivered qln.dat as the build makes it.

#include <dirent.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/Sqldatabase.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::TTempDir;

// Reads the first column of the first row, so the SQL must give at least one row. Each call sets
// up a connection of its own, so no open query is carried from one check to the next.
std::int64_t ReadInteger(const std::string& database, const std::string& sql) {
  TSqlConnection connection;
  connection.DatabasePath = database;
  TSqlQuery query(connection);
  query.SetSQL(sql);
  query.Open();
  return query.FieldAsInteger(0);
}

// Skips every name that starts with a dot, which drops "." and ".." but hidden files too. The
// names come in the order readdir gives them, unsorted, so an exact comparison suits a folder of
// one file.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

TEST(Makedb, DeliveredDatabaseIsIdentifiedAndEmpty) {
  TTempDir dir;
  test::MakeDeliveredDatabase(dir / "qln.dat");
  EXPECT_EQ(ReadInteger(dir / "qln.dat", "PRAGMA application_id"), 0x5A565430);
  EXPECT_EQ(ReadInteger(dir / "qln.dat", "PRAGMA user_version"), 1);
  // sqlite_master holds a row for each table, index, view and trigger, so a count of 0 means no
  // schema at all.
  EXPECT_EQ(ReadInteger(dir / "qln.dat", "SELECT COUNT(*) FROM sqlite_master"), 0);
  // Nothing of the making is left beside it.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"qln.dat"});
}

TEST(Makedb, ExistingFileIsNeverOverwritten) {
  TTempDir dir;
  const std::string settings = dir / "settings.dat";
  test::MakeDatabaseWithTables(settings);
  const std::vector<std::pair<const char*, std::string>> existing = {
      {"a user's settings", test::ReadFile(settings)},
      {"not a database at all", "plain text\n"},
      {"an empty file", ""},
  };
  for (const auto& [name, content] : existing) {
    test::WriteFile(dir / "qln.dat", content);
    // Throws nothing when the name is taken: the call returns and the content stays byte for byte.
    // Only the missing folder in the next test raises an error.
    test::MakeDeliveredDatabase(dir / "qln.dat");
    EXPECT_EQ(test::ReadFile(dir / "qln.dat"), content) << name;
  }
  // A link to nothing is a name in use too: nothing is created through it.
  ASSERT_EQ(symlink((dir / "elsewhere.dat").c_str(), (dir / "link.dat").c_str()), 0);
  test::MakeDeliveredDatabase(dir / "link.dat");
  EXPECT_FALSE(test::Exists(dir / "elsewhere.dat"));
}

TEST(Makedb, FailureIsReported) {
  TTempDir dir;
  EXPECT_THROW(test::MakeDeliveredDatabase(dir / "missing/qln.dat"), std::runtime_error);
}

}  // namespace
}  // namespace qln
