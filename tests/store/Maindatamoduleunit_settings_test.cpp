// The settings of one profile: source/target rows and their list texts, range, triggers,
// selection and action, the rows a profile needs first, and failures inside operations.

#include <algorithm>
#include <iterator>

#include "platform/Codepage.h"
#include "store/Storetest.h"

namespace qln::test {
namespace {

using TRows = std::vector<std::string>;

// Runs the store's settings operations against a fresh profile and checks each outcome by return
// value, by the table rows read back as text with "|" between columns, and by the events the
// recorder kept. Profile and Recorder.Events are what the tests here share, so a test that
// compares a complete event list relies on the log having been emptied first. Triggers can be read
// or changed only after CheckTriggersAndRange made the range row, while selection and action need
// their own checks. Several tests rely on row ids starting at 1 in the new store.
class MaindatamoduleSettings : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Profile = NewProfile("p");
    // Drops whatever the set-up recorded; CheckTriggersAndRangeCreatesTheRowsOnce compares all
    // status events without clearing them itself.
    Recorder.Events.clear();
  }
  // Adds a file row whose target is "/t/" plus its source. Positions count from 1, so the number
  // of rows plus 1 appends, and a lower position pushes the rows from there on back by one.
  bool AddFile(const std::string& source, int position) {
    return Store->AddSource(TProfileId(Profile), {0, source, "", 1, 0, "/t/" + source, 0, "", 0, ""}, position);
  }
  // Gives each row as "source|order", sorted by order, so a gap or a doubled position shows in the
  // comparison.
  TRows Order() {
    return Rows("SELECT SATsource, SATorder FROM sourcetargets WHERE SATprofileID = " + std::to_string(Profile) +
                " ORDER BY SATorder");
  }
  int Profile = 0;
};

TEST_F(MaindatamoduleSettings, SourceRowsKeepTheirPositionsWithoutGaps) {
  for (const char* source : {"a", "b", "c"}) ASSERT_TRUE(AddFile(source, static_cast<int>(Order().size()) + 1));
  ASSERT_TRUE(AddFile("new", 1));
  EXPECT_EQ(Order(), (TRows{"new|1", "a|2", "b|3", "c|4"}));
  EXPECT_EQ(Recorder.Of("status").back(), " Ready");
  // The two numbers are row id and position. "a" was inserted first and keeps id 1, but "new" has
  // pushed it to position 2.
  ASSERT_TRUE(Store->RemoveSource(Profile, 1, 2));  // "a" has row id 1
  EXPECT_EQ(Order(), (TRows{"new|1", "b|2", "c|3"}));
  // A row id that does not stand at that position (a stale list) removes nothing, and
  // then nothing moves up either.
  ASSERT_TRUE(Store->RemoveSource(Profile, 2, 1));
  // Row id 2 is "b", which stands at position 2 and not 1. The call still answers true, so a
  // caller can't tell from the result that nothing was removed.
  EXPECT_EQ(Order(), (TRows{"new|1", "b|2", "c|3"}));
}

TEST_F(MaindatamoduleSettings, SourceRowsMoveByTheirIds) {
  for (const char* source : {"a", "b", "c"}) ASSERT_TRUE(AddFile(source, static_cast<int>(Order().size()) + 1));
  // The index counts from 0 into the list of ids, which stands in the order shown to the user.
  // That list is fixed here and no longer matches the table after a successful move, so each test
  // can make just one.
  auto move = [&](int index, bool up) {
    return Store->MoveItem(Store->SQLQuery, TOrderedList::SourceRows, Profile, {"1", "2", "3"}, index, up);
  };
  // Index 2 is the last of three rows and has no neighbour below to change places with, so the
  // move is refused.
  EXPECT_FALSE(move(2, false));
  ASSERT_TRUE(move(2, true));
  // Id 3 ("c") changed places with id 2 ("b"): "c" went from 3 to 2 and "b" from 2 to 3, while "a"
  // was not touched.
  EXPECT_EQ(Order(), (TRows{"a|1", "c|2", "b|3"}));
}

