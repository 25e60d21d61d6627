// The catalogue that "qln --list" prints, read from a real database file.

#include "cli/Cataloguelist.h"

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
  for (const char* name : {"Zed", "tab\there", "two\r\nlines", ""}) test::AddBatch(database, name, {});
  const TListing listing = List(database);
  EXPECT_TRUE(listing.Listed);
  EXPECT_EQ(listing.Out, "batch\t\n"
                         "batch\ttab here\n"
                         "batch\ttwo  lines\n"
                         "batch\tZed\n"
                         "profile\tAlpha\n"
                         "profile\talpha\n"
                         "profile\tbeta\n");
}

// Names from a database someone else made reach a terminal: no control character may
// work on it (an escape sequence could rewrite the screen or the title, or answer back).
// Each is written visibly instead, as \x and two hex digits; a tab, CR or LF is a blank,
// so every line keeps its two fields, and other characters stay as they are.
TEST(Cataloguelist, ControlCharactersInNamesAreWrittenVisibly) {
  TTempDir dir;
  const std::string database = dir / "qln.dat";
  test::MakeDatabaseWithTables(database);
  // As hex, so that a NUL and bytes that are no UTF-8 reach the rows as they are.
  const struct {
    const char* Hex;
    const char* Listed;
  } cases[] = {
      {"611B5B324A62", "a\\x1b[2Jb"},          // ESC
      {"0761", "\\x07a"},                      // BEL
      {"7F", "\\x7f"},                         // DEL
      {"610062", "a\\x00b"},                   // NUL
      {"C29B", "\\xc2\\x9b"},                  // U+009B, the C1 control CSI
      {"9B", "\\x9b"},                         // 0x9B alone, CSI to an 8-bit terminal
      {"09410D0A", " A  "},                    // tab, CR, LF as before
      {"C3A9E282AC", "\xc3\xa9\xe2\x82\xac"},  // é and €: continuation bytes are no controls
  };
  for (const auto& c : cases) {
    test::ExecSql(database, std::string("INSERT INTO profiletypes (PTname) VALUES (CAST(X'") + c.Hex + "' AS TEXT))");
  }
  const TListing listing = List(database);
  EXPECT_TRUE(listing.Listed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hex);
    EXPECT_NE(listing.Out.find(std::string("profile\t") + c.Listed + "\n"), std::string::npos) << listing.Out;
  }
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
  TTempDir dir;
  test::WriteFile(dir / "qln.dat", "plain text\n");
  EXPECT_THROW(List(dir / "qln.dat"), TDbError);
}

}  // namespace
}  // namespace qln
