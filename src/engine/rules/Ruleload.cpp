/*
 * Reads a profile for a run and turns what goes wrong into log lines. A missing part is logged
 * first; only when every part was read are the patterns checked, so one load logs at most one of
 * the two.
 */
#include "engine/rules/Ruleload.h"

#include <string>

#include "engine/rules/Rulepattern.h"
#include "store/Settingsread.h"

namespace qln {

namespace {

std::string MissingText(TProfilePart part) {
  // Indexed by the value of TProfilePart, so the order here must follow that enum.
  static constexpr const char* Parts[] = {"",          "Source/Target", "Range",     "Trigger A", "Trigger B",
                                          "Trigger C", "Trigger D",     "Selection", "Action"};
  return std::string("Error: ") + Parts[static_cast<int>(part)] + " parameters are empty. Profile: ";
}

}  // namespace

bool LoadProfileSettings(TSqlQuery& query, TProfileId profile, TRunLog& log, TProfileSettings& settings) {
  bool loaded = false;
  try {
    query.Close();
    const TProfilePart missing = ReadProfileSettings(query, profile, settings);
    // Comes before the result is looked at: a profile with a missing part is reported as started
    // too.
    if (log.Report) log.Report->ProfileStarted(settings.Name);
    loaded = missing == TProfilePart::None;
    if (!loaded) {
      log.WriteLogLine(MissingText(missing) + settings.Name);
    } else if (const std::optional<std::string> problem = ProfilePatternProblem(settings)) {
      // Made by hand: the window and an import refuse such a pattern.
      log.WriteLogLine(*problem);
      loaded = false;
    }
  } catch (const TDbError& error) {
    log.WriteFailure(CaughtErrorText(), query.Connection().DatabasePath, error.what());
  } catch (...) {
    log.WriteFailure(CaughtErrorText(), "", CaughtErrorReason());
  }
  // The handlers above do not rethrow, so a failed read also gets here and closes the query.
  query.Close();
  return loaded;
}

}  // namespace qln