TEST_F(MaindatamoduleSettings, SourceListShowsKindCodingAndTarget) {
  struct TRow {
    int IsDir;
    const char* Source;
    const char* Filter;
    int Coding;
    int Same;
    const char* Target;
    const char* SourceLine;
    const char* TargetLine;
  };
  // The first number picks <F>, <D> or <D+> for 0, 1 and 2. The filter is appended for directories
  // but not for files, as the row with "ignored" shows. Same set to 1 puts <source file> in place
  // of the target, even when a target is stored. A coding without a name, such as 7, is shown as
  // its number.
  const TRow rows[] = {
      {1, "/in/", "*.txt", 2, 0, "/out/", "<D><UTF-16 LE> /in/*.txt", "<D><UTF-16 LE> /out/"},
      {1, "/in/", "*.txt", 2, 1, "/out/", "<D><UTF-16 LE> /in/*.txt", "<D><UTF-16 LE> <source file>"},
      {2, "/in/", "*.txt", 1, 0, "/out/", "<D+><UTF-8> /in/*.txt", "<D+><UTF-8> /out/"},
      {2, "/in/", "*", 0, 1, "/out/", "<D+><ANSI> /in/*", "<D+><ANSI> <source file>"},
      {0, "/in/a.txt", "ignored", 0, 0, "/out/a.txt", "<F><ANSI> /in/a.txt", "<F><ANSI> /out/a.txt"},
      {0, "/in/b.txt", "", 1, 1, "", "<F><UTF-8> /in/b.txt", "<F><UTF-8> <source file>"},
      {1, "/x y/", "*", 3, 0, "/o'k/", "<D><UTF-16 BE> /x y/*", "<D><UTF-16 BE> /o'k/"},
      {0, "/odd", "", 7, 0, "/t", "<F><7> /odd", "<F><7> /t"},
  };
  TStringList expectedIds, expectedSources, expectedTargets;
  int position = 0;
  for (const TRow& row : rows) {
    ASSERT_TRUE(Store->AddSource(TProfileId(Profile),
                                 {row.IsDir, row.Source, row.Filter, row.Coding, row.Same, row.Target, 0, "", 0, ""},
                                 ++position));
    // The rows go one after another into an empty table, so the row id equals the position.
    expectedIds.push_back(std::to_string(position));
    expectedSources.push_back(row.SourceLine);
    expectedTargets.push_back(row.TargetLine);
  }
  // The stale entries must be gone afterwards: the read replaces the contents of the lists instead
  // of appending to them.
  TStringList ids{"stale"}, sources, targets{"stale"};
  ASSERT_TRUE(Store->ReadSourceList(Store->SQLQuery, Profile, ids, sources, targets));
  EXPECT_EQ(ids, expectedIds);
  EXPECT_EQ(sources, expectedSources);
  EXPECT_EQ(targets, expectedTargets);
  EXPECT_EQ(Recorder.Of("status").back(), " Ready");
}

