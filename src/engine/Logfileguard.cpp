#include "engine/Logfileguard.h"

#include <utility>

#include "engine/Profileprocunit.h"
#include "platform/Files.h"

namespace qln {

namespace {

// The files row `row` of `profile` takes, and the log file where its search would take it
// once it is made.
std::vector<std::pair<std::string, std::string>> FilesTaken(const TProfileProc& profile, std::size_t row,
                                                            const std::string& logFileName) {
  std::vector<std::pair<std::string, std::string>> files = profile.RowFiles(row);
  const std::optional<TProfileProc::TRowSearch> search = profile.RowSearch(row);
  const std::size_t nameStart = logFileName.rfind('/') + 1;
  if (search && !RegularFileExists(logFileName) && FindFilesTakes(logFileName.substr(nameStart), search->Filter) &&
      SamePlace(search->Directory + logFileName.substr(nameStart), logFileName))
    files.emplace_back(logFileName, "");
  return files;
}

// "a source of " or "a target of " when the log is one of the files row `row` takes.
std::string RowClash(const TProfileProc& profile, std::size_t row, const std::string& logFileName) {
  for (const auto& [source, target] : FilesTaken(profile, row, logFileName)) {
    if (SamePlace(source, logFileName)) return "a source of ";
    if (!target.empty() && SamePlace(target, logFileName)) return "a target of ";
  }
  return "";
}

}  // namespace

std::string LogFileClash(const std::vector<TProfileId>& profileIds, TSqlQuery& query, const std::string& logFileName) {
  for (const TProfileId id : profileIds) {
    TProfileProc profile;
    try {
      if (!profile.ReadRows(query, id) || !profile.RowNumbersRead) continue;
      for (std::size_t row = 0; row < profile.Rows.size(); ++row)
        if (const std::string clash = RowClash(profile, row, logFileName); !clash.empty())
          return clash + profile.ProfileName;
    } catch (...) {
      query.Close();
    }
  }
  return "";
}

}  // namespace qln
