#include "cli/Logfileguard.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "engine/pass/Profileprocunit.h"
#include "platform/Files.h"

namespace qln {

namespace {

// The log's place, looked at once for all the files of a run: a path is at it as SamePlace
// says, with one look at the path alone where the log is there already.
class TLogPlace {
 public:
  explicit TLogPlace(const std::string& logFileName) : Name_(logFileName) {
    struct stat st;
    if (stat(Name_.c_str(), &st) == 0) Id_ = TFileId{st.st_dev, st.st_ino};
  }

  bool Holds(const std::string& path) const {
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (Id_) return exists && *Id_ == TFileId{st.st_dev, st.st_ino};
    // Neither is there: the same name in the same folder.
    return !exists && NameOf(path) == NameOf(Name_) && SamePlace(path, Name_);
  }

 private:
  static std::string_view NameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

  std::string Name_;
  std::optional<TFileId> Id_;
};

// "a source of " or "a target of " when the log is one of the files row `row` takes, or
// a file its search would take once the log is made.
std::string RowClash(const TProfileProc& profile, std::size_t row, const std::string& logFileName,
                     const TLogPlace& log) {
  std::string clash;
  profile.ForEachRowFile(row, logFileName, [&](const std::string& source, const std::string& target) {
    if (log.Holds(source))
      clash = "a source of ";
    else if (!target.empty() && log.Holds(target))
      clash = "a target of ";
    return !clash.empty();
  });
  return clash;
}

}  // namespace

std::string LogFileClash(const std::vector<TProfileId>& profileIds, TSqlQuery& query, const std::string& logFileName) {
  const TLogPlace log(logFileName);
  for (const TProfileId id : profileIds) {
    TProfileProc profile;
    try {
      if (!profile.ReadRows(query, id) || !profile.RowNumbersRead) continue;
      for (std::size_t row = 0; row < profile.Rows.size(); ++row)
        if (const std::string clash = RowClash(profile, row, logFileName, log); !clash.empty())
          return clash + profile.ProfileName;
    } catch (...) {
      query.Close();
    }
  }
  return "";
}

}  // namespace qln
