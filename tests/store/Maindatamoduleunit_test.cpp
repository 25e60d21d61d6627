// The settings database: where it lives, the identification check, the tables and their
// defaults, and the operation frame's report of a failure.

#include <functional>

#include "platform/Settingsfile.h"
#include "store/Patternsettings.h"
#include "store/Schema.h"
#include "store/Storetest.h"

namespace qln::test {
namespace {

// The before-connect handler is called by hand on a separate connection object, so the path can be
// read off it without this test opening that connection. The store here is given no path, unlike
// in the tests below.
TEST(MaindatamoduleDatabase, OpensTheSettingsDatabaseInUse) {
  TMainDataModule store;
  TSqlConnection connection;
  store.SQLiteConnectBeforeConnect(connection);
  EXPECT_EQ(connection.DatabasePath, SettingsDatabasePath());
  // The path must be absolute, since a relative one would name a different file for each working
  // directory.
  EXPECT_TRUE(connection.DatabasePath.starts_with("/"));
}

struct TRefusedFile {
  const char* Name;
  // Runs on a path in a fresh temporary directory before the store is made.
  std::function<void(const std::string&)> Prepare;
  const char* Message;
};

TEST(MaindatamoduleDatabase, CheckRefusesForeignFilesAndLeavesThemAsTheyWere) {
  const TRefusedFile cases[] = {
      {"new empty file", [](const std::string& path) { WriteFile(path, ""); }, "Incorrect database identification."},
      {"other application",
       [](const std::string& path) {
         // Starting from a delivered database leaves the application id as the one thing that can
         // cause the refusal.
         MakeDeliveredDatabase(path);
         ExecSql(path, "PRAGMA application_id = 1234");
       },
       "Incorrect database identification."},
      {"user version 2",
       [](const std::string& path) {
         // The application id stays right here, so the check has to get past it and report the
         // version with its own message.
         MakeDeliveredDatabase(path);
         ExecSql(path, "PRAGMA user_version = 2");
       },
       "Incorrect database version."},
  };
  for (const TRefusedFile& refused : cases) {
    SCOPED_TRACE(refused.Name);
    TTempDir dir;
    const std::string path = dir / "qln.dat";
    refused.Prepare(path);
    // Taken after Prepare and before the store exists, so a write by connecting or by checking
    // shows up as a difference.
    const std::string before = ReadFile(path);
    TMainDataModule store(path);
    TStoreRecorder recorder(store.Callbacks);
    EXPECT_FALSE(store.CheckDatabase());
    // The whole list is compared, so the order counts as well: the error comes once, between
    // "cursor on" and "cursor off", and the cursor and the status are put back although the check
    // failed.
    EXPECT_EQ(recorder.Events,
              (std::vector<std::string>{"cursor on", "status  Check tables ...",
                                        std::string("error ") + refused.Message, "cursor off", "status  Ready"}));
    // Closed before the file is read again, so the comparison also covers anything the connection
    // writes up to its close.
    store.SQLiteConnect.Close();
    EXPECT_EQ(ReadFile(path), before);
  }
}

TEST(MaindatamoduleDatabase, MissingFileIsCreatedEmptyAndRefused) {
  TTempDir dir;
  TMainDataModule store(dir / "qln.dat");
  TStoreRecorder recorder(store.Callbacks);
  // SQLite creates a missing file on opening but writes its header only with the first change, so
  // the file stays at zero bytes and is refused with the same message as the new empty file above.
  store.SQLiteConnect.Open();
  EXPECT_FALSE(store.CheckDatabase());
  EXPECT_EQ(recorder.Of("error"), std::vector<std::string>{"Incorrect database identification."});
  EXPECT_EQ(ReadFile(dir / "qln.dat"), "");
}

// The indexes of the database, each as its table and its column.
std::vector<std::string> Indexes(const std::string& path) {
  return QueryRows(path, "SELECT m.tbl_name, i.name FROM sqlite_master AS m, pragma_index_info(m.name) AS i "
                         "WHERE m.type = 'index' ORDER BY 1, 2");
}

// Every owner's key that rows are looked up by, and the two names runs are started by.
const std::vector<std::string> LookupIndexes = {
    "actions|ACTprofileID",    "batches|BATbatchID",   "batches|BATprofileID",       "batchtypes|BTname",
    "patterns|PATprofileID",   "profiletypes|PTname",  "ranges|RNGprofileID",        "recentbat|RBbatchID",
    "selections|SELprofileID", "sourcerules|SRLrowID", "sourcetargets|SATprofileID", "triggers|TRGprofileID"};

// The content of the database but the store's own tables of row rules and pattern
// settings, which a connection adds where they are missing.
std::vector<std::string> OriginalContent(const std::string& path) {
  std::vector<std::string> content = DatabaseContent(path);
  // Each line of the content begins with its table's name and a bar. The bar belongs to the
  // prefix, so a table whose name merely starts with "patterns" would be kept.
  std::erase_if(content, [](const std::string& line) {
    return line.starts_with("sourcerules|") || line.starts_with(std::string(PatternTable) + "|");
  });
  return content;
}

TEST(MaindatamoduleDatabase, DeliveredFilePassesAndGetsItsTablesWithTheirIndexes) {
  TTempDir dir;
  const std::string path = dir / "qln.dat";
  MakeDeliveredDatabase(path);
  TMainDataModule store(path);
  TStoreRecorder recorder(store.Callbacks);
  EXPECT_TRUE(store.CheckDatabase());
  EXPECT_TRUE(store.CreateTables());
  EXPECT_EQ(recorder.Of("error"), std::vector<std::string>{});
  // Ordering sqlite_master by rowid lists the tables as they were created, so this also fixes the
  // order of creation. The name filter leaves out SQLite's internal tables.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "ORDER BY rowid"),
            (std::vector<std::string>{"batchtypes", "profiletypes", "recentbat", "batches", "sourcetargets", "triggers",
                                      "selections", "actions", "ranges", "sourcerules", "patterns"}));
  EXPECT_EQ(Indexes(path), LookupIndexes);
  // The header values are the delivered file's; the program never writes them.
  EXPECT_EQ(QueryRows(path, "PRAGMA application_id"), std::vector<std::string>{"1515607088"});
  EXPECT_EQ(QueryRows(path, "PRAGMA user_version"), std::vector<std::string>{"1"});
}

TEST(MaindatamoduleDatabase, CreatingTablesAgainChangesNothing) {
  TTempDir dir;
  const std::string path = dir / "qln.dat";
  MakeDatabaseWithTables(path);
  // A row of its own shows that the tables are kept, not dropped and made anew, which would leave
  // the same schema but lose 'kept'.
  ExecSql(path, "INSERT INTO batchtypes (BTname) VALUES ('kept')");
  const std::string before = ReadFile(path);
  {
    // The block ends the store's life before the file is read again, so the byte comparison sees
    // the file after the connection is gone.
    TMainDataModule store(path);
    EXPECT_TRUE(store.CheckDatabase());
    EXPECT_TRUE(store.CreateTables());
  }
  EXPECT_EQ(ReadFile(path), before);
}

// A settings database made before there were indexes gets them when the store connects,
// and the store's own table of row rules, and keeps every table and row as it was; a file
// of another program with tables of the same names is not touched.
TEST(MaindatamoduleDatabase, ConnectingAddsWhatAnOldDatabaseLacksAndNothingElse) {
  TTempDir dir;
  const std::string old = dir / "old.dat", foreign = dir / "foreign.dat";
  for (const std::string& path : {old, foreign}) {
    MakeDatabaseWithoutIndexes(path);
    TFixtureDatabase fixture(path);
    const int profile = fixture.AddCopyProfile("Kept");
    fixture.AddSourceTarget(profile, {.Source = "/in.txt", .Target = "/out.txt"});
    // The same profile stands twice in the batch, so the content compared below includes a
    // repeated entry.
    fixture.AddBatch("Nightly", {profile, profile});
    fixture.Commit();
    ExecSql(path, "INSERT INTO recentbat (RBbatchID, RBorder) VALUES (1, 1)");
  }
  // The two files were built alike, so the application id is what tells the store to leave this
  // one alone.
  ExecSql(foreign, "PRAGMA application_id = 1234");
  const std::vector<std::string> content = DatabaseContent(old);
  const std::string foreignBytes = ReadFile(foreign);
  for (const std::string& path : {old, foreign}) {
    TMainDataModule store(path);
    // Neither CheckDatabase nor CreateTables is called, so whatever is added comes from connecting
    // alone.
    store.SQLiteConnect.Open();
  }
  EXPECT_EQ(Indexes(old), LookupIndexes);
  EXPECT_EQ(OriginalContent(old), content);
  // The query would fail if the table were missing, so "0" shows that it was added and that it is
  // empty.
  EXPECT_EQ(QueryRows(old, "SELECT COUNT(*) FROM patterns"), std::vector<std::string>{"0"});
  EXPECT_EQ(QueryRows(old, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(ReadFile(foreign), foreignBytes);
}

TEST(MaindatamoduleDatabase, RowsWithOnlyTheirOwnerReadBackTheDefaults) {
  struct TDefaults {
    const char* Insert;
    const char* Table;
    // The columns in their declared order, joined by bars: "1|7|NULL" is row id 1, owner 7 and a
    // column without a value, while nothing between two bars is an empty text. A new or moved
    // column changes this text.
    const char* Row;
  };
  const TDefaults cases[] = {
      {"INSERT INTO batchtypes (BTname) VALUES ('b')", "batchtypes", "1|b"},
      {"INSERT INTO profiletypes (PTname) VALUES ('p')", "profiletypes", "1|p"},
      {"INSERT INTO recentbat (RBbatchID) VALUES (7)", "recentbat", "1|7|NULL"},
      {"INSERT INTO batches (BATbatchID) VALUES (7)", "batches", "1|7|NULL|NULL"},
      {"INSERT INTO sourcetargets (SATprofileID) VALUES (7)", "sourcetargets", "1|7|0||*.html|1|0||0||0||1"},
      {"INSERT INTO triggers (TRGprofileID) VALUES (7)", "triggers", "1|7|0||2|0|0|2"},
      {"INSERT INTO selections (SELprofileID) VALUES (7)", "selections", "1|7|1|0||0||0||0||0|0|2"},
      {"INSERT INTO actions (ACTprofileID) VALUES (7)", "actions", "1|7|||0|0|0|0|2"},
      {"INSERT INTO ranges (RNGprofileID) VALUES (7)", "ranges",
       "1|7|1|0|0|0|0|0|NULL|0|0|0|NULL|0|0|0|NULL|0|0|NULL|0|0"},
  };
  TTempDir dir;
  const std::string path = dir / "qln.dat";
  MakeDatabaseWithTables(path);
  for (const TDefaults& defaults : cases) {
    SCOPED_TRACE(defaults.Table);
    ExecSql(path, defaults.Insert);
    // There is no WHERE, so the single expected line also shows that the new table held no rows of
    // its own.
    EXPECT_EQ(QueryRows(path, std::string("SELECT * FROM ") + defaults.Table), std::vector<std::string>{defaults.Row});
  }
}

TEST(MaindatamoduleDatabase, FailingCreateIsReportedWithItsStatementAndStopsTheSequence) {
  TTempDir dir;
  const std::string path = dir / "qln.dat";
  MakeDeliveredDatabase(path);
  // An index named like the sixth table makes that CREATE fail.
  ExecSql(path, "CREATE TABLE other (x INTEGER); CREATE INDEX `triggers` ON other (x)");
  TMainDataModule store(path);
  TStoreRecorder recorder(store.Callbacks);
  EXPECT_FALSE(store.CreateTables());
  // Index 5 is the sixth statement, counted from 0, the one for triggers. SQLite keeps tables and
  // indexes in one set of names, hence the clash. The report is a fixed first line followed by the
  // statement that failed.
  EXPECT_EQ(recorder.Events,
            (std::vector<std::string>{"cursor on", "status  Check tables ...",
                                      std::string("error DBX error occured.\n") + CreateTableStatements[5],
                                      "cursor off", "status  Ready"}));
  // The five tables made before the failure stay, as nothing is rolled back, and selections and
  // the later ones are not tried. "other" comes first because the test made it.
  EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "ORDER BY rowid"),
            (std::vector<std::string>{"other", "batchtypes", "profiletypes", "recentbat", "batches", "sourcetargets"}));
}

TEST(MaindatamoduleDatabase, UnreadableFileIsADatabaseError) {
  TTempDir dir;
  const std::string path = dir / "qln.dat";
  // Unlike an empty file, which SQLite takes for a new database, these bytes lack its header.
  // SQLite reads the file only when a statement needs it, so the error names the first statement
  // and not the opening.
  WriteFile(path, std::string(4096, 'x'));
  TMainDataModule store(path);
  TStoreRecorder recorder(store.Callbacks);
  EXPECT_FALSE(store.CheckDatabase());
  EXPECT_EQ(recorder.Of("error"), std::vector<std::string>{"DBX error occured.\nPRAGMA application_id"});
  // Of gives the text after the event's name and one blank, so the event "status  Ready" with its
  // two blanks yields " Ready".
  EXPECT_EQ(recorder.Of("status").back(), " Ready");
}

}  // namespace
}  // namespace qln::test
