#pragma once
// Fixtures for the tests of the line rules (range, selection, action): lines fed as the
// file pass hands them on, with a real target file behind the writer, and a real qln.dat
// holding one profile with all its rule rows.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Line.h"
#include "engine/Runlog.h"
#include "engine/Targetwriter.h"
#include "platform/Codepage.h"
#include "platform/Files.h"
#include "platform/Sqldatabase.h"
#include "gtest/gtest.h"
#include "support/Testsupport.h"

namespace qln::test {

// A target file with its writer, and lines made from bytes in the file's coding.
class TLineFeed {
 public:
  explicit TLineFeed(int coding = CodingUtf8) : Writer(File_, coding) { File_.Create(Dir_ / "target"); }

  // The line `bytes` (terminator included) as the file pass hands it on; valid until
  // the next call.
  const TLine& Line(std::string_view bytes) {
    Whole_.clear();
    Bytes_.assign(bytes);
    Line_.Lossless = DecodeText(Writer.Coding, Bytes_, Whole_);
    Line_.Whole = Whole_;
    Line_.TextLength = TextLengthOf(Whole_);
    Line_.Bytes = Bytes_;
    return Line_;
  }
  // A line whose stored bytes differ from its text, so a test can tell which of the two
  // reached the target: `bytes` means the line was copied as it stood in the file.
  const TLine& MarkedLine(std::string_view text, std::string_view bytes) {
    Line(text);
    Bytes_.assign(bytes);
    Line_.Bytes = Bytes_;
    Line_.Lossless = true;
    return Line_;
  }
  // Everything written to the target; the file is closed after this.
  std::string Target() {
    File_.Close();
    return ReadFile(Dir_ / "target");
  }

 private:
  TTempDir Dir_;
  TFileWriter File_;
  std::u16string Whole_;
  std::string Bytes_;
  TLine Line_;

 public:
  TargetWriter Writer;
};

// A qln.dat with the nine tables and one profile named "Web pages" with all its rule rows
// (four triggers, a range, a selection, an action). Tests change the rows with Exec and
// load them through Query.
class TRulesDatabase {
 public:
  TRulesDatabase() : Query(Connection) {
    MakeDatabaseWithTables(Path);
    ProfileId = AddCopyProfile(Path, "Web pages");
    Connection.DatabasePath = Path;
  }
  void Exec(const std::string& sql) { ExecSql(Path, sql); }

  TTempDir Dir;
  std::string Path = Dir / "qln.dat";
  TSqlConnection Connection;
  TSqlQuery Query;
  int ProfileId = 0;
  TRecordingMemo Memo;
  TRunLog Log{&Memo, nullptr};
};

// Loads `rule` from `db`: it succeeds, logs nothing and leaves the query closed.
template <typename TRule>
void ExpectLoaded(TRulesDatabase& db, TRule& rule) {
  EXPECT_TRUE(rule.Load(db.Query, db.ProfileId, db.Log));
  EXPECT_TRUE(db.Memo.Lines.empty());
  EXPECT_FALSE(db.Query.Active());
}

// A change that breaks a profile's rule rows, and the one line loading must then log.
struct TLoadFailure {
  const char* Sql;
  const char* Logged;
};

// For each case: a fresh database broken by the case's statements; loading the rule object
// `TRule` fails, logs exactly the case's line and leaves the query closed.
template <typename TRule>
void ExpectLoadFailures(const std::vector<TLoadFailure>& cases) {
  for (const TLoadFailure& c : cases) {
    SCOPED_TRACE(c.Sql);
    TRulesDatabase db;
    db.Exec(c.Sql);
    TRule rule;
    EXPECT_FALSE(rule.Load(db.Query, db.ProfileId, db.Log));
    EXPECT_EQ(db.Memo.Lines, std::vector<std::string>{c.Logged});
    EXPECT_FALSE(db.Query.Active());
  }
}

}  // namespace qln::test
