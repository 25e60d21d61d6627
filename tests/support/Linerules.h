#pragma once
// Fixtures for the tests of the line rules (range, selection, action): lines fed as the
// file pass hands them on, with a real target file behind the writer, and a real qln.dat
// holding one profile with all its rule rows.

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/pass/Filesink.h"
#include "engine/pass/Targetwriter.h"
#include "engine/report/Runlog.h"
#include "engine/rules/Actionprocunit.h"
#include "engine/rules/Line.h"
#include "engine/rules/Rangeprocunit.h"
#include "engine/rules/Ruleload.h"
#include "engine/rules/Selectionprocunit.h"
#include "gtest/gtest.h"
#include "platform/Codepage.h"
#include "platform/Files.h"
#include "platform/Sqldatabase.h"
#include "support/Referencepass.h"
#include "support/Testsupport.h"

namespace qln::test {

// A target file with its writer, and lines made from bytes in the file's coding.
class TLineFeed {
 public:
  explicit TLineFeed(int coding = CodingUtf8) : Writer(Sink_, coding) { File_.Create(Dir_ / "target"); }

  // The line `bytes` (terminator included) as the file pass hands it on, decoded only
  // when a rule needs its characters; valid until the next call.
  const TLine& Line(std::string_view bytes) {
    Bytes_.assign(bytes);
    return Line_.emplace(Bytes_, Writer.Coding, Whole_);
  }
  // A line decoded already whose stored bytes differ from its text, so a test can tell
  // which of the two reached the target: `bytes` means the line was copied as it stood
  // in the file.
  const TLine& MarkedLine(std::string_view text, std::string_view bytes) {
    Whole_.clear();
    DecodeText(Writer.Coding, text, Whole_);
    Bytes_.assign(bytes);
    return Line_.emplace(Whole_, Bytes_, Writer.Coding, true);
  }
  // Writes what `action` makes of `line`, a selected line, as the file pass writes it.
  void Apply(TActionProc& action, const TLine& line) { Writer.Write(line, action.Apply(line)); }
  // Everything written to the target; the file is closed after this.
  std::string Target() {
    File_.Close();
    return ReadFile(Dir_ / "target");
  }

 private:
  TTempDir Dir_;
  TFileWriter File_;
  TFileSink Sink_{File_};
  std::u16string Whole_;
  std::string Bytes_;
  std::optional<TLine> Line_;

 public:
  TargetWriter Writer;
};

// Random lines and patterns over small alphabets chosen so that every shortcut taken on
// a line's bytes meets its edge cases: malformed and well-formed UTF-8, surrogates in
// pairs and alone, U+FFFD, characters the ANSI code page lacks, code units that hold
// the bytes of CR and LF, and a lone CR.
class TRandomText {
 public:
  explicit TRandomText(unsigned seed) : Random(seed) {}

  // A line in `coding` (0 to 3, or another value, which reads as ANSI): a few pieces and
  // a terminator, CR LF, LF or none. `lossless`: in UTF-8 and ANSI, without a malformed
  // sequence or a byte the code page lacks, so that a file of such lines is lossless.
  std::string Line(int coding, bool lossless = false) {
    // The pieces that are not lossless come last.
    static const std::string Utf8Pieces[] = {
        "a",    "foo",      "f",           "o", "\r", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD",
        "\x80", "\xE2\x82", "\xED\xA0\x80"};
    static const std::string AnsiPieces[] = {"a", "foo", "f", "o", "\r", "\x80", "\xE9", "?", "\x81"};
    const std::u16string_view terminators[] = {u"", u"\n", u"\r\n"};
    const std::u16string_view terminator = terminators[Random() % 3];
    std::string line;
    const int pieces = static_cast<int>(Random() % 6);
    if (coding == CodingUtf16LE || coding == CodingUtf16BE) {
      std::u16string units;
      for (int n = 0; n < pieces; ++n) units += Unit();
      EncodeUtf16(units + std::u16string(terminator), coding == CodingUtf16BE, line);
      return line;
    }
    const std::size_t utf8Pieces = std::size(Utf8Pieces) - (lossless ? 3 : 0);
    const std::size_t ansiPieces = std::size(AnsiPieces) - (lossless ? 1 : 0);
    for (int n = 0; n < pieces; ++n)
      line += coding == CodingUtf8 ? Utf8Pieces[Random() % utf8Pieces] : AnsiPieces[Random() % ansiPieces];
    return line + std::string(terminator.begin(), terminator.end());
  }
  // Up to three code units (a surrogate pair counts two).
  std::u16string Pattern() {
    std::u16string pattern;
    for (int n = static_cast<int>(Random() % 4); n > 0; --n) pattern += Unit();
    return pattern.substr(0, 3);
  }

