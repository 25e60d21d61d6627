#pragma once
// Where the pattern settings live: how each pattern of a profile matches (TPatternFlags) and
// whether the action takes every match. They are kept apart from the original tables, which
// stay as they are, in a table of their own with one row for each pattern of a profile that
// has a setting on. A database without the table, or a profile without rows in it, has
// every pattern literal and the action at the first match, as before.

#include <array>
#include <cstdint>

#include "platform/Sqldatabase.h"
#include "store/Settings.h"

namespace qln {

// The patterns of a profile, as the table keys them.
enum TPatternPlace : int {
  PlaceTriggerA = 0,  // ... PlaceTriggerA + 3 for trigger D
  PlaceSame = 4,
  PlaceStart = 5,
  PlaceContain = 6,
  PlaceEnd = 7,
  PlaceAction = 8,
  PlaceCount = 9,
};

inline constexpr const char* PatternTable = "patterns";
inline constexpr const char* CreatePatternTableStatement = "CREATE TABLE IF NOT EXISTS `patterns` ("
                                                           "`PATID` INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                           "`PATprofileID` INTEGER REFERENCES `profiletypes`(`PTID`), "
                                                           "`PATplace` INTEGER DEFAULT 0, "
                                                           "`PATignoreCase` INTEGER DEFAULT 0, "
                                                           "`PATwholeWord` INTEGER DEFAULT 0, "
                                                           "`PATregex` INTEGER DEFAULT 0, "
                                                           "`PATeveryMatch` INTEGER DEFAULT 0)";

// One pattern's row: its flags, and (the action's only) every match.
struct TPatternRow {
  TPatternFlags Flags;
  std::int32_t EveryMatch = 0;

  bool operator==(const TPatternRow&) const = default;
  bool IsDefault() const { return *this == TPatternRow{}; }
};
using TPatternRows = std::array<TPatternRow, PlaceCount>;

// Creates the table in a settings database that has its tables (profiletypes) and lacks it;
// part of bringing an older database up to date, with the indexes.
void AddPatternTable(TSqlQuery& query);
bool PatternTableExists(TSqlQuery& query);

// Every pattern row of the profile; all default without the table or rows. A place outside
// 0 to 8 is passed over; of two rows for one place the later counts.
TPatternRows ReadPatternRows(TSqlQuery& query, TProfileId profile);

// The rows of the parts into their settings and back.
void TakePatternRow(const TPatternRow& row, TTriggerSettings& trigger);
void TakePatternRows(const TPatternRows& rows, TSelectionSettings& selection);
void TakePatternRow(const TPatternRow& row, TActionSettings& action);
void TakePatternRows(const TPatternRows& rows, TProfileSettings& settings);
TPatternRow PatternRowOf(const TTriggerSettings& trigger);
std::array<TPatternRow, 4> PatternRowsOf(const TSelectionSettings& selection);
TPatternRow PatternRowOf(const TActionSettings& action);

}  // namespace qln
