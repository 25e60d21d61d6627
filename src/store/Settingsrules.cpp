#include "store/Settingsrules.h"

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
    default:
      return NeedNothing;
  }
}

int ActionGiven(const TActionSettings& action) {
  int given = NeedNothing;
  if (!action.ACTpattern.empty()) given |= NeedPattern;
  if (!action.ACTreplace.empty()) given |= NeedReplace;
  if (action.ACTpos1zero) given |= NeedPosition1;
  if (action.ACTpos2zero) given |= NeedPosition2;
  return given;
}

}  // namespace qln
