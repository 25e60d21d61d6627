// Export and import through a real settings database: what an import made exports as the
// same text, and an import that cannot be done whole writes nothing.

#include "store/Profiletransfer.h"

#include <memory>
#include <string>

#include "engine/rules/Rulepattern.h"
#include "store/Storetest.h"
#include "support/Randomprofile.h"

namespace qln::test {
namespace {

// Sends profile documents as text through the reader into a real database file, then checks the
// rows made, the text exported again or the error given. Import and Export are the two halves of a
// round trip: text is read to a document and written to tables, then read from the tables to a
// document and written as text. Both work on the store that the base fixture opens on Path, while
// Rows, Exec and DatabaseContent go to the file by its path. Tests of refused or failed imports
// compare the file's content before and after.
class ProfiletransferTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Taken right after the base set-up, before a test adds rows, so that Empty can put this state
    // back.
    EmptyContent_ = ReadFile(Path);
  }

  // The document read from `text`; fails the test when it does not read.
  static TProfileDocument Read(const std::string& text) {
    TProfileDocument document;
    TDocumentError error;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failure the test goes on with whatever was read.
    EXPECT_TRUE(ReadProfileDocument(text, document, error, PatternProblem)) << error.Message;
    return document;
  }
  static std::string Text(const TProfileDocument& document) {
    std::string text, error;
    EXPECT_TRUE(WriteProfileDocument(document, text, error)) << error;
    return text;
  }
  bool Import(const std::string& text, bool replace, std::string& error) {
    TImported imported;
    // The result is returned unchecked, since some tests need the import to fail.
    return ImportDocument(*Store, Read(text), replace, imported, error);
  }
  std::string Export(bool isBatch, const std::string& name) {
    TProfileDocument document;
    std::string error;
    EXPECT_TRUE(ReadForExport(Store->SQLQuery, isBatch, name, document, error)) << error;
    // The query is the store's own and is handed to its other calls too, so the export does not
    // leave its result open on it.
    Store->SQLQuery.Close();
    return Text(document);
  }
  // A fresh settings database with its tables and nothing in them.
  void Empty() {
    // The store goes before its file is overwritten, so that no open connection has the content
    // changed beneath it.
    Store.reset();
    WriteFile(Path, EmptyContent_);
    Store = std::make_unique<TMainDataModule>(Path);
    // The callbacks belong to the store object, so the new store needs them installed again.
    Recorder.Install(Store->Callbacks);
  }

 private:
  std::string EmptyContent_;
};

TEST_F(ProfiletransferTest, RandomBatchesAndProfilesExportAsTheTextTheyWereImportedFrom) {
  // The fixed seed gives the same documents on every run, so the round number in the trace is
  // enough to find a failing one again.
  TRandomProfiles random(2712);
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    // These imports do not replace, so a name left from an earlier round would be refused.
    Empty();
    const TProfileDocument document = random.ExportableDocument();
    const std::string text = Text(document);
    std::string error;
    ASSERT_TRUE(Import(text, false, error)) << error << "\n" << text;
    const bool isBatch = document.HasBatch;
    // Without a batch only the first profile is exported, so the texts can match only when such a
    // document holds a single profile.
    EXPECT_EQ(Export(isBatch, isBatch ? document.BatchName : document.Profiles[0].Settings.Name), text);
  }
}

TEST_F(ProfiletransferTest, AnImportMakesTheRowsTheWindowWouldHaveMade) {
  const std::string text =
      "format = 1\n[batch]\nname = 'Daily'\nprofiles = ['Web', 'Logs', 'Web']\n"
      "[[profile]]\nname = 'Web'\n[[profile.rows]]\nsource = '/srv/a.html'\ntarget = '/srv/out/a.html'\n"
      "[profile.range]\n[profile.selection]\n[profile.action]\naction = 'insert at end of line'\nreplacement = ';'\n"
      "[[profile]]\nname = 'Logs'\n";
  std::string error;
  TImported imported;
  ASSERT_TRUE(ImportDocument(*Store, Read(text), false, imported, error)) << error;
  EXPECT_EQ(Rows("SELECT BTID, BTname FROM batchtypes"),
            std::vector<std::string>{std::to_string(imported.BatchId) + "|Daily"});
  // Web is listed twice but described once: two member rows lead to the same profile, and BATorder
  // keeps the repeat in third place.
  EXPECT_EQ(Rows("SELECT PTname FROM profiletypes JOIN batches ON PTID = BATprofileID ORDER BY BATorder"),
            (std::vector<std::string>{"Web", "Logs", "Web"}));
  EXPECT_EQ(Rows("SELECT PTname FROM profiletypes WHERE PTID = " + std::to_string(imported.FirstProfileId)),
            std::vector<std::string>{"Web"});
  // The document gives only source and target; the import fills in the other columns, here with
  // the filter *.html for a source ending in .html.
  EXPECT_EQ(Rows("SELECT SATisDir, SATsource, SATfilter, SATcoding, SATtarget, SATorder FROM sourcetargets"),
            std::vector<std::string>{"0|/srv/a.html|*.html|1|/srv/out/a.html|1"});
  // The range refers to the profile's own four triggers.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ranges JOIN triggers ON TRGID IN (RNGtaID, RNGtbID, RNGtcID, RNGtdID) "
                 "AND TRGprofileID = RNGprofileID"),
            std::vector<std::string>{"4"});
  EXPECT_EQ(Rows("SELECT ACTindex, ACTreplace FROM actions"), std::vector<std::string>{"9|;"});
  // Logs has no parts: no range, triggers, selection or action rows.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ranges"), std::vector<std::string>{"1"});
  EXPECT_TRUE(Recorder.Of("error").empty());
}

