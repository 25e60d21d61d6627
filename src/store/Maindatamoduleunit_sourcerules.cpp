// The rows' tree rules: their records follow the rows they belong to, made where a row
// has any, copied with a profile, removed with a row or a profile.

#include "store/Maindatamoduleunit.h"
#include "store/Sourcerules.h"

namespace qln {

void TMainDataModule::WriteSourceRules(TSqlQuery& query, int rowId, const TSourceTarget& row) {
  DeleteSourceRules(query, 0, rowId);
  if (!HasSourceRules(row)) return;
  ExecuteStatement(SourceRulesTable);
  ExecuteStatement(
      "INSERT INTO sourcerules (SRLrowID, SRLexcludes, SRLignoreFiles, SRLhidden) VALUES (:row, :excludes, "
      ":ignoreFiles, :hidden)",
      {{":row", rowId},
       {":excludes", JoinExcludes(row.SRLexcludes)},
       {":ignoreFiles", row.SRLignoreFiles},
       {":hidden", row.SRLhidden}});
}

void TMainDataModule::CopySourceRules(TSqlQuery& query, int newProfileId, int copiedProfileId) {
  if (!SourceRulesExist(query)) return;
  // A row of the copy stands where its original stands.
  ExecuteStatement(
      "INSERT INTO sourcerules (SRLrowID, SRLexcludes, SRLignoreFiles, SRLhidden) SELECT copy.SATID, SRLexcludes, "
      "SRLignoreFiles, SRLhidden FROM sourcerules, sourcetargets AS original, sourcetargets AS copy "
      "WHERE (SRLrowID = original.SATID) AND (original.SATprofileID = :copied) AND (copy.SATprofileID = :new) AND "
      "(copy.SATorder = original.SATorder) ORDER BY SRLID",
      {{":new", newProfileId}, {":copied", copiedProfileId}});
}

void TMainDataModule::DeleteSourceRules(TSqlQuery& query, int profileId, int rowId) {
  if (!SourceRulesExist(query)) return;
  if (rowId != 0)
    ExecuteStatement("DELETE FROM sourcerules WHERE (SRLrowID = :row)", {{":row", rowId}});
  else
    ExecuteStatement(
        "DELETE FROM sourcerules WHERE SRLrowID IN (SELECT SATID FROM sourcetargets WHERE (SATprofileID = :profile))",
        {{":profile", profileId}});
}

}  // namespace qln
