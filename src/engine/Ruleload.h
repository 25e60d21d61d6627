#pragma once
// Loading of the settings of the three rule objects (range, selection, action): each
// reads its own rows of the profile through the shared query, reports a missing row or
// anything thrown in the run log, and leaves the query closed.

#include <cstdint>
#include <string>

#include "engine/Profilequery.h"
#include "engine/Runlog.h"
#include "platform/Sqldatabase.h"

namespace qln {

// Reads the profile's name (for the messages), then runs `read`, which reads the settings
// through `query` and returns its flag. Anything thrown is reported by its fixed text
// ("DBX error occured." ...) and gives false; the query is closed on every path.
template <typename TRead>
bool LoadSettings(TSqlQuery& query, TRunLog& log, int profileId, std::string& profileName, TRead&& read) {
  bool loaded = false;
  try {
    profileName = ReadProfileName(query, profileId);
    loaded = read();
  } catch (...) {
    log.WriteLogLine(CaughtErrorText());
  }
  query.Close();
  return loaded;
}

// Opens the settings row that `select` + `key` + ") " selects: true when it is there.
// Otherwise logs `missingText` followed by the profile's name and gives false.
bool OpenSettingsRow(TSqlQuery& query, const std::string& select, std::int32_t key, TRunLog& log,
                     const std::string& missingText, const std::string& profileName);

// A column of the current row as a 32-bit integer and as text.
std::int32_t FieldAsInt32(const TSqlQuery& query, const std::string& name);
std::u16string FieldAsText(const TSqlQuery& query, const std::string& name);

}  // namespace qln