TEST_F(ProfiletransferTest, ExistingNamesAreRefusedAndNothingIsWritten) {
  const int web = NewProfile("Web");
  const int daily = NewBatch("Daily");
  const std::vector<std::string> before = DatabaseContent(Path);
  // In the first case New stands before the refused Web, so an import that wrote profiles as it
  // met them would leave New behind.
  const struct {
    std::string Text;
    std::string Error;
  } cases[] = {
      {"format = 1\n[[profile]]\nname = 'New'\n[[profile]]\nname = 'Web'\n", "profile 'Web' exists already"},
      {"format = 1\n[batch]\nname = 'Daily'\nprofiles = []\n", "batch 'Daily' exists already"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Import(c.Text, false, error));
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(DatabaseContent(Path), before);
  }
  EXPECT_GT(web, 0);
  EXPECT_GT(daily, 0);
}

TEST_F(ProfiletransferTest, ReplaceGivesExistingProfilesTheDocumentsSettingsAndTheBatchItsMembers) {
  const int web = NewProfile("Web");
  const int other = NewProfile("Other");
  // Web starts with a source and an action that the document lacks, and both have to go.
  ASSERT_TRUE(Store->AddSource(TProfileId(web), {.SATsource = "/old"}, 1));
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, web));
  const int daily = NewBatch("Daily");
  const int weekly = NewBatch("Weekly");
  ASSERT_TRUE(Store->AddProfileToBatch(daily, other, 1));
  ASSERT_TRUE(Store->AddProfileToBatch(weekly, web, 1));
  const std::string text = "format = 1\n[batch]\nname = 'Daily'\nprofiles = ['Web']\n[[profile]]\nname = 'Web'\n"
                           "[[profile.rows]]\nsource = '/new'\n[profile.selection]\n";
  std::string error;
  ASSERT_TRUE(Import(text, true, error)) << error;
  // The profile keeps its id, which is what lets the member row of Weekly still lead to it.
  EXPECT_EQ(Rows("SELECT PTID FROM profiletypes WHERE PTname = 'Web'"), std::vector<std::string>{std::to_string(web)});
  EXPECT_EQ(Rows("SELECT SATsource FROM sourcetargets"), std::vector<std::string>{"/new"});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM actions"), std::vector<std::string>{"0"});
  // An empty selection table in the document still makes a row, whereas the absent action table
  // above leaves none.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM selections"), std::vector<std::string>{"1"});
  // Daily has lost Other and gained Web; Weekly, which the document does not name, stays as it
  // was.
  EXPECT_EQ(Rows("SELECT BATbatchID, BATprofileID, BATorder FROM batches ORDER BY BATbatchID"),
            (std::vector<std::string>{std::to_string(daily) + "|" + std::to_string(web) + "|1",
                                      std::to_string(weekly) + "|" + std::to_string(web) + "|1"}));
  // The text was written by hand, so it is passed through reader and writer first to get the form
  // an export has.
  EXPECT_EQ(Export(true, "Daily"), Text(Read(text)));
}

TEST_F(ProfiletransferTest, AFailureHalfWayWritesNothing) {
  // The database refuses the third profile's action row after two profiles were written.
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON actions WHEN (SELECT COUNT(*) FROM actions) >= 2 "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::vector<std::string> before = DatabaseContent(Path);
  std::string text = "format = 1\n[batch]\nname = 'B'\nprofiles = ['P1', 'P2', 'P3']\n";
  // The empty action table is what makes the import insert an action row for each profile.
  for (const char* name : {"P1", "P2", "P3"})
    text += std::string("[[profile]]\nname = '") + name + "'\n[profile.action]\n";
  std::string error;
  EXPECT_FALSE(Import(text, false, error));
  EXPECT_EQ(error, "DBX error occured.\nINSERT INTO actions (ACTprofileID) VALUES (:profile)");
  EXPECT_EQ(DatabaseContent(Path), before);
  // The error was said once, by whoever imports, not by the store's own box.
  EXPECT_TRUE(Recorder.Of("error").empty());
}

TEST_F(ProfiletransferTest, ExportSaysWhatItCannotExport) {
  NewBatch("Daily");
  const int odd = NewProfile("Odd");
  // Makes the action row; without it the update below would change nothing.
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, odd));
  Exec("UPDATE actions SET ACTindex = 25");
  const struct {
    bool IsBatch;
    std::string Name, Error;
  } cases[] = {
      {true, "Weekly", "no batch named 'Weekly'"},
      {false, "Web", "no profile named 'Web'"},
  };
  for (const auto& c : cases) {
    TProfileDocument document;
    std::string error;
    EXPECT_FALSE(ReadForExport(Store->SQLQuery, c.IsBatch, c.Name, document, error));
    EXPECT_EQ(error, c.Error);
  }
  TProfileDocument document;
  std::string error, text;
  // Reading succeeds because the document carries the action as a number; its name is needed only
  // when the text is written, and 25 has none.
  ASSERT_TRUE(ReadForExport(Store->SQLQuery, false, "Odd", document, error));
  EXPECT_FALSE(WriteProfileDocument(document, text, error));
  EXPECT_EQ(error, "profile 'Odd': action 25 has no name in the format");
}

}  // namespace
}  // namespace qln::test
