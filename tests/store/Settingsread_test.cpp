/*
 * Reads profiles and batches back from a real database file and compares them with what was put
 * there by SQL. Rows go in through helpers that take the file's path, while the functions under
 * test read through one shared query on a connection to the same file. ReadProfileSettings fills a
 * settings object and returns the first part it misses, or None; the lookups accept a key or a
 * name. Readers have to leave the shared query closed, so that the next call can use it.
 */
#include "store/Settingsread.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "store/Schema.h"
#include "support/Testsupport.h"

namespace qln {
namespace {

using test::TSourceTargetRow;

// The order of the members matters: Path is built from Dir, and Query is bound to Connection, so
// each has to be declared after the one it uses.
class SettingsreadTest : public ::testing::Test {
 protected:
  // The tables are made before a test can run a query, and the connection learns its path here,
  // after Query has already been bound to it.
  SettingsreadTest() {
    test::MakeDatabaseWithTables(Path);
    Connection.DatabasePath = Path;
  }
  void Exec(const std::string& sql) const { test::ExecSql(Path, sql); }

  test::TTempDir Dir;
  std::string Path = Dir / "qln.dat";
  TSqlConnection Connection;
  TSqlQuery Query{Connection};
};

TEST_F(SettingsreadTest, ProfileIsReadWholeWithItsRowsInOrder) {
  const int id = test::AddCopyProfile(Path, "Pages");
  test::AddSourceTarget(Path, id,
                        {.IsDir = true,
                         .Source = "/in/",
                         .Filter = "*.txt",
                         .Coding = 2,
                         .Target = "/out/",
                         .AddPre = true,
                         .PreName = "p_",
                         .AddPost = true,
                         .PostName = "_s"});
  test::AddSourceTarget(Path, id, {.Source = "/a", .Same = true});
  // 3 - SATorder swaps the orders 1 and 2, so the row added last has to come back first. This
  // tells reading by SATorder from reading in the order of insertion.
  Exec("UPDATE sourcetargets SET SATorder = 3 - SATorder;"
       "UPDATE ranges SET RNGfull = 0, RNGuseTa = 1, RNGtaFrom = 7, RNGmulti = 1;"
       "UPDATE triggers SET TRGusePattern = 1, TRGpattern = 'ä' || TRGID, TRGlength = TRGID;"
       "UPDATE selections SET SELallLines = 0, SELuseContain = 1, SELcontainPtrn = 'é';"
       "UPDATE actions SET ACTindex = 19, ACTpattern = 'x', ACTreplace = 'ÿ', ACTpos2 = 5");
  TProfileSettings settings;
  ASSERT_EQ(ReadProfileSettings(Query, TProfileId(id), settings), TProfilePart::None);
  EXPECT_FALSE(Query.Active());
  EXPECT_EQ(settings.Name, "Pages");
  EXPECT_TRUE(settings.RowNumbersRead);
  const std::vector<TSourceTarget> rows{{.SATsource = "/a", .SATfilter = "", .SATcoding = 1, .SATsame = 1},
                                        {.SATisDir = 1,
                                         .SATsource = "/in/",
                                         .SATfilter = "*.txt",
                                         .SATcoding = 2,
                                         .SATtarget = "/out/",
                                         .SATaddPre = 1,
                                         .SATpreName = "p_",
                                         .SATaddPost = 1,
                                         .SATpostName = "_s"}};
  EXPECT_EQ(settings.Rows, rows);
  // Fields not named here keep their member defaults, so the comparison also covers columns the
  // UPDATE left alone.
  EXPECT_EQ(settings.Range, (TRangeSettings{.RNGuseTa = 1, .RNGtaFrom = 7, .RNGmulti = 1}));
  // The trigger at `index` has the row with TRGID index + 1: index 2 gives the pattern ä3 and the
  // length 3. The modes of 2 were in the rows before the UPDATE, which does not set them.
  for (int index = TriggerA; index <= TriggerD; ++index)
    EXPECT_EQ(settings.Triggers[index],
              (TTriggerSettings{.TRGusePattern = 1,
                                .TRGpattern = u"ä" + std::u16string(1, static_cast<char16_t>(u'1' + index)),
                                .TRGpatternMode = 2,
                                .TRGlength = index + 1,
                                .TRGlengthMode = 2}));
  EXPECT_EQ(settings.Selection, (TSelectionSettings{.SELuseContain = 1, .SELcontainPtrn = u"é", .SELlengthMode = 2}));
  EXPECT_EQ(settings.Action, (TActionSettings{.ACTpattern = u"x", .ACTreplace = u"ÿ", .ACTpos2 = 5, .ACTindex = 19}));
}

// The first part that is missing is told, in the order a run needs them.
TEST_F(SettingsreadTest, FirstMissingPartIsTold) {
  // Each case but the last also deletes the action, so two parts are missing and only the earlier
  // one may be reported. The trigger case finds its row through RNGtcID, so exactly trigger C is
  // missing.
  const struct {
    const char* Sql;
    TProfilePart Missing;
  } cases[] = {
      {"DELETE FROM sourcetargets; DELETE FROM actions", TProfilePart::Rows},
      {"DELETE FROM ranges; DELETE FROM actions", TProfilePart::Range},
      {"DELETE FROM triggers WHERE TRGID = (SELECT RNGtcID FROM ranges); DELETE FROM actions",
       TProfilePart::TriggerRowC},
      {"DELETE FROM selections; DELETE FROM actions", TProfilePart::Selection},
      {"DELETE FROM actions", TProfilePart::Action},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    // The deletions cannot be taken back, so each case gets a database of its own instead of the
    // fixture's.
    test::TTempDir dir;
    const std::string path = dir / "qln.dat";
    test::MakeDatabaseWithTables(path);
    const int id = test::AddCopyProfile(path, "P");
    test::AddSourceTarget(path, id, {.Source = "/a"});
    test::ExecSql(path, c.Sql);
    TSqlConnection connection;
    connection.DatabasePath = path;
    TSqlQuery query(connection);
    TProfileSettings settings;
    EXPECT_EQ(ReadProfileSettings(query, TProfileId(id), settings), c.Missing);
    // The name is filled in even when a part is missing, so a caller can still say which profile
    // failed.
    EXPECT_EQ(settings.Name, "P");
  }
}

// A row's number that is no number of 32 bits does not stop the reading: the run refuses
// the profile when it starts it.
TEST_F(SettingsreadTest, RowNumberThatIsNoNumberIsNoted) {
  const int id = test::AddCopyProfile(Path, "P");
  test::AddSourceTarget(Path, id, {.Source = "/a"});
  // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1 and pass for a set flag, so the range has
  // to be checked and not only the digits.
  for (const char* value : {"''", "NULL", "'1x'", "4294967297"}) {
    SCOPED_TRACE(value);
    Exec(std::string("UPDATE sourcetargets SET SATaddPost = ") + value);
    TProfileSettings settings;
    EXPECT_EQ(ReadProfileSettings(Query, TProfileId(id), settings), TProfilePart::None);
    EXPECT_FALSE(settings.RowNumbersRead);
  }
}

TEST_F(SettingsreadTest, BatchesAndProfilesAreFoundByKeyOrName) {
  const int one = test::AddCopyProfile(Path, "One");
  const int two = test::AddCopyProfile(Path, "Two");
  const int batch = test::AddBatch(Path, "All", {two, one, two});
  EXPECT_EQ(FindProfile(Query, "Two"), TProfileId(two));
  EXPECT_EQ(FindProfile(Query, TProfileId(one)), TProfileId(one));
  // Names are compared with their case, so "two" does not find "Two".
  EXPECT_FALSE(FindProfile(Query, "two"));
  EXPECT_FALSE(FindProfile(Query, TProfileId(99)));
  EXPECT_EQ(FindBatch(Query, "All"), TBatchId(batch));
  EXPECT_EQ(FindBatch(Query, TBatchId(batch)), TBatchId(batch));
  // "One" names a profile, and batches are looked up apart from profiles.
  EXPECT_FALSE(FindBatch(Query, "One"));
  // A key 0 is found as such: the caller says it is no key.
  Exec("INSERT INTO profiletypes (PTID, PTname) VALUES (0, 'Zero')");
  EXPECT_EQ(FindProfile(Query, "Zero"), TProfileId(0));
  // Members come back in batch order with repeats kept, so profile `two` stands there twice.
  EXPECT_EQ(ReadBatchMembers(Query, TBatchId(batch)), (std::vector{TProfileId(two), TProfileId(one), TProfileId(two)}));
  EXPECT_TRUE(ReadBatchMembers(Query, TBatchId(99)).empty());
  EXPECT_FALSE(Query.Active());
}

}  // namespace
}  // namespace qln