  std::mt19937 Random;

 private:
  std::u16string Unit() {
    static const std::u16string_view Units[] = {u"a",      u"f",      u"o",          u"\r",     u"\u00E9",
                                                u"\u20AC", u"\uFFFD", u"\U0001F600", u"\xD83D", u"\xDE00",
                                                u"\u0A0D", u"\u6100", u"\u4E2D",     u"\u0081"};
    return std::u16string(Units[Random() % std::size(Units)]);
  }
};

// A random value for every rule column of the profile: all actions (and unknown ones),
// ranges by lines and by triggers, every selection test, over small alphabets so that
// patterns are found.
class TRandomRules {
 public:
  explicit TRandomRules(unsigned seed) : Random_(seed) {}

  // The statements that set them, for the profile of a database with one profile.
  std::string Statements() {
    // One transaction: one write to the disk.
    std::string sql = "BEGIN; UPDATE ranges SET " + Columns(RangeColumns) + ";";
    for (int trigger = 0; trigger < 4; ++trigger)
      sql += "UPDATE triggers SET " + Columns(TriggerColumns) + " WHERE TRGID = (SELECT " +
             std::string("RNGtaID\0RNGtbID\0RNGtcID\0RNGtdID" + 8 * trigger) + " FROM ranges);";
    sql += "UPDATE selections SET " + Columns(SelectionColumns) + ";";
    sql += "UPDATE actions SET " + Columns(ActionColumns) + "; COMMIT;";
    return sql;
  }

 private:
  struct TColumn {
    const char* Name;
    char Kind;  // F flag, N number, M mode of three, P pattern mode, I action index, T text
  };
  static constexpr TColumn RangeColumns[] = {
      {"RNGfull", 'F'},      {"RNGlines", 'F'},  {"RNGuseTo", 'F'},    {"RNGfromLine", 'N'},
      {"RNGtoLine", 'N'},    {"RNGuseTa", 'F'},  {"RNGtaFrom", 'N'},   {"RNGtaInRange", 'F'},
      {"RNGuseTb", 'F'},     {"RNGtbMode", 'M'}, {"RNGtrgLines", 'N'}, {"RNGuseTc", 'F'},
      {"RNGtcInRange", 'F'}, {"RNGuseTd", 'F'},  {"RNGtdMode", 'M'},   {"RNGmulti", 'F'}};
  static constexpr TColumn TriggerColumns[] = {{"TRGusePattern", 'F'}, {"TRGpattern", 'T'}, {"TRGpatternMode", 'P'},
                                               {"TRGuseLength", 'F'},  {"TRGlength", 'N'},  {"TRGlengthMode", 'M'}};
  static constexpr TColumn SelectionColumns[] = {
      {"SELallLines", 'F'},  {"SELuseSame", 'F'},    {"SELsamePtrn", 'T'},    {"SELuseStart", 'F'},
      {"SELstartPtrn", 'T'}, {"SELuseContain", 'F'}, {"SELcontainPtrn", 'T'}, {"SELuseEnd", 'F'},
      {"SELendPtrn", 'T'},   {"SELuseLength", 'F'},  {"SELlength", 'N'},      {"SELlengthMode", 'M'}};
  static constexpr TColumn ActionColumns[] = {{"ACTindex", 'I'},    {"ACTpattern", 'T'}, {"ACTreplace", 'T'},
                                              {"ACTpos1zero", 'F'}, {"ACTpos1", 'N'},    {"ACTpos2zero", 'F'},
                                              {"ACTpos2", 'N'}};

