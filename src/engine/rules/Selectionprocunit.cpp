#include "engine/rules/Selectionprocunit.h"

namespace qln {

void TSelectionProc::Take(const TSelectionSettings& selection) {
  static_cast<TSelectionSettings&>(*this) = selection;
  SelectedCount = 0;
}

void TSelectionProc::StartFile() {
  SelectedCount = 0;
  Failure = {};
  Same_.Take(SELsamePtrn, SELsameFlags);
  Start_.Take(SELstartPtrn, SELstartFlags);
  Contain_.Take(SELcontainPtrn, SELcontainFlags);
  End_.Take(SELendPtrn, SELendFlags);
}

// A search in the block cannot know where lines begin and end, which an expression, a
// whole word or a letter's case may depend on: only a literal pattern is sought so.
bool TSelectionProc::SelectsByContainAlone() const {
  return !SELallLines && !SELuseSame && !SELuseStart && !SELuseEnd && !SELuseLength && SELuseContain &&
         !SELcontainPtrn.empty() && SELcontainFlags.IsPlain();
}

std::size_t TSelectionProc::UnselectedAhead(const TLine& line) {
  if (line.IsDecoded() || !Contain_.IsPlain()) return 0;
  TCodedPattern& coded = Contain_.Coded();
  coded.Prepare(line.Coding());
  return coded.InBytes ? coded.NothingWithin(line) : 0;
}

TCodedPattern* TSelectionProc::ContainSearch(std::u16string_view pattern, const TPatternFlags& flags) {
  return !pattern.empty() && pattern == SELcontainPtrn && flags.IsPlain() && Contain_.IsPlain() ? &Contain_.Coded()
                                                                                                : nullptr;
}

bool TSelectionProc::Matches(const TLine& line) const {
  if (SELallLines) return true;
  if (SELuseSame) return Holds(Same_, line, PatternSame);
  // With no test on, nothing is selected.
  if (!SELuseStart && !SELuseContain && !SELuseEnd && !SELuseLength) return false;
  return PassesTests(line);
}

// Every test that is on must hold; one whose pattern is empty sets no condition.
bool TSelectionProc::PassesTests(const TLine& line) const {
  if (SELuseStart && !SELstartPtrn.empty() && !Holds(Start_, line, PatternStart)) return false;
  if (SELuseContain && !SELcontainPtrn.empty() && !Holds(Contain_, line, PatternContain)) return false;
  if (SELuseEnd && !Holds(End_, line, PatternEnd)) return false;
  if (SELuseLength && !LengthHolds(line.TextLength(), SELlengthMode, SELlength)) return false;
  return true;
}

}  // namespace qln
