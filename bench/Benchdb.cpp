// Prepares the profiles of the benchmark jobs in a qln.dat (made with its tables when it
// does not exist yet). Every profile starts as the tests' copy profile (full range, all
// lines, no action) and the job changes what it needs.
//
// Usage: qln_benchdb DATABASE JOB PROFILE SOURCE TARGET [JOB ARGUMENTS]
//   copy                                   SOURCE to TARGET unchanged (UTF-8)
//   replace   CODING PATTERN REPLACEMENT   lines containing PATTERN: its first occurrence
//                                          becomes REPLACEMENT (CODING 1 UTF-8, 2 UTF-16 LE)
//   append    BEGIN END TEXT               TEXT at the end of every line of the blocks from
//                                          a line BEGIN to a line END, both included
//   appendall TEXT                         TEXT at the end of every line
//   samefile  PATTERN REPLACEMENT          as replace, for every "*.txt" file in the
//                                          directory SOURCE, each back into itself (TARGET unused)
//   tree      PATTERN REPLACEMENT          as samefile, for every "*.html" file in the
//                                          directory SOURCE and the folders below it
//   rules     PATTERN REPLACEMENT EXCLUDE  as tree, for every file in the tree that its
//                                          ignore files and the exclude EXCLUDE leave in
//   everymatch CODING PATTERN REPLACEMENT HOW
//                                          every line: every match of PATTERN becomes
//                                          REPLACEMENT; HOW "literal", "regex" (groups in
//                                          REPLACEMENT) or "icase" (letter case ignored)
//   batch     COUNT                        a batch named PROFILE of COUNT copy profiles, the
//                                          k-th ("PROFILE k") copying SOURCE/k.txt to TARGET/k.txt

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Sqldatabase.h"
#include "store/Patternsettings.h"
#include "support/Testsupport.h"

namespace {

using qln::TSqlParams;

class TBenchDatabase {
 public:
  explicit TBenchDatabase(const std::string& path) : Path_(path), Query_(Connection_) {
    if (!std::filesystem::exists(path)) qln::test::MakeDatabaseWithTables(path);
    Connection_.DatabasePath = path;
  }

  int AddProfile(const std::string& name) {
    ProfileId_ = qln::test::AddCopyProfile(Path_, name);
    return ProfileId_;
  }
  void AddRow(const qln::test::TSourceTargetRow& row) { qln::test::AddSourceTarget(Path_, ProfileId_, row); }

  // Selection "Line contain" `pattern`, action 19: its first occurrence becomes `replacement`.
  void ReplaceFirst(const std::string& pattern, const std::string& replacement) {
    Exec("UPDATE selections SET SELallLines = 0, SELuseContain = 1, SELcontainPtrn = :pattern WHERE SELprofileID = ",
         {{"pattern", pattern}});
    Exec("UPDATE actions SET ACTindex = 19, ACTpattern = :pattern, ACTreplace = :replacement WHERE ACTprofileID = ",
         {{"pattern", pattern}, {"replacement", replacement}});
  }
  // Every line selected, action 19 at every match, the pattern read as `how` says.
  void ReplaceEvery(const std::string& pattern, const std::string& replacement, const std::string& how) {
    Exec("UPDATE actions SET ACTindex = 19, ACTpattern = :pattern, ACTreplace = :replacement WHERE ACTprofileID = ",
         {{"pattern", pattern}, {"replacement", replacement}});
    Query_.SetSQL(qln::CreatePatternTableStatement);
    Query_.ExecSQL();
    Exec("INSERT INTO patterns (PATplace, PATignoreCase, PATregex, PATeveryMatch, PATprofileID) VALUES "
         "(:place, :icase, :regex, 1, ",
         {{"place", qln::PlaceAction}, {"icase", how == "icase" ? 1 : 0}, {"regex", how == "regex" ? 1 : 0}}, ")");
  }
  // Blocks from a line `begin` to a line `end` (both in range, again and again), and
  // action 9: `text` at the end of every line in them.
  void AppendInBlocks(const std::string& begin, const std::string& end, const std::string& text) {
    Exec("UPDATE ranges SET RNGfull = 0, RNGuseTa = 1, RNGtaInRange = 1, RNGuseTc = 1, RNGtcInRange = 1, "
         "RNGmulti = 1 WHERE RNGprofileID = ",
         {});
    SetTrigger("RNGtaID", begin);
    SetTrigger("RNGtcID", end);
    AppendToEveryLine(text);
  }
  // Action 9: `text` at the end of every line the range and selection let through.
  void AppendToEveryLine(const std::string& text) {
    Exec("UPDATE actions SET ACTindex = 9, ACTreplace = :text WHERE ACTprofileID = ", {{"text", text}});
  }

