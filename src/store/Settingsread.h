#pragma once
// Reading the settings database without a window: what a run needs (the database's
// identity, the batch or profile asked for, a batch's members, a whole profile) and the
// reads the window's operations share with it. Each works on the query it is given and
// throws what the database layer throws (TDbError, or a conversion error for a number
// that does not fit); the caller reports it. None leaves its query open when it returns.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Sqldatabase.h"
#include "store/Settings.h"

namespace qln {

// The batch or profile of that key or that name, or nothing: the key of the first row
// found, which is 0 only in a database made by hand.
std::optional<TBatchId> FindBatch(TSqlQuery& query, TBatchId id);
std::optional<TBatchId> FindBatch(TSqlQuery& query, const std::string& name);
std::optional<TProfileId> FindProfile(TSqlQuery& query, TProfileId id);
std::optional<TProfileId> FindProfile(TSqlQuery& query, const std::string& name);

// The batch's profiles in their order. Every one is read as a number of 32 bits before
// the list is given, so a bad row gives no list.
std::vector<TProfileId> ReadBatchMembers(TSqlQuery& query, TBatchId batch);

// The names of all batches (or all profiles) in the window's order: by name, letter case
// aside, equal names by age. False, with `names` empty, when the table was never made.
enum class TCatalogueKind { Batches, Profiles };
bool ReadAllNames(TSqlQuery& query, TCatalogueKind kind, std::vector<std::string>& names);

// The profile's name, "" when there is no such profile.
std::string ReadProfileName(TSqlQuery& query, TProfileId profile);
// The batch's name ("" when there is none).
std::string ReadBatchName(TSqlQuery& query, TBatchId batch);

// The profile's name and its source/target rows in order (RowNumbersRead says whether
// their numbers were read): false when it has no row.
bool ReadProfileRows(TSqlQuery& query, TProfileId profile, TProfileSettings& settings);

// The part of a profile a run found missing first.
enum class TProfilePart { None, Rows, Range, TriggerRowA, TriggerRowB, TriggerRowC, TriggerRowD, Selection, Action };
// Reads the profile's name, then its rows, range, four triggers, selection and action,
// in that order, in one read transaction, and stops at the first part that is not there.
// TProfilePart::None when the whole profile was read.
TProfilePart ReadProfileSettings(TSqlQuery& query, TProfileId profile, TProfileSettings& settings);

// The profile's range row; `triggerIds` (when given) gets the keys of its triggers A, B,
// C, D. False, with nothing changed, when there is no row.
using TTriggerIds = std::array<std::int32_t, 4>;
bool ReadRangeRow(TSqlQuery& query, TProfileId profile, TRangeSettings& range, TTriggerIds* triggerIds = nullptr);
// The trigger (TriggerA ... TriggerD) the profile's range row refers to for it, when it
// is a trigger of the profile's own.
bool ReadRangeTrigger(TSqlQuery& query, TProfileId profile, int trigger, TTriggerSettings& settings);
// The range column that refers to the trigger; a run-time error for a number that is no trigger.
const char* RangeTriggerColumn(int trigger);
bool ReadSelectionRow(TSqlQuery& query, TProfileId profile, TSelectionSettings& selection);
bool ReadActionRow(TSqlQuery& query, TProfileId profile, TActionSettings& action);

}  // namespace qln