TEST_F(MaindatamoduleSettings, SourceRowReadsBackExactlyAndChangesOnlyItsTargetSide) {
  // Blanks at both ends and a quote show up trimming as well as a text that is put into the
  // statement unquoted.
  const std::string odd = " it's  ";
  ASSERT_TRUE(Store->AddSource(TProfileId(Profile), {1, "/s" + odd + "/", odd, 3, 0, "/t/", 1, odd, 0, "post"}, 1));
  TSourceTarget row;
  int order = -1;
  auto read = [&](int rowId) {
    return Store->ReadSource(Store->SQLQuery, TProfileId(Profile), TSourceRowId(rowId), row, order);
  };
  ASSERT_TRUE(read(1));
  EXPECT_EQ(row, (TSourceTarget{1, "/s" + odd + "/", odd, 3, 0, "/t/", 1, odd, 0, "post"}));
  EXPECT_EQ(order, 1);
  // The source side stays whatever the change holds for it.
  ASSERT_TRUE(
      Store->ChangeSourceTarget(TProfileId(Profile), TSourceRowId(1), {0, "/x/", "x", 0, 1, odd, 0, "", 1, odd}));
  ASSERT_TRUE(read(1));
  // The first four values come from the insert and the other six from the change: the coding stays
  // 3 although the change held 0, while the flag after it goes from 0 to 1.
  EXPECT_EQ(row, (TSourceTarget{1, "/s" + odd + "/", odd, 3, 1, odd, 0, "", 1, odd}));
  EXPECT_EQ(order, 1);
  // Another profile's row, or none: false without a message, the outputs as they were.
  row.SATsource = "kept";
  Recorder.Events.clear();
  // Row 1 does exist, but under Profile. The lookup must match profile and row id together, or one
  // profile could read another's rows.
  EXPECT_FALSE(Store->ReadSource(Store->SQLQuery, TProfileId(Profile + 1), TSourceRowId(1), row, order));
  EXPECT_FALSE(read(2));
  EXPECT_EQ(row.SATsource, "kept");
  EXPECT_EQ(Recorder.Of("error"), TRows{});
}

// A directory row's tree rules live in the store's table of their own, one record for a
// row that has any: read back with the row, by a run and in the source list's line, copied
// with the profile to the copy's rows, and gone with their row or their profile's rows.
TEST_F(MaindatamoduleSettings, TreeRulesLiveInTheirOwnTableAndFollowTheirRows) {
  TSourceTarget ruled{.SATisDir = RowIsTree, .SATsource = "/src/", .SATfilter = "*.js;*.ts", .SATtarget = "/t/"};
  ruled.SRLexcludes = {"node_modules/", "*.min.js", "docs/*.html"};
  ruled.SRLignoreFiles = 1;
  const TSourceTarget hidden{.SATisDir = RowIsDirectory, .SATsource = "/h/", .SATfilter = "*", .SRLhidden = 1};
  const TSourceTarget plain{.SATisDir = RowIsTree, .SATsource = "/p/", .SATfilter = "*"};
  for (const TSourceTarget& row : {ruled, plain, hidden})
    ASSERT_TRUE(Store->AddSource(TProfileId(Profile), row, static_cast<int>(Order().size()) + 1));
  const std::string records = "SELECT SRLrowID, SRLexcludes, SRLignoreFiles, SRLhidden FROM sourcerules ORDER BY 1";
  // Row 2 has no rules and therefore no record, which leaves the gap between 1 and 3. The excludes
  // are kept as one text with a line break between patterns.
  EXPECT_EQ(Rows(records), (TRows{"1|node_modules/\n*.min.js\ndocs/*.html|1|0", "3||0|1"}));
  TSourceTarget row;
  int order = 0;
  // All three reads fill the same variable, so reading the plain row after the ruled one also
  // proves that the earlier row's rules are cleared.
  for (const auto& [id, expected] : {std::pair{1, ruled}, std::pair{2, plain}, std::pair{3, hidden}}) {
    ASSERT_TRUE(Store->ReadSource(Store->SQLQuery, TProfileId(Profile), TSourceRowId(id), row, order));
    EXPECT_EQ(row, expected) << id;
  }
  TProfileSettings settings;
  ASSERT_TRUE(ReadProfileRows(Store->SQLQuery, TProfileId(Profile), settings));
  EXPECT_EQ(settings.Rows, (std::vector<TSourceTarget>{ruled, plain, hidden}));
  TStringList ids, sources, targets;
  ASSERT_TRUE(Store->ReadSourceList(Store->SQLQuery, Profile, ids, sources, targets));
  // Excludes follow the path after two blanks, joined by "; ". The flags for ignore files and
  // hidden entries leave no trace in the line, although rows 1 and 3 have them set.
  EXPECT_EQ(sources, (TStringList{"<D+><ANSI> /src/*.js;*.ts  excluding node_modules/; *.min.js; docs/*.html",
                                  "<D+><ANSI> /p/*", "<D><ANSI> /h/*"}));

  // Goes in as the number of the profile to copy and comes back as the number of the new one, so
  // it must start as Profile.
  int copy = Profile;
  ASSERT_TRUE(Store->CopyProfile(Store->SQLQuery, copy, "copy"));
  ASSERT_TRUE(ReadProfileRows(Store->SQLQuery, TProfileId(copy), settings));
  EXPECT_EQ(settings.Rows.front().SRLexcludes, ruled.SRLexcludes);
  EXPECT_EQ(settings.Rows.back().SRLhidden, 1);
  ASSERT_TRUE(Store->RemoveSource(Profile, 1, 1));
  // The copy's rows have ids 4 to 6, and its rules are records 4 and 6. Removing row 1 of the
  // original takes record 1 alone, so the copy does not share its rules with the original.
  EXPECT_EQ(Rows(records), (TRows{"3||0|1", "4|node_modules/\n*.min.js\ndocs/*.html|1|0", "6||0|1"}));
  ASSERT_TRUE(Store->ClearProfileSettings(copy));
  EXPECT_EQ(Rows(records), (TRows{"3||0|1"}));
}

