// The pattern settings' table: written with the triggers, the selection and the action,
// read by the window and by a run, copied and deleted with the profile, and absent or
// empty meaning every pattern literal.

#include "store/Patternsettings.h"

#include "store/Settingsread.h"
#include "store/Storetest.h"

namespace qln::test {
namespace {

using TRows = std::vector<std::string>;

// Regex and Words have no flag in common, so settings stored under the wrong place or in the wrong
// column cannot compare equal by chance.
constexpr TPatternFlags Regex{.Regex = 1};
constexpr TPatternFlags Words{.IgnoreCase = 1, .WholeWord = 1};

class Patternsettings : public StoreTest {
 protected:
  // The base class comes first, because making the profile already uses its Store.
  void SetUp() override {
    StoreTest::SetUp();
    Profile = NewFullProfile("p");
  }
  // Uses EXPECT and not ASSERT because a fatal assertion returns without a value and so cannot
  // stand in a function that returns the number.
  int NewFullProfile(const std::string& name) {
    const int profile = NewProfile(name);
    EXPECT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, profile));
    EXPECT_TRUE(Store->CheckSelection(Store->SQLQuery, profile));
    EXPECT_TRUE(Store->CheckAction(Store->SQLQuery, profile));
    return profile;
  }
  // Trigger B and D by expression, the selection's start and end, the action every match.
  void ChangeAll(int profile) {
    const TProfileId id(profile);
    // Odd triggers get the expression flag: B is 1 and D is 3, while A and C stay literal and must
    // leave no row.
    for (int t = TriggerA; t <= TriggerD; ++t)
      ASSERT_TRUE(Store->ChangeTrigger(Store->SQLQuery, id, t,
                                       {.TRGpattern = u"t", .TRGflags = t % 2 ? Regex : TPatternFlags{}}));
    ASSERT_TRUE(Store->ChangeSelection(id, {.SELstartPtrn = u"s", .SELstartFlags = Words, .SELendFlags = Regex}));
    ASSERT_TRUE(Store->ChangeAction(id, {.ACTpattern = u"(a)",
                                         .ACTreplace = u"$1",
                                         .ACTindex = ActReplacePattern,
                                         .ACTflags = Regex,
                                         .ACTeveryMatch = 1}));
  }
  TRows Table(int profile) {
    return Rows("SELECT PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch FROM patterns WHERE "
                "PATprofileID = " +
                std::to_string(profile) + " ORDER BY PATplace");
  }
  // Adds a source and target row with its defaults before reading as a run does. Each call adds
  // another one, so call it once for a profile.
  TProfileSettings ReadForRun(int profile) {
    TProfileSettings settings;
    Exec("INSERT INTO sourcetargets (SATprofileID) VALUES (" + std::to_string(profile) + ")");
    EXPECT_EQ(ReadProfileSettings(Store->SQLQuery, TProfileId(profile), settings), TProfilePart::None);
    return settings;
  }
  int Profile = 0;
};

TEST_F(Patternsettings, OnlyPatternsWithASettingOnHaveARowAndEveryReadSeesThem) {
  ChangeAll(Profile);
  // The first number is the pattern's place: 0 to 3 are the triggers, 5 the selection's start, 7
  // its end and 8 the action. "5|1|1|0|0" is Words at the start, and "8|0|0|1|1" is an expression
  // applied to every match.
  EXPECT_EQ(Table(Profile), (TRows{"1|0|0|1|0", "3|0|0|1|0", "5|1|1|0|0", "7|0|0|1|0", "8|0|0|1|1"}));
  // The window's reads.
  TTriggerSettings trigger;
  ASSERT_TRUE(Store->ReadTrigger(Store->SQLQuery, TProfileId(Profile), TriggerB, trigger));
  EXPECT_EQ(trigger.TRGflags, Regex);
  TSelectionSettings selection;
  ASSERT_TRUE(Store->ReadSelection(Store->SQLQuery, TProfileId(Profile), selection));
  EXPECT_EQ(selection.SELstartFlags, Words);
  EXPECT_EQ(selection.SELendFlags, Regex);
  // This pattern has no row, and a missing row must read as all flags off.
  EXPECT_EQ(selection.SELsameFlags, TPatternFlags{});
  TActionSettings action;
  ASSERT_TRUE(Store->ReadAction(Store->SQLQuery, TProfileId(Profile), action));
  EXPECT_EQ(std::tie(action.ACTflags, action.ACTeveryMatch), std::make_tuple(Regex, 1));
  // A run's read.
  const TProfileSettings settings = ReadForRun(Profile);
  EXPECT_EQ(settings.Triggers[TriggerD].TRGflags, Regex);
  EXPECT_EQ(settings.Triggers[TriggerC].TRGflags, TPatternFlags{});
  // Compared as a whole with what the window read, so both ways of reading must agree in every
  // field.
  EXPECT_EQ(settings.Selection, selection);
  EXPECT_EQ(settings.Action, action);
  // Everything off again: no row is left.
  ASSERT_TRUE(Store->ChangeSelection(TProfileId(Profile), {}));
  ASSERT_TRUE(Store->ChangeAction(TProfileId(Profile), {.ACTindex = ActReplacePattern}));
  // Changing the selection and the action removes the rows of their own places and leaves those of
  // the triggers B and D.
  EXPECT_EQ(Table(Profile), (TRows{"1|0|0|1|0", "3|0|0|1|0"}));
}

