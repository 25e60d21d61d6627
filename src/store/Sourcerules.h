#pragma once
// What a directory row's walk leaves out beyond its filter, and what it takes besides: its
// excludes, whether it honours ignore files, whether it takes hidden files. The original
// tables stay as they always were; these live in a table of the store's own, one record
// for each row that has any of them, keyed by the row. A row without a record, and every
// row of a settings database made before the table, takes what rows always took.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sqldatabase.h"
#include "store/Settings.h"

namespace qln {

inline constexpr const char* SourceRulesTable = "CREATE TABLE IF NOT EXISTS `sourcerules` ("
                                                "`SRLID` INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "`SRLrowID` INTEGER REFERENCES `sourcetargets`(`SATID`), "
                                                "`SRLexcludes` TEXT DEFAULT '', "
                                                "`SRLignoreFiles` INTEGER DEFAULT 0, "
                                                "`SRLhidden` INTEGER DEFAULT 0)";

// The row has any of them, and so a record.
bool HasSourceRules(const TSourceTarget& row);

// The excludes as their column keeps them, one wildcard a line, and back.
std::string JoinExcludes(const std::vector<std::string>& excludes);
std::vector<std::string> SplitExcludes(std::string_view column);

// Whether the settings database has the table.
bool SourceRulesExist(TSqlQuery& query);
// Makes the table where a settings database with its tables lacks it (its index is one of
// the schema's, made with the others).
void AddSourceRules(TSqlQuery& query);

// The records of the rows `rows`, whose keys are `ids` (in the same order), of the profile.
// A row without one keeps what it has.
void ReadSourceRules(TSqlQuery& query, TProfileId profile, const std::vector<std::int32_t>& ids,
                     std::vector<TSourceTarget>& rows);

// Where a source list line shows a row's excludes: after its path and filter.
std::string ExcludesShown(const std::vector<std::string>& excludes);

}  // namespace qln