TEST_F(MaindatamoduleSettings, CheckTriggersAndRangeCreatesTheRowsOnce) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(Recorder.Of("status"), (TRows{" Check Trigger ...", " Check Range ...", " Ready"}));
  EXPECT_EQ(Rows("SELECT * FROM triggers ORDER BY TRGID"),
            (TRows{"1|1|0||2|0|0|2", "2|1|0||2|0|0|2", "3|1|0||2|0|0|2", "4|1|0||2|0|0|2"}));
  EXPECT_EQ(Rows("SELECT * FROM ranges"), TRows{"1|1|1|0|0|0|0|0|1|0|0|0|2|0|0|0|3|0|0|4|0|0"});
  // Comparing the bytes of the whole file proves that a repeated check writes nothing, which is
  // more than adding no rows.
  const std::string before = ReadFile(Path);
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(MaindatamoduleSettings, CheckTriggersAndRangeCompletesAPartialSet) {
  // A failure after two trigger inserts left those two; the repeated check adds the rest.
  Exec("INSERT INTO triggers (TRGprofileID) VALUES (1), (1)");
  const int other = NewProfile("other");
  // The other profile is checked first so that it takes ids 3 to 6. Profile 1 then keeps 1 and 2
  // and gets 7 and 8, which shows that triggers are found by their profile and need not have
  // consecutive ids.
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, other));
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(Rows("SELECT RNGprofileID, RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges ORDER BY RNGID"),
            (TRows{"2|3|4|5|6", "1|1|2|7|8"}));
}

TEST_F(MaindatamoduleSettings, TriggersNeedARangeRow) {
  TTriggerSettings trigger{.TRGusePattern = -1, .TRGpattern = u"kept"};
  const std::string before = ReadFile(Path);
  EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, TProfileId(Profile), TriggerA, trigger));
  EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(Profile), TriggerA, {1, u"x", 1, 1, 1, 1}));
  // Triggers alone (an earlier failure) are no range: still nothing is written.
  Exec("INSERT INTO triggers (TRGprofileID) VALUES (1), (1), (1), (1)");
  const std::string withTriggers = ReadFile(Path);
  // The range row says which trigger id is A, B, C or D. Without it, four existing triggers are
  // not enough to pick one.
  EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(Profile), TriggerA, {1, u"x", 1, 1, 1, 1}));
  EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, TProfileId(Profile), TriggerA, trigger));
  EXPECT_EQ(ReadFile(Path), withTriggers);
  // Makes sure that a write does change the file's bytes, since the comparison above would
  // otherwise prove nothing.
  EXPECT_NE(before, withTriggers);
  EXPECT_EQ(trigger.TRGpattern, u"kept");
  EXPECT_EQ(trigger.TRGusePattern, -1);
  EXPECT_EQ(Recorder.Of("error"), TRows{});
}

