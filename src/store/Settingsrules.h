#pragma once
// The rules a profile's settings keep, whoever edits them: what each action needs, the
// order of two positions or line numbers, the characters a name or a filter may hold, and
// the rows that offer a prefix and a suffix for their targets' names. The window asks
// them while the user edits; they hold for settings however they were made.

#include <cstdint>
#include <string_view>

#include "store/Settings.h"

namespace qln {

// What an action needs given, as bits.
enum TActionNeed : int { NeedNothing = 0, NeedPattern = 1, NeedReplace = 2, NeedPosition1 = 4, NeedPosition2 = 8 };

// The needs of the action `index`; NeedNothing for an index that is no action.
int ActionNeeds(std::int32_t index);
// What `action` gives: a pattern or a replacement that is not empty, a position given.
int ActionGiven(const TActionSettings& action);
// Every need of the action `index` is among `given`.
inline bool ActionPossible(std::int32_t index, int given) { return (ActionNeeds(index) & given) == ActionNeeds(index); }
// The action that takes the choice when the one chosen loses something it needs.
inline constexpr std::int32_t FallbackAction = ActInsertLineAfter;

// A number the window's number edits take: digits only, within 32 bits.
inline bool NumberAllowed(std::int64_t number) { return number >= 0 && number <= INT32_MAX; }

// Position 1 is not after position 2, nor a range's first line after its last one.
inline bool InOrder(std::int64_t first, std::int64_t last) { return first <= last; }

// The characters a batch's or profile's name may not hold, and how long a name may be typed.
inline constexpr std::u16string_view RefusedInNames = u"\"'\\";
inline constexpr int NameLimit = 30;
// A filter names files within a directory: no path separator, no drive, none of the
// characters a file name cannot hold.
inline constexpr std::u16string_view RefusedInFilters = u"\"'\\/<>:|";

// A name the name edits can hold: not empty, not longer than they let one type, without
// a refused character, a blank at its start (they drop one typed there) or a control
// character (an edit holds one line).
bool NameAllowed(std::u16string_view name);
// A filter the directory picker's filter edit can hold.
bool FilterAllowed(std::u16string_view filter);
// One of a directory row's excludes: a wildcard, not empty, of one line (its column keeps
// one a line).
bool ExcludeAllowed(std::u16string_view exclude);

// The window offers a prefix and a suffix for the targets' names only on a directory row
// that writes targets of its own. A run adds those a row holds, whatever its kind: a file
// row given them otherwise keeps them.
inline bool OffersPrefixSuffix(const TSourceTarget& row) { return row.SATisDir != 0 && row.SATsame == 0; }

}  // namespace qln
