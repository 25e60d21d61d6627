/*
 * Stores and reads the extra rules of source rows in the table `sourcerules`, beside
 * `sourcetargets`. ReadSourceRules lays the records over rows the caller has already read,
 * matching them by key, while the exclude lists travel as one newline-separated column.
 */
#include "store/Sourcerules.h"

#include <algorithm>

#include "platform/Sqldatabase.h"

namespace qln {

bool HasSourceRules(const TSourceTarget& row) {
  return !row.SRLexcludes.empty() || row.SRLignoreFiles != 0 || row.SRLhidden != 0;
}

std::string JoinExcludes(const std::vector<std::string>& excludes) {
  std::string column;
  for (const std::string& exclude : excludes) {
    if (!column.empty()) column += '\n';
    column += exclude;
  }
  return column;
}

std::vector<std::string> SplitExcludes(std::string_view column) {
  std::vector<std::string> excludes;
  while (!column.empty()) {
    // Empty lines are dropped: "a\n\nb" gives "a", then skips an end of 0, then gives "b", where
    // the end is the text's size and the clamp keeps remove_prefix within it.
    const std::size_t end = std::min(column.find('\n'), column.size());
    if (end > 0) excludes.emplace_back(column.substr(0, end));
    column.remove_prefix(std::min(end + 1, column.size()));
  }
  return excludes;
}

namespace {

bool TableExists(TSqlQuery& query, const char* table) {
  query.SetSQL("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table') AND (name = :table)");
  query.Bind(":table", std::string(table));
  query.Open();
  const bool exists = query.FieldAsInteger(0) != 0;
  query.Close();
  return exists;
}

}  // namespace

bool SourceRulesExist(TSqlQuery& query) { return TableExists(query, "sourcerules"); }

void AddSourceRules(TSqlQuery& query) {
  // The new table refers to `sourcetargets`, so a database without its tables is left alone.
  if (!TableExists(query, "sourcetargets") || SourceRulesExist(query)) return;
  query.SetSQL(SourceRulesTable);
  query.ExecSQL();
  query.Close();
}

void ReadSourceRules(TSqlQuery& query, TProfileId profile, const std::vector<std::int32_t>& ids,
                     std::vector<TSourceTarget>& rows) {
  if (!SourceRulesExist(query)) return;
  query.SetSQL("SELECT SRLrowID, SRLexcludes, SRLignoreFiles, SRLhidden FROM sourcerules WHERE SRLrowID IN "
               "(SELECT SATID FROM sourcetargets WHERE (SATprofileID = :profile)) ORDER BY SRLID");
  query.Bind(":profile", profile.Value);
  for (query.Open(); !query.Eof(); query.Next()) {
    // The position in `ids` is the position in `rows`. By the order of SRLID, a later record for
    // the same row overwrites an earlier one.
    const auto found = std::find(ids.begin(), ids.end(), ToInt32(query.FieldAsInteger(0)));
    if (found == ids.end()) continue;
    TSourceTarget& row = rows[static_cast<std::size_t>(found - ids.begin())];
    row.SRLexcludes = SplitExcludes(query.FieldAsString(1));
    row.SRLignoreFiles = query.FieldAsInteger(2) != 0 ? 1 : 0;
    row.SRLhidden = query.FieldAsInteger(3) != 0 ? 1 : 0;
  }
  query.Close();
}

std::string ExcludesShown(const std::vector<std::string>& excludes) {
  std::string shown;
  // {"*.o", "*.tmp"} becomes "  excluding *.o; *.tmp"; an empty list stays empty.
  for (const std::string& exclude : excludes) shown += (shown.empty() ? "  excluding " : "; ") + exclude;
  return shown;
}

}  // namespace qln