TEST_F(MaindatamoduleSettings, EachTriggerIsStoredAndReadOnItsOwn) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  // Text and length differ for each trigger: n = 1 gives "it's 1" with two blanks after it and
  // length 101, n = 4 gives length 104.
  const auto settingsOf = [](int n) {
    return TTriggerSettings{n % 2, u"it's " + Utf8ToUtf16(std::to_string(n)) + u"  ", n % 4, 1 - n % 2, 100 + n, n % 3};
  };
  for (int trigger = TriggerA; trigger <= TriggerD; ++trigger)
    ASSERT_TRUE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(Profile), trigger, settingsOf(trigger + 1)));
  // Reading starts only after all four are written, so a change that landed on a neighbouring
  // trigger would be noticed.
  for (int trigger = TriggerA; trigger <= TriggerD; ++trigger) {
    TTriggerSettings read;
    ASSERT_TRUE(Store->ReadTrigger(Store->SQLQuery, TProfileId(Profile), trigger, read));
    EXPECT_EQ(read, settingsOf(trigger + 1)) << trigger;
  }
  EXPECT_EQ(Rows("SELECT TRGID, TRGlength FROM triggers ORDER BY TRGID"), (TRows{"1|101", "2|102", "3|103", "4|104"}));
}

TEST_F(MaindatamoduleSettings, TriggerMustBeOneOfTheFour) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  // TriggerA is 0 and TriggerD is 3, so -1 and 4 lie just outside on either side.
  for (int column : {-1, 4, 99}) {
    Recorder.Events.clear();
    TTriggerSettings read;
    EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, TProfileId(Profile), column, read));
    EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, TProfileId(Profile), column, {1, u"x", 1, 1, 1, 1}));
    // Unlike a missing range row, a wrong trigger number is reported as an error, once per call.
    // No statement follows the message.
    EXPECT_EQ(Recorder.Of("error"), (TRows{"RTL error occured.\n", "RTL error occured.\n"})) << column;
    EXPECT_EQ(Recorder.Of("status").back(), " Ready");
  }
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM triggers WHERE TRGpattern = 'x'"), TRows{"0"});
}

