#include "store/Patternsettings.h"

namespace qln {

namespace {

bool TableExists(TSqlQuery& query, const char* table) {
  return ReadInteger(query, "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table') AND (name = :table)",
                     {{":table", std::string(table)}}) != 0;
}

// The selection's four patterns in the order of their places.
constexpr TPatternFlags TSelectionSettings::*SelectionFlags[] = {
    &TSelectionSettings::SELsameFlags, &TSelectionSettings::SELstartFlags, &TSelectionSettings::SELcontainFlags,
    &TSelectionSettings::SELendFlags};

}  // namespace

bool PatternTableExists(TSqlQuery& query) { return TableExists(query, PatternTable); }

void AddPatternTable(TSqlQuery& query) {
  if (PatternTableExists(query) || !TableExists(query, "profiletypes")) return;
  query.SetSQL(CreatePatternTableStatement);
  query.ExecSQL();
  query.Close();
}

TPatternRows ReadPatternRows(TSqlQuery& query, TProfileId profile) {
  TPatternRows rows{};
  if (!PatternTableExists(query)) return rows;
  query.SetSQL("SELECT PATplace, PATignoreCase, PATwholeWord, PATregex, PATeveryMatch FROM patterns "
               "WHERE (PATprofileID = :profile) ORDER BY PATID");
  query.Bind({{":profile", profile.Value}});
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::int64_t place = query.FieldAsInteger(0);
    if (place < 0 || place >= PlaceCount) continue;
    rows[static_cast<std::size_t>(place)] = {.Flags = {.IgnoreCase = ToInt32(query.FieldAsInteger(1)),
                                                       .WholeWord = ToInt32(query.FieldAsInteger(2)),
                                                       .Regex = ToInt32(query.FieldAsInteger(3))},
                                             .EveryMatch = ToInt32(query.FieldAsInteger(4))};
  }
  query.Close();
  return rows;
}

void TakePatternRow(const TPatternRow& row, TTriggerSettings& trigger) { trigger.TRGflags = row.Flags; }

void TakePatternRows(const TPatternRows& rows, TSelectionSettings& selection) {
  for (int p = 0; p < 4; ++p) selection.*SelectionFlags[p] = rows[PlaceSame + p].Flags;
}

void TakePatternRow(const TPatternRow& row, TActionSettings& action) {
  action.ACTflags = row.Flags;
  action.ACTeveryMatch = row.EveryMatch;
}

void TakePatternRows(const TPatternRows& rows, TProfileSettings& settings) {
  for (int t = TriggerA; t <= TriggerD; ++t) TakePatternRow(rows[PlaceTriggerA + t], settings.Triggers[t]);
  TakePatternRows(rows, settings.Selection);
  TakePatternRow(rows[PlaceAction], settings.Action);
}

TPatternRow PatternRowOf(const TTriggerSettings& trigger) { return {.Flags = trigger.TRGflags}; }

std::array<TPatternRow, 4> PatternRowsOf(const TSelectionSettings& selection) {
  std::array<TPatternRow, 4> rows{};
  for (int p = 0; p < 4; ++p) rows[p].Flags = selection.*SelectionFlags[p];
  return rows;
}

TPatternRow PatternRowOf(const TActionSettings& action) {
  return {.Flags = action.ACTflags, .EveryMatch = action.ACTeveryMatch};
}

}  // namespace qln
