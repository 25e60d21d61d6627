// The settings of one profile: source/target rows and their list texts, range, triggers,
// selection and action, the rows a profile needs first, and failures inside operations.

#include "store/Storetest.h"

namespace qln::test {
namespace {

using TRows = std::vector<std::string>;

class MaindatamoduleSettings : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Profile = NewProfile("p");
    Recorder.Events.clear();
  }
  bool AddFile(const std::string& source, int position) {
    return Store->AddSource(Profile, 0, source, "", 1, 0, "/t/" + source, 0, "", 0, "", position);
  }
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
  ASSERT_TRUE(Store->RemoveSource(Profile, 1, 2));  // "a" has row id 1
  EXPECT_EQ(Order(), (TRows{"new|1", "b|2", "c|3"}));
  // A row id that does not stand at that position (a stale list) removes nothing, and
  // then nothing moves up either.
  ASSERT_TRUE(Store->RemoveSource(Profile, 2, 1));
  EXPECT_EQ(Order(), (TRows{"new|1", "b|2", "c|3"}));
}

TEST_F(MaindatamoduleSettings, SourceRowsMoveByTheirIds) {
  for (const char* source : {"a", "b", "c"}) ASSERT_TRUE(AddFile(source, static_cast<int>(Order().size()) + 1));
  auto move = [&](int index, bool up) {
    return Store->MoveItem(Store->SQLQuery, {"1", "2", "3"}, index, up, "sourcetargets", "SATorder", "", "SATprofileID",
                           Profile, "SATID");
  };
  EXPECT_FALSE(move(2, false));
  ASSERT_TRUE(move(2, true));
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
  const TRow rows[] = {
      {1, "/in/", "*.txt", 2, 0, "/out/", "<D><UTF-16 LE> /in/*.txt", "<D><UTF-16 LE> /out/"},
      {1, "/in/", "*.txt", 2, 1, "/out/", "<D><UTF-16 LE> /in/*.txt", "<D><UTF-16 LE> <source file>"},
      {0, "/in/a.txt", "ignored", 0, 0, "/out/a.txt", "<F><ANSI> /in/a.txt", "<F><ANSI> /out/a.txt"},
      {0, "/in/b.txt", "", 1, 1, "", "<F><UTF-8> /in/b.txt", "<F><UTF-8> <source file>"},
      {1, "/x y/", "*", 3, 0, "/o'k/", "<D><UTF-16 BE> /x y/*", "<D><UTF-16 BE> /o'k/"},
      {0, "/odd", "", 7, 0, "/t", "<F><7> /odd", "<F><7> /t"},
  };
  TStringList expectedIds, expectedSources, expectedTargets;
  int position = 0;
  for (const TRow& row : rows) {
    ASSERT_TRUE(Store->AddSource(Profile, row.IsDir, row.Source, row.Filter, row.Coding, row.Same, row.Target, 0, "", 0,
                                 "", ++position));
    expectedIds.push_back(std::to_string(position));
    expectedSources.push_back(row.SourceLine);
    expectedTargets.push_back(row.TargetLine);
  }
  TStringList ids{"stale"}, sources, targets{"stale"};
  ASSERT_TRUE(Store->ReadSourceList(Store->SQLQuery, Profile, ids, sources, targets));
  EXPECT_EQ(ids, expectedIds);
  EXPECT_EQ(sources, expectedSources);
  EXPECT_EQ(targets, expectedTargets);
  EXPECT_EQ(Recorder.Of("status").back(), " Ready");
}

