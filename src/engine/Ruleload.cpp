/*
 * Opens one settings row by its key and reads its columns as 32-bit integers or as UTF-16 text
 * converted from UTF-8.
 */
#include "engine/Ruleload.h"

#include "engine/Profilequery.h"
#include "platform/Codepage.h"

namespace qln {

bool OpenSettingsRow(TSqlQuery& query, const std::string& select, std::int32_t key, TRunLog& log,
                     const std::string& missingText, const std::string& profileName) {
  // `select` ends inside an open parenthesis that this closes: key 7 gives "... = 7) ".
  if (OpenFirstRow(query, select + std::to_string(key) + ") ")) return true;
  query.Close();
  log.WriteLogLine(missingText + profileName);
  return false;
}

std::int32_t FieldAsInt32(const TSqlQuery& query, const std::string& name) {
  return ToInt32(query.FieldAsInteger(name));
}

std::u16string FieldAsText(const TSqlQuery& query, const std::string& name) {
  return Utf8ToUtf16(query.FieldAsString(name));
}

}  // namespace qln
