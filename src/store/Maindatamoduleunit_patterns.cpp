// The rows of the pattern settings table that go with a profile's triggers, selection and
// action: written with them, copied and deleted with the profile.

#include "store/Maindatamoduleunit.h"
#include "store/Patternsettings.h"

namespace qln {

void TMainDataModule::WritePatternRow(TProfileId profile, int place, const TPatternRow& row) {
  const bool exists = PatternTableExists(SQLQuery);
  // A pattern with every setting off needs no row: a database written so reads as before.
  if (row.IsDefault() && !exists) return;
  if (!exists) ExecuteStatement(CreatePatternTableStatement);
  const TSqlParams key{{":profile", profile.Value}, {":place", place}};
  ExecuteStatement("DELETE FROM patterns WHERE (PATprofileID = :profile) AND (PATplace = :place)", key);
  if (row.IsDefault()) return;
  ExecuteStatement(
      "INSERT INTO patterns (PATprofileID, PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch) "
      "VALUES (:profile, :place, :ignoreCase, :wholeWord, :regex, :everyMatch)",
      {{":profile", profile.Value},
       {":place", place},
       {":ignoreCase", row.Flags.IgnoreCase},
       {":wholeWord", row.Flags.WholeWord},
       {":regex", row.Flags.Regex},
       {":everyMatch", row.EveryMatch}});
}

void TMainDataModule::ForgetPatternRows(int profileId) {
  if (PatternTableExists(SQLQuery))
    ExecuteStatement("DELETE FROM patterns WHERE (PATprofileID = :profile)", {{":profile", profileId}});
}

void TMainDataModule::CopyTriggerPatternRows(int copiedId, int newId) {
  // The copy takes the original's trigger patterns, so it takes how they match too; its
  // selection and action start at their defaults, literal.
  if (PatternTableExists(SQLQuery))
    ExecuteStatement(
        "INSERT INTO patterns (PATprofileID, PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch) "
        "SELECT :new, PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch FROM patterns "
        "WHERE (PATprofileID = :copied) AND (PATplace >= :first) AND (PATplace <= :last) ORDER BY PATID",
        {{":new", newId}, {":copied", copiedId}, {":first", PlaceTriggerA}, {":last", PlaceTriggerA + TriggerD}});
}

}  // namespace qln