 private:
  // The statement ends with the profile's key.
  void Exec(const std::string& sql, const TSqlParams& params, const std::string& after = "") {
    Query_.SetSQL(sql + std::to_string(ProfileId_) + after);
    Query_.Bind(params);
    Query_.ExecSQL();
  }
  // The trigger fires on a line whose text is `text` exactly.
  void SetTrigger(const std::string& column, const std::string& text) {
    Exec("UPDATE triggers SET TRGusePattern = 1, TRGpatternMode = 0, TRGpattern = :text WHERE TRGID = "
         "(SELECT " +
             column + " FROM ranges WHERE RNGprofileID = " + std::to_string(ProfileId_) + ") AND TRGprofileID = ",
         {{"text", text}});
  }

  std::string Path_;
  qln::TSqlConnection Connection_;
  qln::TSqlQuery Query_;
  int ProfileId_ = 0;
};

int Usage() {
  std::cerr << "usage: qln_benchdb DATABASE copy PROFILE SOURCE TARGET\n"
               "       qln_benchdb DATABASE replace PROFILE SOURCE TARGET CODING PATTERN REPLACEMENT\n"
               "       qln_benchdb DATABASE append PROFILE SOURCE TARGET BEGIN END TEXT\n"
               "       qln_benchdb DATABASE everymatch PROFILE SOURCE TARGET CODING PATTERN REPLACEMENT HOW\n"
               "       qln_benchdb DATABASE appendall PROFILE SOURCE TARGET TEXT\n"
               "       qln_benchdb DATABASE samefile PROFILE DIRECTORY - PATTERN REPLACEMENT\n"
               "       qln_benchdb DATABASE tree PROFILE DIRECTORY - PATTERN REPLACEMENT\n"
               "       qln_benchdb DATABASE rules PROFILE DIRECTORY - PATTERN REPLACEMENT EXCLUDE\n"
               "       qln_benchdb DATABASE batch BATCH SOURCE_DIRECTORY TARGET_DIRECTORY COUNT\n";
  return 2;
}

// The batch job: its rows are made in one transaction.
void MakeBatch(const std::string& path, const std::string& name, const std::string& sources, const std::string& targets,
               int count) {
  if (!std::filesystem::exists(path)) qln::test::MakeDatabaseWithTables(path);
  qln::test::TFixtureDatabase db(path);
  std::vector<int> profiles;
  profiles.reserve(static_cast<std::size_t>(count));
  const std::string profileName = name + " ";
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    std::string file = "/" + number;
    file += ".txt";
    profiles.push_back(db.AddCopyProfile(profileName + number));
    db.AddSourceTarget(profiles.back(), {.Source = sources + file, .Target = targets + file});
  }
  db.AddBatch(name, profiles);
  db.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string job = args.size() > 1 ? args[1] : "";
  const bool inPlace = job == "samefile" || job == "tree" || job == "rules";
  const std::size_t extra = job == "copy"                          ? 0
                            : job == "appendall" || job == "batch" ? 1
                            : inPlace && job != "rules"            ? 2
                            : job == "everymatch"                  ? 4
                                                                   : 3;
  if (args.size() != 5 + extra || (job != "copy" && job != "replace" && job != "append" && job != "appendall" &&
                                   !inPlace && job != "batch" && job != "everymatch"))
    return Usage();
  try {
    if (job == "batch") {
      MakeBatch(args[0], args[2], args[3], args[4], std::stoi(args[5]));
      return 0;
    }
    TBenchDatabase db(args[0]);
    db.AddProfile(args[2]);
    if (inPlace) {
      const bool tree = job != "samefile", ruled = job == "rules";
      qln::test::TSourceTargetRow row{.IsDir = true,
                                      .Subfolders = tree,
                                      .Source = args[3],
                                      .Filter = ruled  ? "*"
                                                : tree ? "*.html"
                                                       : "*.txt",
                                      .Same = true};
      if (ruled) {
        row.Excludes = {args[7]};
        row.IgnoreFiles = true;
      }
      db.AddRow(row);
      db.ReplaceFirst(args[5], args[6]);
      return 0;
    }
    const int coding = job == "replace" || job == "everymatch" ? std::stoi(args[5]) : 1;
    db.AddRow({.Source = args[3], .Coding = coding, .Target = args[4]});
    if (job == "replace") db.ReplaceFirst(args[6], args[7]);
    if (job == "append") db.AppendInBlocks(args[5], args[6], args[7]);
    if (job == "appendall") db.AppendToEveryLine(args[5]);
    if (job == "everymatch") db.ReplaceEvery(args[6], args[7], args[8]);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