TEST_F(Patternsettings, ADatabaseWithoutTheTableReadsLiteralAndGetsItOnlyWhenASettingIsOn) {
  Exec("DROP TABLE patterns");
  const TProfileSettings settings = ReadForRun(Profile);
  EXPECT_EQ(settings.Action.ACTflags, TPatternFlags{});
  const std::string before = ReadFile(Path);
  // Both changes succeed with every flag off, and neither may create the table just to store
  // nothing.
  ASSERT_TRUE(Store->ChangeAction(TProfileId(Profile), {.ACTindex = ActInsertLineBefore}));
  ASSERT_TRUE(Store->ChangeSelection(TProfileId(Profile), {.SELallLines = 1}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'patterns'"), TRows{"0"});
  EXPECT_EQ(Recorder.Of("error"), TRows{});
  // The first flag that is on makes the table and writes its row in the same call.
  ASSERT_TRUE(Store->ChangeAction(TProfileId(Profile), {.ACTindex = ActInsertLineBefore, .ACTflags = Words}));
  EXPECT_EQ(Table(Profile), TRows{"8|1|1|0|0"});
  // So does a profile deleted there: nothing to delete, nothing fails.
  Exec("DROP TABLE patterns");
  EXPECT_TRUE(Store->ClearProfileSettings(Profile));
  EXPECT_EQ(Recorder.Of("error"), TRows{});
}

TEST_F(Patternsettings, CopyTakesTheTriggersSettingsAndDeleteAndClearTakeEveryRow) {
  ChangeAll(Profile);
  const int other = NewFullProfile("other");
  // A bystander with the same five rows: if a delete forgot to name its profile, the count at the
  // end would drop.
  ChangeAll(other);
  // Goes in as the original's number and comes back as the copy's.
  int copy = Profile;
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "copy"));
  // The copy's selection and action start at their defaults; its trigger patterns match as
  // the original's.
  EXPECT_EQ(Table(copy), (TRows{"1|0|0|1|0", "3|0|0|1|0"}));
  ASSERT_TRUE(Store->ClearProfileSettings(copy));
  EXPECT_EQ(Table(copy), TRows{});
  ASSERT_TRUE(Store->DeleteProfile(Store->DelSQLQuery, 0, Profile));
  EXPECT_EQ(Table(Profile), TRows{});
  EXPECT_EQ(Table(other).size(), 5u);
}

TEST_F(Patternsettings, AHandMadeRowOutsideThePlacesIsPassedOverAndTheLaterOfTwoCounts) {
  const std::string id = std::to_string(Profile);
  // The places run from 0 to 8, so 9 and -1 lie just outside at either end. Place 8 has two rows,
  // first with the expression on and then off.
  Exec("INSERT INTO patterns (PATprofileID, PATplace, PATregex) VALUES (" + id + ", 9, 1), (" + id + ", -1, 1), (" +
       id + ", 8, 1), (" + id + ", 8, 0)");
  const TPatternRows rows = ReadPatternRows(Store->SQLQuery, TProfileId(Profile));
  // Were the earlier row of place 8 to count, rows[8] would have its expression flag on. All
  // places being at their defaults shows that the later row won and that the two outside landed
  // nowhere.
  for (const TPatternRow& row : rows) EXPECT_TRUE(row.IsDefault());
}

}  // namespace
}  // namespace qln::test
