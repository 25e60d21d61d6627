// The catalogue: lists, the recent batches, membership and its order, and creating,
// renaming, copying and deleting batches and profiles.

#include "platform/Codepage.h"
#include "store/Schema.h"
#include "store/Storetest.h"

namespace qln::test {
namespace {

using TRows = std::vector<std::string>;

// Fixture for lists and memberships. The helpers return rows as texts with the columns joined by
// '|', so one comparison checks ids, owners and positions together.
class MaindatamoduleCatalogue : public StoreTest {
 protected:
  // Adds the profiles to the batch in this order.
  void Fill(int batchId, const std::vector<int>& profiles) {
    // Positions count from 1 at each call, so Fill is meant for an empty batch: on one that has
    // members, the new ones would be inserted before them.
    int position = 0;
    // A failed ASSERT leaves only Fill; the calling test runs on with the members added so far.
    for (int profile : profiles) ASSERT_TRUE(Store->AddProfileToBatch(batchId, profile, ++position));
  }
  // Sorted by row id, not by position. A move then shows as a changed last number in a row that
  // keeps its place in the result.
  TRows Members(int batchId) {
    return Rows("SELECT BATID, BATprofileID, BATorder FROM batches WHERE (BATbatchID = " + std::to_string(batchId) +
                ") ORDER BY BATID");
  }
  // Gives only the ids, in the order the store reads them; the names are read because the call
  // fills both lists.
  TRows Recent(int count = 5) {
    TStringList ids, names;
    Store->ReadRecentBatches(Store->SQLQuery, ids, names, count);
    return ids;
  }
};

// The ids 1 to 6 follow from creating the batches in a new store, so the expected lists can name
// them directly.
TEST_F(MaindatamoduleCatalogue, RecentListKeepsTheFiveLastOpenedMostRecentFirst) {
  // Each batch is opened as soon as it is created. With a limit of five, opening the sixth pushes
  // out batch 1.
  for (int i = 1; i <= 6; ++i)
    Store->UpdateRecentBatches(Store->SQLQuery, NewBatch(std::string("B").append(std::to_string(i))), 5);
  EXPECT_EQ(Recent(), (TRows{"6", "5", "4", "3", "2"}));
  // Opening a batch that is already listed moves it to the front and adds no second entry: 6 5 4 3
  // 2 becomes 4 6 5 3 2.
  Store->UpdateRecentBatches(Store->SQLQuery, 4, 5);
  EXPECT_EQ(Recent(), (TRows{"4", "6", "5", "3", "2"}));
  // A smaller count shortens only what is read. The entries behind it remain, as the next full
  // read shows.
  EXPECT_EQ(Recent(2), (TRows{"4", "6"}));

  // Cleared so that the question found below can only come from this deletion.
  Recorder.Events.clear();
  ASSERT_TRUE(Store->DeleteBatch(Store->SQLQuery, 5));
  EXPECT_EQ(Recorder.Of("ask"), TRows{"Do you want really delete Batch?\nBatch: 'B5'"});
  EXPECT_EQ(Recent(), (TRows{"4", "6", "3", "2"}));
  // The gap stays where the deleted batch stood.
  EXPECT_EQ(Rows("SELECT RBbatchID, RBorder FROM recentbat ORDER BY RBorder"), (TRows{"4|1", "6|2", "3|4", "2|5"}));

  // Ids and names are filled in step: 4, 6, 3, 2 above pairs with B4, B6, B3, B2 here.
  TStringList ids, names;
  Store->ReadRecentBatches(Store->SQLQuery, ids, names, 5);
  EXPECT_EQ(names, (TRows{"B4", "B6", "B3", "B2"}));
}

// Batches and profiles must obey the same naming rules, so one body runs for both through pointers
// to members.
TEST_F(MaindatamoduleCatalogue, CreateRefusesAnExistingNameExactlyAndKeepsTheOutputId) {
  // Message is the error for a name already taken, and Names the query that lists the kind's ids
  // and names in order of creation.
  struct TKind {
    const char* Name;
    bool (TMainDataModule::*Create)(TSqlQuery&, int&, const std::string&);
    bool (TMainDataModule::*Rename)(int, const std::string&);
    const char* Message;
    const char* Names;
  };
  const TKind kinds[] = {
      {"batch", &TMainDataModule::CreateBatch, &TMainDataModule::RenameBatch, "Batch name already exist.",
       "SELECT BTID, BTname FROM batchtypes ORDER BY BTID"},
      {"profile", &TMainDataModule::CreateProfile, &TMainDataModule::RenameProfile, "Profile name already exist.",
       "SELECT PTID, PTname FROM profiletypes ORDER BY PTID"},
  };
  for (const TKind& kind : kinds) {
    // Adds the kind to each failure message, since both rounds fail at the same source lines.
    SCOPED_TRACE(kind.Name);
    // The .* operator needs an object on its left, hence the reference.
    TMainDataModule& store = *Store;
    // 77 is an id that no row here ever gets, so it shows whether a call wrote its output.
    int id = 77;
    // The apostrophe would break a statement built by pasting the name in, and the two blanks at
    // the end would vanish if names were trimmed.
    const std::string odd = "O'Neil's  ";
    ASSERT_TRUE((store.*kind.Create)(store.SQLQuery, id, odd));
    // It is 1 in both rounds, because batches and profiles count their ids in separate tables.
    EXPECT_EQ(id, 1);
    Recorder.Events.clear();
    // The assignment inside the call puts 77 back first and then passes id itself by reference, so
    // a write by the refused creation would show.
    EXPECT_FALSE((store.*kind.Create)(store.SQLQuery, id = 77, odd));
    EXPECT_EQ(id, 77);
    // The whole sequence counts: even a refusal switches the cursor off and restores the status.
    // The two blanks after "status" are the recorder's separator and the one that begins the text
    // itself.
    EXPECT_EQ(Recorder.Events,
              (TRows{"cursor on", std::string("status  Create ") + (kind.Name[0] == 'b' ? "Batch" : "Profile") + " ...",
                     std::string("error ") + kind.Message, "cursor off", "status  Ready"}));
    // Letter case and blanks count.
    for (const char* other : {"o'neil's  ", "O'Neil's", "O'Neil's "}) {
      // Each name differs from the first and from the others, in letter case or in the number of
      // blanks, so the three get the ids 2, 3 and 4.
      EXPECT_TRUE((store.*kind.Create)(store.SQLQuery, id, other)) << other;
    }
    // The refused creation used up no id: after 1 come 2, 3 and 4.
    EXPECT_EQ(id, 4);
    // Renaming does not check.
    EXPECT_TRUE((store.*kind.Rename)(4, odd));
    // Rows 1 and 4 now hold the same name. Names are therefore not unique in the table, and only
    // creation refuses a repeated one.
    EXPECT_EQ(Rows(kind.Names), (TRows{"1|" + odd, "2|o'neil's  ", "3|O'Neil's", "4|" + odd}));
  }
  std::string text;
  Store->GetBatchProfileNames(Store->SQLQuery, 1, 3, text);
  // Three blanks stand before the colon: two end the batch's name and one belongs to the separator
  // " : ".
  EXPECT_EQ(text, "O'Neil's   : O'Neil's");
}

// The ids are beta 1, Alpha 2, gamma 3 and Beta2 4. Sorting by bytes would put Beta2 before beta;
// the expected order has beta first.
TEST_F(MaindatamoduleCatalogue, ReadListSortsWithoutRegardToCase) {
  for (const char* name : {"beta", "Alpha", "gamma", "Beta2"}) NewBatch(name);
  NewProfile("only");
  // The stale entry shows that reading replaces the list instead of adding to it.
  TStringList ids{"stale"}, names;
  ASSERT_TRUE(Store->ReadList(Store->SQLQuery, TCatalogueKind::Batches, ids, names));
  EXPECT_EQ(ids, (TRows{"2", "1", "4", "3"}));
  EXPECT_EQ(names, (TRows{"Alpha", "beta", "Beta2", "gamma"}));
  // The same two lists are used again, so the batches' names must be gone from them, too.
  ASSERT_TRUE(Store->ReadList(Store->SQLQuery, TCatalogueKind::Profiles, ids, names));
  EXPECT_EQ(names, TRows{"only"});
}

// The lists name no table or column: only the shown items' keys come from outside, and a
// key that is no whole number moves nothing.
TEST_F(MaindatamoduleCatalogue, KeysFromOutsideNeverBecomeSql) {
  // This batch takes id 1, so the batch under test gets 2 and a statement that reached too far
  // would have another row to damage.
  NewBatch("kept");
  const int batch = NewBatch("b");
  Fill(batch, {NewProfile("p1"), NewProfile("p2")});
  // Index 1 picks the malformed key as the item to move, and the valid key "1" is the neighbour it
  // would change places with.
  EXPECT_FALSE(Store->MoveItem(Store->SQLQuery, TOrderedList::BatchMembers, batch, {"1", "2) OR (1 = 1"}, 1, true));
  // The bad key is reported once and the call returns false; the checks below show both tables as
  // they were.
  EXPECT_EQ(Recorder.Of("error").size(), 1u);
  EXPECT_EQ(Rows("SELECT BTname FROM batchtypes ORDER BY BTID"), (TRows{"kept", "b"}));
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|2"}));
}

// One profile may stand in a batch several times, so a profile id alone does not name a membership
// row. These steps check that the position decides as well.
TEST_F(MaindatamoduleCatalogue, MoveItemSwapsExactlyTheMembershipRowsAsked) {
  const int batch = NewBatch("b");
  const int p1 = NewProfile("p1"), twice = NewProfile("twice"), p3 = NewProfile("p3");
  // The batch starts with the rows 1 to 4 at the positions 1 to 4, holding the profiles 1, 2, 3
  // and 2.
  Fill(batch, {p1, twice, p3, twice});
  // The ids are those of the list on the screen, from top to bottom, and index counts from 0, so
  // index i stands for position i + 1.
  auto move = [&](const TStringList& ids, int index, bool up) {
    return Store->MoveItem(Store->SQLQuery, TOrderedList::BatchMembers, batch, ids, index, up);
  };
  const TStringList shown{"1", "2", "3", "2"};

  Recorder.Events.clear();
  // The first item cannot go up, nor the last one down. Both calls return false before any event
  // is recorded.
  EXPECT_FALSE(move(shown, 0, true));
  EXPECT_FALSE(move(shown, 3, false));
  EXPECT_EQ(Recorder.Events, TRows{});  // not even a status text
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|2", "3|3|3", "4|2|4"}));

  // Index 3 is row 4 at position 4. It changes places with row 3, while row 2, the same profile's
  // other membership, keeps position 2.
  ASSERT_TRUE(move(shown, 3, true));
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|2", "3|3|4", "4|2|3"}));
  EXPECT_EQ(Recorder.Of("status"), (TRows{" Move item ...", " Ready"}));
  // The two neighbours are now the same profile, so the list looks the same afterwards; only the
  // row ids show that rows 2 and 4 changed places.
  ASSERT_TRUE(move({"1", "2", "2", "3"}, 1, false));
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|3", "3|3|4", "4|2|2"}));

  // A list that does not match the rows changes nothing.
  EXPECT_TRUE(move({"1", "3", "2", "2"}, 1, true));
  // Profile 1 does stand at position 1, but 3 does not stand at 2. Half a match moves neither row,
  // and the call still returns true.
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|3", "3|3|4", "4|2|2"}));

  // After the moves row 4 stands at position 2, so that row goes, not row 2 of the same profile.
  // Rows 2 and 3 then move up from 3 and 4 to 2 and 3.
  ASSERT_TRUE(Store->RemoveProfileFromBatch(batch, twice, 2));
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|2", "3|3|3"}));
  // A stale list: p1 does not stand at 2, so nothing is removed and nothing moves up.
  ASSERT_TRUE(Store->RemoveProfileFromBatch(batch, p1, 2));
  EXPECT_EQ(Members(batch), (TRows{"1|1|1", "2|2|2", "3|3|3"}));
}

// Inserting makes room by moving later members down, and only within the same batch.
TEST_F(MaindatamoduleCatalogue, AddProfileToBatchInsertsAtItsPosition) {
  const int batch = NewBatch("b"), other = NewBatch("other");
  // No profile exists yet. Memberships are accepted all the same, which the first reading below
  // depends on.
  Fill(other, {1});
  Fill(batch, {1, 2});
  // Inserting at 1 turns 1, 2 into 3, 1, 2; the next call adds at 4, one past the end, giving 3,
  // 1, 2, 3.
  ASSERT_TRUE(Store->AddProfileToBatch(batch, 3, 1));
  ASSERT_TRUE(Store->AddProfileToBatch(batch, 3, 4));
  std::string name;
  TStringList ids, names;
  ASSERT_TRUE(Store->ReadBatchProfiles(Store->SQLQuery, batch, name, ids, names));
  EXPECT_EQ(ids, TRows{}) << "the profiles do not exist, the join leaves them out";
  // The new profiles get the ids 1 to 3, which the memberships already hold, so the same rows now
  // appear in the list.
  for (const char* profile : {"p1", "p2", "p3"}) NewProfile(profile);
  ASSERT_TRUE(Store->ReadBatchProfiles(Store->SQLQuery, batch, name, ids, names));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(ids, (TRows{"3", "1", "2", "3"}));
  EXPECT_EQ(names, (TRows{"p3", "p1", "p2", "p3"}));
  // The other batch also had a member at position 1 when the insertion moved its neighbours, and
  // it must not move with them.
  EXPECT_EQ(Members(other), TRows{"1|1|1"});
}

// The return value tells the two apart, since neither case gives any ids and neither reports an
// error.
TEST_F(MaindatamoduleCatalogue, ReadBatchProfilesTellsAnEmptyBatchFromAMissingOne) {
  const int batch = NewBatch("empty");
  std::string name = "before";
  // Leftovers in both lists, so that an empty batch has to clear them.
  TStringList ids{"x"}, names{"x"};
  ASSERT_TRUE(Store->ReadBatchProfiles(Store->SQLQuery, batch, name, ids, names));
  EXPECT_EQ(name, "empty");
  EXPECT_EQ(ids, TRows{});
  name = "before";
  Recorder.Events.clear();
  // The next id has no batch. The call fails quietly, leaves the name alone and still restores the
  // status.
  EXPECT_FALSE(Store->ReadBatchProfiles(Store->SQLQuery, batch + 1, name, ids, names));
  EXPECT_EQ(name, "before");
  EXPECT_EQ(Recorder.Of("error"), TRows{});
  EXPECT_EQ(Recorder.Of("status"), (TRows{" Profile List reading ...", " Ready"}));
}

TEST_F(MaindatamoduleCatalogue, HeaderTextInEachForm) {
  const int batch = NewBatch("B"), profile = NewProfile("P"), gone = NewBatch("gone");
  // Leaves an id that once had a batch, the case of a header drawn after its batch was deleted.
  ASSERT_TRUE(Store->DeleteBatch(Store->SQLQuery, gone));
  // Id 0 shows as "<>", a batch id without a row as "- : -" before the profile's part, and a
  // profile id without a row as nothing: batch 1 with profile 99 gives "B : ".
  const struct {
    int Batch, Profile;
    const char* Text;
  } cases[] = {
      {0, 0, "<> : <>"},    {batch, 0, "B : <>"},      {0, profile, "<> : P"}, {batch, profile, "B : P"},
      {gone, 0, "- : -<>"}, {gone, profile, "- : -P"}, {batch, 99, "B : "},
  };
  for (const auto& header : cases) {
    // Set anew for each case, so a call that left the text untouched or added to it would be
    // noticed.
    std::string text = "stale";
    Store->GetBatchProfileNames(Store->SQLQuery, header.Batch, header.Profile, text);
    EXPECT_EQ(text, header.Text) << header.Batch << "/" << header.Profile;
  }
}

TEST_F(MaindatamoduleCatalogue, CopyBatchCopiesTheMembershipInOrder) {
  const int batch = NewBatch("orig");
  // Profile 3 comes twice and the ids are not ascending, so a copy that sorted by profile or
  // dropped repeats would differ.
  Fill(batch, {3, 1, 3, 2});
  Store->UpdateRecentBatches(Store->SQLQuery, batch, 5);
  // This variable goes in as the id to copy from and comes out as the id of the copy.
  int copied = batch;
  // The copy takes the name of its original: copying does not refuse a name in use, as creating
  // does.
  ASSERT_TRUE(Store->CopyBatch(Store->SQLQuery, copied, "orig"));
  EXPECT_EQ(copied, batch + 1);
  EXPECT_EQ(Rows("SELECT BATprofileID, BATorder FROM batches WHERE (BATbatchID = 2) ORDER BY BATorder"),
            (TRows{"3|1", "1|2", "3|3", "2|4"}));
  EXPECT_EQ(Rows("SELECT BTname FROM batchtypes WHERE (BTID = 2)"), TRows{"orig"});
  // Copying is not opening; only the original is in the recent list.
  EXPECT_EQ(Rows("SELECT RBbatchID FROM recentbat"), TRows{"1"});
}

TEST_F(MaindatamoduleCatalogue, DeleteBatchAsksAndKeepsItsProfiles) {
  const int batch = NewBatch("b");
  const int profile = NewProfile("p");
  Fill(batch, {profile});
  Store->UpdateRecentBatches(Store->SQLQuery, batch, 5);
  // The recorder gives this answer to the store's questions, so here the deletion is declined.
  Recorder.Answer = false;
  EXPECT_FALSE(Store->DeleteBatch(Store->SQLQuery, batch));
  // Joining without a condition multiplies the row counts, so the result is 1 only if each of the
  // three tables still holds one row.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM batchtypes JOIN batches JOIN recentbat"), TRows{"1"});
  EXPECT_EQ(Recorder.Of("status").back(), " Ready");
  Recorder.Answer = true;
  EXPECT_TRUE(Store->DeleteBatch(Store->SQLQuery, batch));
  // Counted one by one here, because a product would be 0 as soon as one table is empty. The last
  // number shows that the profile outlives its batch.
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM batchtypes), (SELECT COUNT(*) FROM batches), "
                 "(SELECT COUNT(*) FROM recentbat), (SELECT COUNT(*) FROM profiletypes)"),
            TRows{"0|0|0|1"});
}

