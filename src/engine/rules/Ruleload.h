#pragma once
// Loading a profile's settings for a run: read through the store, with a missing part or
// anything thrown reported in the run log.

#include "engine/report/Runlog.h"
#include "platform/Sqldatabase.h"
#include "store/Settings.h"

namespace qln {

// Reads the whole profile into `settings`; false after logging the first part that is
// missing ("Error: Range parameters are empty. Profile: <name>" ...) or what was thrown
// ("DBX error occured." ...), or a pattern no run can match ("Error: Pattern is not a
// valid regular expression: ..."). The query is closed on every path.
bool LoadProfileSettings(TSqlQuery& query, TProfileId profile, TRunLog& log, TProfileSettings& settings);

}  // namespace qln
