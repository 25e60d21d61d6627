#include "engine/Cataloguelist.h"

#include <algorithm>
#include <utility>

#include "store/Schema.h"

namespace qln {

namespace {

struct TKind {
  const char* Name;
  const char* Table;
  const char* Select;
};

constexpr TKind Kinds[] = {
    {"batch", "batchtypes", "SELECT BTname FROM batchtypes ORDER BY BTname COLLATE NOCASE, BTID"},
    {"profile", "profiletypes", "SELECT PTname FROM profiletypes ORDER BY PTname COLLATE NOCASE, PTID"},
};

bool HasTable(TSqlQuery& query, const std::string& table) {
  return ReadInteger(query, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name",
                     {{"name", table}}) > 0;
}

}  // namespace

bool ListCatalogue(TSqlQuery& query, std::string& lines, std::string& message) {
  if (ReadInteger(query, "PRAGMA application_id") != DatabaseApplicationId) {
    message = IncorrectIdentificationText;
    return false;
  }
  if (ReadInteger(query, "PRAGMA user_version") != DatabaseUserVersion) {
    message = IncorrectVersionText;
    return false;
  }
  std::string listed;
  for (const TKind& kind : Kinds) {
    if (!HasTable(query, kind.Table)) continue;
    query.SetSQL(kind.Select);
    for (query.Open(); !query.Eof(); query.Next()) {
      std::string name = query.FieldAsString(0);
      std::replace_if(
          name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
      listed.append(kind.Name).append(1, '\t').append(name).append(1, '\n');
    }
    query.Close();
  }
  lines = std::move(listed);
  return true;
}

}  // namespace qln
