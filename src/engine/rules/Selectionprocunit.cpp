#include "engine/rules/Selectionprocunit.h"

namespace qln {

void TSelectionProc::Take(const TSelectionSettings& selection) {
  static_cast<TSelectionSettings&>(*this) = selection;
  SelectedCount = 0;
}

void TSelectionProc::StartFile() {
  SelectedCount = 0;
  SameCoded_.Take(SELsamePtrn);
  StartCoded_.Take(SELstartPtrn);
  ContainCoded_.Take(SELcontainPtrn);
  EndCoded_.Take(SELendPtrn);
}

bool TSelectionProc::SelectsByContainAlone() const {
  return !SELallLines && !SELuseSame && !SELuseStart && !SELuseEnd && !SELuseLength && SELuseContain &&
         !SELcontainPtrn.empty();
}

std::size_t TSelectionProc::UnselectedAhead(const TLine& line) {
  if (line.IsDecoded()) return 0;
  ContainCoded_.Prepare(line.Coding());
  return ContainCoded_.InBytes ? ContainCoded_.NothingWithin(line) : 0;
}

TCodedPattern* TSelectionProc::ContainSearch(std::u16string_view pattern) {
  return !pattern.empty() && pattern == SELcontainPtrn ? &ContainCoded_ : nullptr;
}

bool TSelectionProc::Matches(const TLine& line) const {
  if (SELallLines) return true;
  if (SELuseSame) return PatternHolds(line, PatternSame, SameCoded_);
  // With no test on, nothing is selected.
  if (!SELuseStart && !SELuseContain && !SELuseEnd && !SELuseLength) return false;
  return PassesTests(line);
}

// Every test that is on must hold; one whose pattern is empty sets no condition.
bool TSelectionProc::PassesTests(const TLine& line) const {
  if (SELuseStart && !SELstartPtrn.empty() && !PatternHolds(line, PatternStart, StartCoded_)) return false;
  if (SELuseContain && !SELcontainPtrn.empty() && !PatternHolds(line, PatternContain, ContainCoded_)) return false;
  if (SELuseEnd && !PatternHolds(line, PatternEnd, EndCoded_)) return false;
  if (SELuseLength && !LengthHolds(line.TextLength(), SELlengthMode, SELlength)) return false;
  return true;
}

}  // namespace qln
