#pragma once
// Which lines in range the action applies to. Lines not selected go out unchanged: the pass
// writes them.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules/Line.h"
#include "engine/rules/Rulepattern.h"
#include "engine/rules/Textmatch.h"
#include "store/Settings.h"

namespace qln {

// The selection's settings and the count of the file being passed.
class TSelectionProc : public TSelectionSettings {
 public:
  // Takes a profile's settings; the count starts afresh.
  void Take(const TSelectionSettings& selection);
  // Every target file counts from 0, with the settings as they are then.
  void StartFile();
  // True: selected (counted). False: not selected.
  bool IsSelected(const TLine& line) {
    if (!SELallLines && !Matches(line)) return false;
    ++SelectedCount;
    return true;
  }
  // Only "Line contain" is on: the lines ahead that are not selected can be told by one
  // search (UnselectedAhead).
  bool SelectsByContainAlone() const;
  // The number of bytes from the start of `line` on, through its block, in which every
  // line that ends is certainly not selected, found without a look at each; 0 when the
  // pattern cannot be sought in the bytes.
  std::size_t UnselectedAhead(const TLine& line);
  // The search of the "Line contain" test when `pattern` is its pattern, literal (`flags`
  // all off) as the test's, else nullptr: another rule that seeks the same pattern in the
  // same lines may use it, and then finds on each line what the test found there, without
  // a search of its own.
  TCodedPattern* ContainSearch(std::u16string_view pattern, const TPatternFlags& flags);
  // The pattern of the "Line contain" test when that test alone selects (then exactly
  // the lines whose text holds it are selected); else empty.
  std::u16string_view ContainAlonePattern() const {
    return SelectsByContainAlone() ? std::u16string_view(SELcontainPtrn) : std::u16string_view();
  }
  // `lines` lines in range went by without a look at each; `found` of them hold the
  // pattern of ContainAlonePattern in their text. Counted as IsSelected counts them.
  void PassLines(std::int64_t lines, std::int64_t found) { SelectedCount += SELallLines ? lines : found; }

  std::int64_t SelectedCount = 0;  // 64 bits, as the line count
  // The first search of the file that hit a limit; the pass fails the file.
  mutable TMatchFailure Failure;

 private:
  bool Matches(const TLine& line) const;
  bool PassesTests(const TLine& line) const;

  bool Holds(TRulePattern& pattern, const TLine& line, int mode) const { return pattern.Holds(line, mode, Failure); }

  mutable TRulePattern Same_, Start_, Contain_, End_;
};

}  // namespace qln
