/*
 * Compares the two header numbers in turn, application_id first, so a file with both wrong is
 * reported for its identification.
 */
#include "store/Databaseidentity.h"

#include "store/Schema.h"

namespace qln {

std::string IdentityProblem(TSqlQuery& query) {
  if (ReadInteger(query, "PRAGMA application_id") != DatabaseApplicationId) return IncorrectIdentificationText;
  if (ReadInteger(query, "PRAGMA user_version") != DatabaseUserVersion) return IncorrectVersionText;
  return "";
}

std::string FileIdentityProblem(const std::string& path) {
  TSqlConnection connection;
  connection.DatabasePath = path;
  connection.OnlyRead = true;
  TSqlQuery query(connection);
  try {
    return IdentityProblem(query);
  } catch (const TDbError& error) {
    // A TDbError becomes the returned text instead of leaving the function.
    return error.what();
  }
}

}  // namespace qln