  template <std::size_t N>
  std::string Columns(const TColumn (&columns)[N]) {
    static const char* const Texts[] = {"", "a", "o", "foo", "f", "\xC3\xA9", "oo", "a\xC3\xA9", "x"};
    std::string set;
    for (const TColumn& column : columns) {
      set += std::string(set.empty() ? "" : ", ") + column.Name + " = ";
      switch (column.Kind) {
        case 'F':
          set += std::to_string(Random_() % 2);
          break;
        case 'N':
          set += std::to_string(static_cast<int>(Random_() % 7) - 1);
          break;
        case 'M':
          set += std::to_string(Random_() % 3);
          break;
        case 'P':
          set += std::to_string(Random_() % 4);
          break;
        case 'I':
          set += std::to_string(Random_() % 21);
          break;
        default:
          set += std::string("'") + Texts[Random_() % std::size(Texts)] + "'";
      }
    }
    return set;
  }

  std::mt19937 Random_;
};

// The codings a line can have, an unknown one included.
inline constexpr int EveryCoding[] = {CodingAnsi, CodingUtf8, CodingUtf16LE, CodingUtf16BE, 7};

// A qln.dat with the nine tables and one profile named "Web pages" with all its rule rows
// (four triggers, a range, a selection, an action). Tests change the rows with Exec and
// load them through Query.
class TRulesDatabase {
 public:
  TRulesDatabase() : Query(Connection) {
    MakeDatabaseWithTables(Path);
    ProfileId = AddCopyProfile(Path, "Web pages");
    AddSourceTarget(Path, ProfileId, {.Source = Dir / "source", .Target = Dir / "target"});
    Connection.DatabasePath = Path;
  }
  void Exec(const std::string& sql) { ExecSql(Path, sql); }
  // Loads the profile as a run does; its log lines go to Memo.
  bool Load(TProfileSettings& settings) { return LoadProfileSettings(Query, TProfileId(ProfileId), Log, settings); }

  TTempDir Dir;
  std::string Path = Dir / "qln.dat";
  TSqlConnection Connection;
  TSqlQuery Query;
  int ProfileId = 0;
  TRecordingMemo Memo;
  TRunLog Log{&Memo, nullptr};
};

// Loads the profile of `db` as a run does and builds `rule` from it: loading succeeds,
// logs nothing and leaves the query closed.
template <typename TRule>
void ExpectLoaded(TRulesDatabase& db, TRule& rule) {
  TProfileSettings settings;
  EXPECT_TRUE(db.Load(settings));
  EXPECT_TRUE(db.Memo.Lines.empty());
  EXPECT_FALSE(db.Query.Active());
  if constexpr (std::is_same_v<TRule, TRangeProc>)
    rule.Take(settings.Range, settings.Triggers);
  else if constexpr (std::is_same_v<TRule, TSelectionProc>)
    rule.Take(settings.Selection);
  else
    rule.Take(settings.Action);
}

// A change that breaks a profile's rule rows, and the one line loading must then log.
struct TLoadFailure {
  const char* Sql;
  const char* Logged;
};

// For each case: a fresh database broken by the case's statements; loading the profile
// fails, logs exactly the case's line and leaves the query closed.
inline void ExpectLoadFailures(const std::vector<TLoadFailure>& cases) {
  for (const TLoadFailure& c : cases) {
    SCOPED_TRACE(c.Sql);
    TRulesDatabase db;
    db.Exec(c.Sql);
    TProfileSettings settings;
    EXPECT_FALSE(db.Load(settings));
    EXPECT_EQ(db.Memo.Lines, std::vector<std::string>{c.Logged});
    EXPECT_FALSE(db.Query.Active());
  }
}

}  // namespace qln::test
