#include "cli/Logfileguard.h"

#include <sys/stat.h>

#include "engine/pass/Profileprocunit.h"
#include "platform/Files.h"

namespace qln {

namespace {

// "a source of " or "a target of " when the log is one of the files row `row` takes, or
// a file its search would take once the log is made.
std::string RowClash(const TProfileProc& profile, std::size_t row, const std::string& logFileName) {
  std::string clash;
  // Where the log exists, a source is the log only where it is that file: the log is
  // looked at once, not again for each of a large tree's files.
  struct stat log;
  const bool logExists = stat(logFileName.c_str(), &log) == 0;
  const auto isLog = [&](const std::string& source) {
    struct stat st;
    if (!logExists) return SamePlace(source, logFileName);
    return stat(source.c_str(), &st) == 0 && st.st_dev == log.st_dev && st.st_ino == log.st_ino;
  };
  profile.ForEachRowFile(row, logFileName, [&](const std::string& source, const std::string& target) {
    if (isLog(source))
      clash = "a source of ";
    else if (!target.empty() && SamePlace(target, logFileName))
      clash = "a target of ";
    return !clash.empty();
  });
  return clash;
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
