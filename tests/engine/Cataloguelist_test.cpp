// The catalogue that "qln --list" prints, read from a real database file.

#include "engine/Cataloguelist.h"

#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::TTempDir;

struct TListing {
  bool Listed = false;
  std::string Out;
  std::string Message;
};

// Keeps the return value, text and message of one call together, so a test can check that a
// refused database also leaves the text empty. Whatever the database layer throws passes through
// to the caller.
TListing List(const std::string& database) {
  TSqlConnection connection;
  connection.DatabasePath = database;
  TSqlQuery query(connection);
  TListing listing;
  listing.Listed = ListCatalogue(query, listing.Out, listing.Message);
  return listing;
}

TEST(Cataloguelist, BatchesThenProfilesByNameOneLineEach) {
  TTempDir dir;
  const std::string database = dir / "qln.dat";
  test::MakeDatabaseWithTables(database);
  for (const char* name : {"beta", "Alpha", "alpha"}) test::AddCopyProfile(database, name);
  // A tab, a CR LF pair and an empty name are the ones that could break a format of one
  // tab-separated line per entry.
  for (const char* name : {"Zed", "tab\there", "two\r\nlines", ""}) test::AddBatch(database, name, {});
  const TListing listing = List(database);
  EXPECT_TRUE(listing.Listed);
  // Each control character becomes one space, so CR LF leaves two. Order ignores case: by bytes,
  // "Zed" would come before "tab here".
  EXPECT_EQ(listing.Out, "batch\t\n"
                         "batch\ttab here\n"
                         "batch\ttwo  lines\n"
                         "batch\tZed\n"
                         "profile\tAlpha\n"
                         "profile\talpha\n"
                         "profile\tbeta\n");
}

TEST(Cataloguelist, FilesThatAreNoSettingsDatabaseListNothing) {
  const struct {
    const char* Name;
    const char* Sql;  // run on a delivered database
    bool Listed;
    const char* Message;
  } cases[] = {
      {"delivered, no tables yet", "", true, ""},
      {"other application", "PRAGMA application_id = 1234", false, "Incorrect database identification."},
      {"user version 2", "PRAGMA user_version = 2", false, "Incorrect database version."},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    test::MakeDeliveredDatabase(dir / "qln.dat");
    if (*c.Sql) test::ExecSql(dir / "qln.dat", c.Sql);
    const TListing listing = List(dir / "qln.dat");
    EXPECT_EQ(listing.Listed, c.Listed) << c.Name;
    EXPECT_EQ(listing.Out, "") << c.Name;
    EXPECT_EQ(listing.Message, c.Message) << c.Name;
  }
  // A file that is not SQLite at all throws, where a database with the wrong identification or
  // version returns false and a message.
  TTempDir dir;
  test::WriteFile(dir / "qln.dat", "plain text\n");
  EXPECT_THROW(List(dir / "qln.dat"), TDbError);
}

}  // namespace
}  // namespace qln