// Fixture with two batches and two equally furnished profiles, so that whatever a deletion takes
// from one profile can be compared with the other.
class MaindatamoduleProfileDelete : public MaindatamoduleCatalogue {
 protected:
  void SetUp() override {
    // The base comes first: the lines below already need the open store.
    MaindatamoduleCatalogue::SetUp();
    Current = NewBatch("current");
    Other = NewBatch("other");
    Keep = NewProfile("keep");
    Doomed = NewProfile("doomed");
    // Afterwards each of the two profiles owns one source row, four triggers, one range, one
    // selection and one action, the numbers that Owned reports.
    for (int profile : {Keep, Doomed}) {
      ASSERT_TRUE(Store->AddSource(TProfileId(profile), {0, "/s", "", 1, 0, "/t", 0, "", 0, ""}, 1));
      ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, profile));
      ASSERT_TRUE(Store->CheckSelection(Store->SQLQuery, profile));
      ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, profile));
    }
    // Keep stands at 1, 3 and 5 and Doomed at 2 and 4, so deleting Doomed leaves two gaps to
    // close.
    Fill(Current, {Keep, Doomed, Keep, Doomed, Keep});
    Recorder.Events.clear();
  }
  // How many rows each table holds for the profile.
  TRows Owned(int profile) {
    const std::string id = std::to_string(profile);
    // The memberships are the last number: a furnished profile that stands in a batch three times
    // gives "1|1|4|1|1|1|3".
    return Rows("SELECT (SELECT COUNT(*) FROM profiletypes WHERE PTID = " + id +
                "), (SELECT COUNT(*) FROM sourcetargets WHERE SATprofileID = " + id +
                "), (SELECT COUNT(*) FROM triggers WHERE TRGprofileID = " + id +
                "), (SELECT COUNT(*) FROM ranges WHERE RNGprofileID = " + id +
                "), (SELECT COUNT(*) FROM selections WHERE SELprofileID = " + id +
                "), (SELECT COUNT(*) FROM actions WHERE ACTprofileID = " + id +
                "), (SELECT COUNT(*) FROM batches WHERE BATprofileID = " + id + ")");
  }
  int Current = 0, Other = 0, Keep = 0, Doomed = 0;
};