TEST_F(MaindatamoduleSettings, SourceRowReadsBackExactlyAndChangesOnlyItsTargetSide) {
  const std::string odd = " it's  ";
  ASSERT_TRUE(Store->AddSource(Profile, 1, "/s" + odd + "/", odd, 3, 0, "/t/", 1, odd, 0, "post", 1));
  int isDir = -1, coding = -1, same = -1, addPre = -1, addPost = -1, order = -1;
  std::string source, filter, target, preName, postName;
  auto read = [&](int row) {
    return Store->ReadSource(Store->SQLQuery, Profile, row, isDir, source, filter, coding, same, target, addPre,
                             preName, addPost, postName, order);
  };
  ASSERT_TRUE(read(1));
  EXPECT_EQ(std::tie(isDir, source, filter, coding, same, target, addPre, preName, addPost, postName, order),
            std::make_tuple(1, "/s" + odd + "/", odd, 3, 0, std::string("/t/"), 1, odd, 0, std::string("post"), 1));
  ASSERT_TRUE(Store->ChangeSourceTarget(Profile, 1, 1, odd, 0, "", 1, odd));
  ASSERT_TRUE(read(1));
  EXPECT_EQ(std::tie(isDir, source, filter, coding, same, target, addPre, preName, addPost, postName, order),
            std::make_tuple(1, "/s" + odd + "/", odd, 3, 1, odd, 0, std::string(), 1, odd, 1));
  // Another profile's row, or none: false without a message, the outputs as they were.
  source = "kept";
  Recorder.Events.clear();
  EXPECT_FALSE(Store->ReadSource(Store->SQLQuery, Profile + 1, 1, isDir, source, filter, coding, same, target, addPre,
                                 preName, addPost, postName, order));
  EXPECT_FALSE(read(2));
  EXPECT_EQ(source, "kept");
  EXPECT_EQ(Recorder.Of("error"), TRows{});
}

TEST_F(MaindatamoduleSettings, CheckTriggersAndRangeCreatesTheRowsOnce) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(Recorder.Of("status"), (TRows{" Check Trigger ...", " Check Range ...", " Ready"}));
  EXPECT_EQ(Rows("SELECT * FROM triggers ORDER BY TRGID"),
            (TRows{"1|1|0||2|0|0|2", "2|1|0||2|0|0|2", "3|1|0||2|0|0|2", "4|1|0||2|0|0|2"}));
  EXPECT_EQ(Rows("SELECT * FROM ranges"), TRows{"1|1|1|0|0|0|0|0|1|0|0|0|2|0|0|0|3|0|0|4|0|0"});
  const std::string before = ReadFile(Path);
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(MaindatamoduleSettings, CheckTriggersAndRangeCompletesAPartialSet) {
  // A failure after two trigger inserts left those two; the repeated check adds the rest.
  Exec("INSERT INTO triggers (TRGprofileID) VALUES (1), (1)");
  const int other = NewProfile("other");
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, other));
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  EXPECT_EQ(Rows("SELECT RNGprofileID, RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges ORDER BY RNGID"),
            (TRows{"2|3|4|5|6", "1|1|2|7|8"}));
}

TEST_F(MaindatamoduleSettings, TriggersNeedARangeRow) {
  int usePattern = -1, patternMode = -1, useLength = -1, length = -1, lengthMode = -1;
  std::string pattern = "kept";
  const std::string before = ReadFile(Path);
  EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, Profile, "RNGtaID", usePattern, pattern, patternMode, useLength,
                                  length, lengthMode));
  EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, Profile, "RNGtaID", 1, "x", 1, 1, 1, 1));
  // Triggers alone (an earlier failure) are no range: still nothing is written.
  Exec("INSERT INTO triggers (TRGprofileID) VALUES (1), (1), (1), (1)");
  const std::string withTriggers = ReadFile(Path);
  EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, Profile, "RNGtaID", 1, "x", 1, 1, 1, 1));
  EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, Profile, "RNGtaID", usePattern, pattern, patternMode, useLength,
                                  length, lengthMode));
  EXPECT_EQ(ReadFile(Path), withTriggers);
  EXPECT_NE(before, withTriggers);
  EXPECT_EQ(pattern, "kept");
  EXPECT_EQ(usePattern, -1);
  EXPECT_EQ(Recorder.Of("error"), TRows{});
}

