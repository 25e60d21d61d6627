/*
 * Judges profile settings by value alone, without a database and without any state. ActionNeeds
 * and ActionGiven build masks from the same TActionNeed bits, which ActionPossible compares; the
 * remaining functions test UTF-16 text for refused characters.
 */
#include "store/Settingsrules.h"

#include <algorithm>

namespace qln {

int ActionNeeds(std::int32_t index) {
  switch (index) {
    case ActRemoveBeforePos1:
      return NeedPosition1;
    case ActRemoveBetweenPos:
      return NeedPosition1 | NeedPosition2;
    case ActRemoveAfterPos2:
      return NeedPosition2;
    case ActRemoveBeforePattern:
    case ActRemoveThroughPattern:
    case ActRemovePattern:
    case ActRemoveFromPattern:
    case ActRemoveAfterPattern:
      return NeedPattern;
    case ActInsertAtStart:
    case ActInsertAtEnd:
      return NeedReplace;
    case ActInsertAtPos1:
      return NeedPosition1 | NeedReplace;
    case ActInsertBeforePattern:
    case ActInsertAfterPattern:
    case ActReplacePattern:
      return NeedPattern | NeedReplace;
    case ActReplaceBetweenPos:
      return NeedPosition1 | NeedPosition2 | NeedReplace;
    // ActInsertLineAfter, the fallback action, lands here and so is possible whatever is given. An
    // index that is no action passes ActionPossible too.
    default:
      return NeedNothing;
  }
}

int ActionGiven(const TActionSettings& action) {
  int given = NeedNothing;
  if (!action.ACTpattern.empty()) given |= NeedPattern;
  if (!action.ACTreplace.empty()) given |= NeedReplace;
  // The flag decides, not the position's value, so ACTpos1 may be 0 and still count as given.
  if (action.ACTpos1zero) given |= NeedPosition1;
  if (action.ACTpos2zero) given |= NeedPosition2;
  return given;
}

namespace {

bool HoldsAny(std::u16string_view text, std::u16string_view refused) {
  return text.find_first_of(refused) != std::u16string_view::npos;
}

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

// The limit counts UTF-16 units: a character outside the basic plane uses two of the 30.
bool NameAllowed(std::u16string_view name) {
  return !name.empty() && name.size() <= static_cast<std::size_t>(NameLimit) && name.front() != u' ' &&
         !HoldsAny(name, RefusedInNames) && std::ranges::none_of(name, IsControl);
}

bool FilterAllowed(std::u16string_view filter) { return !HoldsAny(filter, RefusedInFilters); }

bool ExcludeAllowed(std::u16string_view exclude) {
  return !exclude.empty() && std::ranges::none_of(exclude, IsControl);
}

}  // namespace qln