TEST_F(MaindatamoduleProfileDelete, DeletesEveryRowOfTheProfileAndRenumbersTheBatch) {
  // Another batch's members keep their places, gaps and all.
  Exec("INSERT INTO batches (BATbatchID, BATprofileID, BATorder) VALUES (" + std::to_string(Other) + ", " +
       std::to_string(Keep) + ", 7)");
  // The positions 1, 3 and 5 left to Keep must become 1, 2 and 3, while the other batch keeps its
  // 7.
  ASSERT_TRUE(Store->DeleteProfile(Store->DelSQLQuery, Current, Doomed));
  EXPECT_EQ(Recorder.Of("ask"), TRows{"Do you want really delete Profile?\nProfile: 'doomed'"});
  EXPECT_EQ(Owned(Doomed), TRows{"0|0|0|0|0|0|0"});
  // Keep has four memberships: three in the current batch and the one inserted above.
  EXPECT_EQ(Owned(Keep), TRows{"1|1|4|1|1|1|4"});
  EXPECT_EQ(Rows("SELECT BATbatchID, BATprofileID, BATorder FROM batches ORDER BY BATbatchID, BATorder"),
            (TRows{"1|1|1", "1|1|2", "1|1|3", "2|1|7"}));
  EXPECT_EQ(Recorder.Of("status"), (TRows{" Deleting Profile ...", " Ready"}));
}

