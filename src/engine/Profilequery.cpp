/*
 * Looks up rows through the caller's own query, replacing its previous statement.
 */
#include "engine/Profilequery.h"

namespace qln {

// The query stays open, so the caller can read that row and then close it.
bool OpenFirstRow(TSqlQuery& query, const std::string& sql) {
  query.SetSQL(sql);
  query.Open();
  return !query.Eof();
}

std::string ReadProfileName(TSqlQuery& query, int profileId) {
  std::string name;
  if (OpenFirstRow(query, "SELECT PTname FROM profiletypes WHERE (PTID = " + std::to_string(profileId) + ") "))
    name = query.FieldAsString(0);
  query.Close();
  return name;
}

}  // namespace qln