TEST_F(MaindatamoduleSettings, EachTriggerIsStoredAndReadOnItsOwn) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  const char* columns[] = {"RNGtaID", "RNGtbID", "RNGtcID", "RNGtdID"};
  int n = 0;
  for (const char* column : columns) {
    ++n;
    ASSERT_TRUE(Store->ChangeTrigger(Store->SQLQuery, Profile, column, n % 2, "it's " + std::to_string(n) + "  ", n % 4,
                                     1 - n % 2, 100 + n, n % 3));
  }
  n = 0;
  for (const char* column : columns) {
    ++n;
    int usePattern = -1, patternMode = -1, useLength = -1, length = -1, lengthMode = -1;
    std::string pattern;
    ASSERT_TRUE(Store->ReadTrigger(Store->SQLQuery, Profile, column, usePattern, pattern, patternMode, useLength,
                                   length, lengthMode));
    EXPECT_EQ(std::tie(usePattern, pattern, patternMode, useLength, length, lengthMode),
              std::make_tuple(n % 2, "it's " + std::to_string(n) + "  ", n % 4, 1 - n % 2, 100 + n, n % 3))
        << column;
  }
  EXPECT_EQ(Rows("SELECT TRGID, TRGlength FROM triggers ORDER BY TRGID"), (TRows{"1|101", "2|102", "3|103", "4|104"}));
}

TEST_F(MaindatamoduleSettings, TriggerColumnMustBeOneOfTheFour) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  for (const char* column : {"RNGfull", "RNGtaID) OR (1 = 1", "", "rngtaid"}) {
    Recorder.Events.clear();
    int value = -1;
    std::string pattern;
    EXPECT_FALSE(Store->ReadTrigger(Store->SQLQuery, Profile, column, value, pattern, value, value, value, value));
    EXPECT_FALSE(Store->ChangeTrigger(Store->SQLQuery, Profile, column, 1, "x", 1, 1, 1, 1));
    EXPECT_EQ(Recorder.Of("error"), (TRows{"RTL error occured.\n", "RTL error occured.\n"})) << column;
    EXPECT_EQ(Recorder.Of("status").back(), " Ready");
  }
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM triggers WHERE TRGpattern = 'x'"), TRows{"0"});
}