TEST_F(MaindatamoduleProfileDelete, RefusesAProfileOfAnotherBatchNamingIt) {
  // Doomed now belongs to both batches, with two memberships in the first and one here.
  Fill(Other, {Doomed});
  // The refusal has to be the same whether a batch is given as the current one or 0 is passed.
  for (int current : {Current, 0}) {
    Recorder.Events.clear();
    EXPECT_FALSE(Store->DeleteProfile(Store->DelSQLQuery, current, Doomed));
    EXPECT_EQ(Recorder.Of("warning"),
              TRows{"I can not delete profile.\nProfile: 'doomed'\nIt already exists in other Batches."});
    // The refusal comes before the question, so nobody is asked about a deletion that cannot
    // happen.
    EXPECT_EQ(Recorder.Of("ask"), TRows{});
    EXPECT_EQ(Owned(Doomed), TRows{"1|1|4|1|1|1|3"});
  }
}

TEST_F(MaindatamoduleProfileDelete, DeclinedOrMissingProfileChangesNothing) {
  // Comparing the file's bytes notices a write to any table, not just to those a query would look
  // at.
  const std::string before = ReadFile(Path);
  Recorder.Answer = false;
  EXPECT_FALSE(Store->DeleteProfile(Store->DelSQLQuery, Current, Doomed));
  EXPECT_EQ(Recorder.Of("ask").size(), 1u);
  Recorder.Events.clear();
  // A profile that does not exist counts as deleted: true, and without a question, although the
  // answer is still set to no.
  EXPECT_TRUE(Store->DeleteProfile(Store->DelSQLQuery, Current, 99));
  EXPECT_EQ(Recorder.Of("ask"), TRows{});
  EXPECT_EQ(ReadFile(Path), before);
}