TEST_F(MaindatamoduleSettings, RangeSelectionAndActionRoundTrip) {
  int range[16];
  for (int& value : range) value = -1;
  // Copies the fields into the array only after a successful read, so the -1 values survive a
  // failed one. The order of the values is the one the comparisons below expect.
  auto readRange = [&] {
    TRangeSettings r;
    if (!Store->ReadRange(Store->SQLQuery, TProfileId(Profile), r)) return false;
    const int values[] = {r.RNGfull,      r.RNGlines,     r.RNGuseTo,  r.RNGfromLine, r.RNGtoLine,   r.RNGuseTa,
                          r.RNGtaFrom,    r.RNGtaInRange, r.RNGuseTb,  r.RNGtbMode,   r.RNGtrgLines, r.RNGuseTc,
                          r.RNGtcInRange, r.RNGuseTd,     r.RNGtdMode, r.RNGmulti};
    std::copy(std::begin(values), std::end(values), range);
    return true;
  };
  int sel[9];
  std::string selText[4];
  for (int& value : sel) value = -1;
  auto readSelection = [&] {
    TSelectionSettings v;
    if (!Store->ReadSelection(Store->SQLQuery, TProfileId(Profile), v)) return false;
    const int values[] = {v.SELallLines, v.SELuseSame,   v.SELuseStart, v.SELuseContain,
                          v.SELuseEnd,   v.SELuseLength, v.SELlength,   v.SELlengthMode};
    std::copy(std::begin(values), std::end(values), sel);
    const std::u16string texts[] = {v.SELsamePtrn, v.SELstartPtrn, v.SELcontainPtrn, v.SELendPtrn};
    for (int k = 0; k < 4; ++k) selText[k] = Utf16ToUtf8(texts[k]);
    return true;
  };
  std::string pattern = "kept", replace = "kept";
  int act[5] = {-1, -1, -1, -1, -1};
  auto readAction = [&] {
    TActionSettings v;
    if (!Store->ReadAction(Store->SQLQuery, TProfileId(Profile), v)) return false;
    pattern = Utf16ToUtf8(v.ACTpattern);
    replace = Utf16ToUtf8(v.ACTreplace);
    const int values[] = {v.ACTpos1zero, v.ACTpos1, v.ACTpos2zero, v.ACTpos2, v.ACTindex};
    std::copy(std::begin(values), std::end(values), act);
    return true;
  };

  // Before the rows exist: false, no message, nothing filled.
  EXPECT_FALSE(readRange());
  EXPECT_FALSE(readSelection());
  EXPECT_FALSE(readAction());
  EXPECT_EQ(range[0], -1);
  EXPECT_EQ(sel[0], -1);
  EXPECT_EQ(pattern, "kept");
  EXPECT_EQ(Recorder.Of("error"), TRows{});

  // Defaults once the checks made the rows.
  Recorder.Events.clear();
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  ASSERT_TRUE(Store->CheckSelection(Store->SQLQuery, Profile));
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, Profile));
  ASSERT_TRUE(Store->CheckSelection(Store->SQLQuery, Profile));
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, Profile));
  // Each check ran twice above, and one row per table shows that the second run found the first
  // one's row.
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM selections), (SELECT COUNT(*) FROM actions)"), TRows{"1|1"});
  // The two row checks run without the wait cursor.
  EXPECT_EQ(Recorder.Of("cursor"), (TRows{"on", "off"}));
  ASSERT_TRUE(readRange());
  EXPECT_EQ(std::vector<int>(range, range + 16), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(readSelection());
  // A new selection takes all lines and has length mode 2; the other numbers are 0.
  EXPECT_EQ(std::vector<int>(sel, sel + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 2}));
  ASSERT_TRUE(readAction());
  EXPECT_EQ(std::tie(pattern, replace, act[0], act[4]), std::make_tuple(std::string(), std::string(), 0, 2));

  // Every value in its own place; texts exactly as typed.
  ASSERT_TRUE(Store->ChangeRange(TProfileId(Profile), {0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1}));
  ASSERT_TRUE(readRange());
  EXPECT_EQ(std::vector<int>(range, range + 16), (std::vector<int>{0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1}));
  // The new range settings carry no trigger ids, so the links to the four triggers must outlast
  // the change.
  EXPECT_EQ(Rows("SELECT RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges"), TRows{"1|2|3|4"});
  ASSERT_TRUE(
      Store->ChangeSelection(TProfileId(Profile), {0, 1, u" same'", 1, u"start ", 1, u"'cont", 1, u"end  ", 1, 42, 0}));
  ASSERT_TRUE(readSelection());
  EXPECT_EQ(std::vector<int>(sel, sel + 8), (std::vector<int>{0, 1, 1, 1, 1, 1, 42, 0}));
  EXPECT_EQ(std::vector<std::string>(selText, selText + 4), (TRows{" same'", "start ", "'cont", "end  "}));
  ASSERT_TRUE(Store->ChangeAction(TProfileId(Profile), {u"it's ", u" ''", 1, 4, 1, 8, 19}));
  ASSERT_TRUE(readAction());
  EXPECT_EQ(std::tie(pattern, replace, act[0], act[1], act[2], act[3], act[4]),
            std::make_tuple(std::string("it's "), std::string(" ''"), 1, 4, 1, 8, 19));

  // The changes of a profile without rows match nothing and still succeed.
  const std::string before = ReadFile(Path);
  EXPECT_TRUE(Store->ChangeRange(TProfileId(Profile + 1), {0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(Store->ChangeSelection(TProfileId(Profile + 1), {0, 1, u"", 1, u"", 1, u"", 1, u"", 1, 42, 0}));
  EXPECT_TRUE(Store->ChangeAction(TProfileId(Profile + 1), {u"", u"", 1, 4, 1, 8, 19}));
  // Profile + 1 has no rows, so the updates succeed without touching the file. This differs from
  // ChangeTrigger, which answers false when the range row is missing.
  EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(MaindatamoduleSettings, FailureInsideAnOperationNamesTheStatement) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  Exec("DROP TABLE actions; DROP TABLE sourcetargets");
  Recorder.Events.clear();
  EXPECT_FALSE(Store->CheckAction(Store->SQLQuery, Profile));
  // The whole list is compared because order matters: the status must return to Ready after the
  // error. The message shows the statement with its parameter name, not the value.
  EXPECT_EQ(
      Recorder.Events,
      (TRows{"status  Check Action ...",
             "error DBX error occured.\nSELECT ACTID FROM actions WHERE (ACTprofileID = :profile)", "status  Ready"}));

  Recorder.Events.clear();
  EXPECT_FALSE(Store->AddSource(TProfileId(Profile), {0, "/a", "", 1, 0, "/b", 0, "", 0, ""}, 1));
  const TRows errors = Recorder.Of("error");
  ASSERT_EQ(errors.size(), 1u);
  // Room is made for the new row before it is inserted, so the failing statement is the update of
  // the positions. The single error shows that nothing more was tried.
  EXPECT_TRUE(errors[0].starts_with("DBX error occured.\nUPDATE sourcetargets SET SATorder = SATorder + 1"))
      << errors[0];
  EXPECT_EQ(Recorder.Events.back(), "status  Ready");
  // The wait cursor must be switched off again on the failing path too.
  EXPECT_EQ(Recorder.Of("cursor"), (TRows{"on", "off"}));

  // A statement that fails after others ran: the earlier ones stay done.
  Exec("DROP TABLE profiletypes");
  int copy = Profile;
  Recorder.Events.clear();
  EXPECT_FALSE(Store->CopyProfile(Store->SQLQuery, copy, "copy"));
  // The number is replaced only when the copy succeeds, so after a failure the caller still holds
  // the original profile.
  EXPECT_EQ(copy, Profile);
  EXPECT_EQ(Recorder.Of("error"), TRows{"DBX error occured.\nINSERT INTO profiletypes (PTname) VALUES (:name)"});

  // The query is usable again afterwards.
  EXPECT_TRUE(Store->CheckSelection(Store->SQLQuery, Profile));
}

TEST_F(MaindatamoduleSettings, ValueThatIsNoNumberIsARunTimeErrorAndFillsNothing) {
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, Profile));
  // Spoils the sixth of the seven columns read, so the values before it convert without trouble.
  Exec("UPDATE actions SET ACTpos2 = 'x'");
  TActionSettings action{.ACTpattern = u"kept", .ACTreplace = u"kept", .ACTpos1zero = -1, .ACTindex = -1};
  const TActionSettings kept = action;
  Recorder.Events.clear();
  EXPECT_FALSE(Store->ReadAction(Store->SQLQuery, TProfileId(Profile), action));
  // The prefix is RTL and not DBX because the statement itself ran; it was turning 'x' into a
  // number that failed.
  EXPECT_EQ(Recorder.Of("error"),
            TRows{"RTL error occured.\nSELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, "
                  "ACTindex FROM actions WHERE (ACTprofileID = :profile)"});
  // The stored texts are empty, so "kept" would be lost if values were handed over one by one. The
  // caller's settings change only once every column has been read.
  EXPECT_EQ(action, kept);
  EXPECT_EQ(Recorder.Events.back(), "status  Ready");
}

}  // namespace
}  // namespace qln::test