TEST_F(MaindatamoduleSettings, RangeSelectionAndActionRoundTrip) {
  int range[16];
  for (int& value : range) value = -1;
  auto readRange = [&] {
    return Store->ReadRange(Store->SQLQuery, Profile, range[0], range[1], range[2], range[3], range[4], range[5],
                            range[6], range[7], range[8], range[9], range[10], range[11], range[12], range[13],
                            range[14], range[15]);
  };
  int sel[9];
  std::string selText[4];
  for (int& value : sel) value = -1;
  auto readSelection = [&] {
    return Store->ReadSelection(Store->SQLQuery, Profile, sel[0], sel[1], selText[0], sel[2], selText[1], sel[3],
                                selText[2], sel[4], selText[3], sel[5], sel[6], sel[7]);
  };
  std::string pattern = "kept", replace = "kept";
  int act[5] = {-1, -1, -1, -1, -1};
  auto readAction = [&] {
    return Store->ReadAction(Store->SQLQuery, Profile, pattern, replace, act[0], act[1], act[2], act[3], act[4]);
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
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM selections), (SELECT COUNT(*) FROM actions)"), TRows{"1|1"});
  // The two row checks run without the wait cursor.
  EXPECT_EQ(Recorder.Of("cursor"), (TRows{"on", "off"}));
  ASSERT_TRUE(readRange());
  EXPECT_EQ(std::vector<int>(range, range + 16), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(readSelection());
  EXPECT_EQ(std::vector<int>(sel, sel + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 2}));
  ASSERT_TRUE(readAction());
  EXPECT_EQ(std::tie(pattern, replace, act[0], act[4]), std::make_tuple(std::string(), std::string(), 0, 2));

  // Every value in its own place; texts exactly as typed.
  ASSERT_TRUE(Store->ChangeRange(Profile, 0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1));
  ASSERT_TRUE(readRange());
  EXPECT_EQ(std::vector<int>(range, range + 16), (std::vector<int>{0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Rows("SELECT RNGtaID, RNGtbID, RNGtcID, RNGtdID FROM ranges"), TRows{"1|2|3|4"});
  ASSERT_TRUE(Store->ChangeSelection(Profile, 0, 1, " same'", 1, "start ", 1, "'cont", 1, "end  ", 1, 42, 0));
  ASSERT_TRUE(readSelection());
  EXPECT_EQ(std::vector<int>(sel, sel + 8), (std::vector<int>{0, 1, 1, 1, 1, 1, 42, 0}));
  EXPECT_EQ(std::vector<std::string>(selText, selText + 4), (TRows{" same'", "start ", "'cont", "end  "}));
  ASSERT_TRUE(Store->ChangeAction(Profile, "it's ", " ''", 1, 4, 1, 8, 19));
  ASSERT_TRUE(readAction());
  EXPECT_EQ(std::tie(pattern, replace, act[0], act[1], act[2], act[3], act[4]),
            std::make_tuple(std::string("it's "), std::string(" ''"), 1, 4, 1, 8, 19));

  // The changes of a profile without rows match nothing and still succeed.
  const std::string before = ReadFile(Path);
  EXPECT_TRUE(Store->ChangeRange(Profile + 1, 0, 1, 1, 3, 9, 1, 2, 1, 1, 2, 5, 1, 1, 1, 1, 1));
  EXPECT_TRUE(Store->ChangeSelection(Profile + 1, 0, 1, "", 1, "", 1, "", 1, "", 1, 42, 0));
  EXPECT_TRUE(Store->ChangeAction(Profile + 1, "", "", 1, 4, 1, 8, 19));
  EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(MaindatamoduleSettings, FailureInsideAnOperationNamesTheStatement) {
  ASSERT_TRUE(Store->CheckTriggersAndRange(Store->SQLQuery, Profile));
  Exec("DROP TABLE actions; DROP TABLE sourcetargets");
  Recorder.Events.clear();
  EXPECT_FALSE(Store->CheckAction(Store->SQLQuery, Profile));
  EXPECT_EQ(
      Recorder.Events,
      (TRows{"status  Check Action ...",
             "error DBX error occured.\nSELECT ACTID FROM actions WHERE (ACTprofileID = :profile)", "status  Ready"}));

  Recorder.Events.clear();
  EXPECT_FALSE(Store->AddSource(Profile, 0, "/a", "", 1, 0, "/b", 0, "", 0, "", 1));
  const TRows errors = Recorder.Of("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("DBX error occured.\nUPDATE sourcetargets SET SATorder = SATorder + 1"))
      << errors[0];
  EXPECT_EQ(Recorder.Events.back(), "status  Ready");
  EXPECT_EQ(Recorder.Of("cursor"), (TRows{"on", "off"}));

  // A statement that fails after others ran: the earlier ones stay done.
  Exec("DROP TABLE profiletypes");
  int copy = Profile;
  Recorder.Events.clear();
  EXPECT_FALSE(Store->CopyProfile(Store->SQLQuery, copy, "copy"));
  EXPECT_EQ(copy, Profile);
  EXPECT_EQ(Recorder.Of("error"), TRows{"DBX error occured.\nINSERT INTO profiletypes (PTname) VALUES (:name)"});

  // The query is usable again afterwards.
  EXPECT_TRUE(Store->CheckSelection(Store->SQLQuery, Profile));
}

TEST_F(MaindatamoduleSettings, ValueThatIsNoNumberIsARunTimeErrorAndFillsNothing) {
  ASSERT_TRUE(Store->CheckAction(Store->SQLQuery, Profile));
  Exec("UPDATE actions SET ACTpos2 = 'x'");
  std::string pattern = "kept", replace = "kept";
  int act[5] = {-1, -1, -1, -1, -1};
  Recorder.Events.clear();
  EXPECT_FALSE(Store->ReadAction(Store->SQLQuery, Profile, pattern, replace, act[0], act[1], act[2], act[3], act[4]));
  EXPECT_EQ(Recorder.Of("error"),
            TRows{"RTL error occured.\nSELECT ACTpattern, ACTreplace, ACTpos1zero, ACTpos1, ACTpos2zero, ACTpos2, "
                  "ACTindex FROM actions WHERE (ACTprofileID = :profile)"});
  EXPECT_EQ(std::tie(pattern, replace, act[0], act[4]),
            std::make_tuple(std::string("kept"), std::string("kept"), -1, -1));
  EXPECT_EQ(Recorder.Events.back(), "status  Ready");
}

}  // namespace
}  // namespace qln::test