// Fixture whose profile differs from the defaults nearly everywhere, so a copied setting and a
// reset one can be told apart.
class MaindatamoduleProfileCopy : public MaindatamoduleCatalogue {
 protected:
  // "RNGtaID" ... "RNGtdID": the column that refers to the trigger, as its pattern.
  static std::u16string TriggerColumn(int trigger) { return Utf8ToUtf16(RangeTriggerColumns[trigger]); }
  // A profile with every setting away from its default and UTF-16 LE sources.
  int FullProfile(const std::string& name) {
    // EXPECT is used in here because ASSERT needs a function that returns nothing, and this one
    // returns the id.
    const int profile = NewProfile(name);
    EXPECT_TRUE(Store->AddSource(TProfileId(profile), {1, "/in/", "*.txt", 2, 1, "/out/", 1, "pre", 1, "post"}, 1));
    EXPECT_TRUE(Store->AddSource(TProfileId(profile), {0, "/in/a.txt", "", 2, 0, "/out/a.txt", 0, "", 0, ""}, 2));
    // The rows must exist before ChangeRange and ChangeTrigger: the first would match nothing and
    // still succeed, the second would return false.
    EXPECT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, profile));
    EXPECT_TRUE(Store->ChangeRange(TProfileId(profile), {0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1}));
    // Counted up before use, so the triggers A to D get the lengths 11 to 14 and each can be
    // recognised by length as well as by pattern.
    int length = 10;
    for (int trigger = TriggerA; trigger <= TriggerD; ++trigger)
      EXPECT_TRUE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(profile), trigger,
                                       {1, u"<" + TriggerColumn(trigger) + u">", 0, 1, ++length, 1}));
    EXPECT_TRUE(Store->CheckSelection(Store->SQLQuery, profile));
    EXPECT_TRUE(Store->ChangeSelection(TProfileId(profile), {0, 1, u"a", 1, u"b", 1, u"c", 1, u"d", 1, 7, 0}));
    EXPECT_TRUE(Store->CheckAction(Store->SQLQuery, profile));
    EXPECT_TRUE(Store->ChangeAction(TProfileId(profile), {u"x", u"y", 1, 2, 1, 3, 19}));
    return profile;
  }
  std::string Triggers(int profile) {
    std::string text;
    for (int trigger = TriggerA; trigger <= TriggerD; ++trigger) {
      // The result of the reading is not checked; a trigger that could not be read appears as
      // "none-1 " in the text.
      TTriggerSettings settings{.TRGpattern = u"none", .TRGlength = -1};
      Store->ReadTrigger(Store->SQLQuery, TProfileId(profile), trigger, settings);
      text += Utf16ToUtf8(settings.TRGpattern) + std::to_string(settings.TRGlength) + " ";
    }
    return text;
  }
};

TEST_F(MaindatamoduleProfileCopy, CopyCarriesSourcesRangeAndTriggersButResetsTheRest) {
  const int original = FullProfile("orig");
  int copy = original;
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "copy"));
  ASSERT_EQ(copy, 2);
  // Only the coding differs in the copy: 2 in the original's rows has become 1. Paths, filter,
  // name parts and order are carried over.
  EXPECT_EQ(Rows("SELECT SATprofileID, SATisDir, SATsource, SATfilter, SATcoding, SATsame, SATtarget, SATaddPre, "
                 "SATpreName, SATaddPost, SATpostName, SATorder FROM sourcetargets ORDER BY SATID"),
            (TRows{"1|1|/in/|*.txt|2|1|/out/|1|pre|1|post|1", "1|0|/in/a.txt||2|0|/out/a.txt|0||0||2",
                   "2|1|/in/|*.txt|1|1|/out/|1|pre|1|post|1", "2|0|/in/a.txt||1|0|/out/a.txt|0||0||2"}));
  // The copy's four use flags, RNGuseTa to RNGuseTd, are 0 and its trigger ids are 5 to 8 instead
  // of 1 to 4. The line numbers, modes and other values are the original's.
  EXPECT_EQ(Rows("SELECT RNGprofileID, RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGuseTa, RNGtaID, "
                 "RNGtaFrom, RNGtaInRange, RNGuseTb, RNGtbID, RNGtbMode, RNGtrgLines, RNGuseTc, RNGtcID, "
                 "RNGtcInRange, RNGuseTd, RNGtdID, RNGtdMode, RNGmulti FROM ranges ORDER BY RNGID"),
            (TRows{"1|0|1|1|3|9|1|1|2|1|1|2|2|5|1|3|1|1|4|1|1", "2|0|1|1|3|9|0|5|2|1|0|6|2|5|0|7|1|0|8|1|1"}));
  EXPECT_EQ(Rows("SELECT TRGID, TRGprofileID, TRGpattern, TRGlength FROM triggers WHERE TRGprofileID = 2"),
            (TRows{"5|2|<RNGtaID>|11", "6|2|<RNGtbID>|12", "7|2|<RNGtcID>|13", "8|2|<RNGtdID>|14"}));
  // Selection and action rows do exist for the copy, but they hold the defaults a new row gets,
  // not the original's values.
  EXPECT_EQ(Rows("SELECT * FROM selections WHERE SELprofileID = 2"), TRows{"2|2|1|0||0||0||0||0|0|2"});
  EXPECT_EQ(Rows("SELECT * FROM actions WHERE ACTprofileID = 2"), TRows{"2|2|||0|0|0|0|2"});
  // The copy is put into no batch.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM batches"), TRows{"0"});

  // Writing through the copy must reach its own trigger; if both ranges referred to the same row,
  // the original's text below would change as well.
  ASSERT_TRUE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(copy), TriggerA, {1, u"changed", 0, 0, 0, 0}));
  EXPECT_EQ(Triggers(copy), "changed0 <RNGtbID>12 <RNGtcID>13 <RNGtdID>14 ");
  EXPECT_EQ(Triggers(original), "<RNGtaID>11 <RNGtbID>12 <RNGtcID>13 <RNGtdID>14 ");
}

TEST_F(MaindatamoduleProfileCopy, ProfileWithoutTriggersGivesACopyWithoutRange) {
  const int original = NewProfile("plain");
  ASSERT_TRUE(Store->AddSource(TProfileId(original), {0, "/a", "", 0, 0, "/b", 0, "", 0, ""}, 1));
  int copy = original;
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "plain copy"));
  EXPECT_EQ(Rows("SELECT PTID, PTname FROM profiletypes ORDER BY PTID"), (TRows{"1|plain", "2|plain copy"}));
  // The coding becomes 1 from 0 too, not just from UTF-16.
  EXPECT_EQ(Rows("SELECT SATprofileID, SATcoding FROM sourcetargets ORDER BY SATID"), (TRows{"1|0", "2|1"}));
  // The counts cover both profiles: without triggers in the original, the copy gets no rows in
  // these four tables either.
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM ranges), (SELECT COUNT(*) FROM triggers), "
                 "(SELECT COUNT(*) FROM selections), (SELECT COUNT(*) FROM actions)"),
            TRows{"0|0|0|0"});
}

TEST_F(MaindatamoduleProfileCopy, CopyNeverPointsAtAnotherProfilesTriggersOrRange) {
  // An earlier failure left "partial" with two triggers and a range, "norange" with four
  // triggers and no range; the profile "bystander" has a range row whose id is the one the
  // copy's last trigger gets.
  const int partial = NewProfile("partial");
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, partial));
  // Takes away two of the four triggers, while the range row goes on referring to the ids 3 and 4.
  Exec("DELETE FROM triggers WHERE TRGID > 2");
  const int norange = NewProfile("norange");
  Exec("INSERT INTO triggers (TRGprofileID) VALUES (2), (2), (2), (2)");
  const int bystander = NewProfile("bystander");
  // The id is given outright to bring about the clash. The row belongs to profile 3 and must read
  // the same after both copies.
  Exec("INSERT INTO ranges (RNGID, RNGprofileID, RNGtaID, RNGtbID, RNGtcID, RNGtdID) VALUES (12, 3, 1, 2, 3, 4)");

  int copy = norange;
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "norange copy"));
  // The copy succeeds but has no range, just like its original.
  EXPECT_EQ(Rows("SELECT RNGprofileID FROM ranges WHERE RNGprofileID = " + std::to_string(copy)), TRows{});
  EXPECT_EQ(Rows("SELECT RNGID, RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges WHERE RNGprofileID = " +
                 std::to_string(bystander)),
            TRows{"12|1|2|3|4"});

  copy = partial;
  // The count below reaches 4 only if the copy's range finds four triggers of its own, two more
  // than the original still has.
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "partial copy"));
  // The copy's range refers to four triggers, all its own, in identifier order.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ranges JOIN triggers ON TRGID IN (RNGtaID, RNGtbID, RNGtcID, RNGtdID) "
                 "AND TRGprofileID = RNGprofileID AND RNGtaID < RNGtbID AND RNGtbID < RNGtcID AND "
                 "RNGtcID < RNGtdID WHERE RNGprofileID = " +
                 std::to_string(copy)),
            TRows{"4"});
  EXPECT_EQ(Rows("SELECT RNGID, RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges WHERE RNGprofileID = " +
                 std::to_string(bystander)),
            TRows{"12|1|2|3|4"});
}

}  // namespace
}  // namespace qln::test
