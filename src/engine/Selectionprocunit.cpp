/*
 * Decides for a line in range whether the action applies to it. Load reads the profile's settings,
 * StartFile then binds the target writer and hands the patterns to their coded searches, and the
 * line tests use both. "All lines" overrides every test, "same" overrides the remaining ones, and
 * those must hold together. The coded patterns are working state that even the const tests may
 * change.
 */
#include "engine/Selectionprocunit.h"

#include "engine/Ruleload.h"

namespace qln {

bool TSelectionProc::Load(TSqlQuery& query, int profileId, TRunLog& log) {
  ProfileId_ = profileId;
  SelectedCount = 0;
  // ReadSettings runs inside LoadSettings, after the profile's name is read, so its missing-row
  // message can name the profile.
  return LoadSettings(query, log, profileId, ProfileName_, [&] { return ReadSettings(query, log); });
}

bool TSelectionProc::ReadSettings(TSqlQuery& query, TRunLog& log) {
  if (!OpenSettingsRow(query,
                       "SELECT SELallLines, SELuseSame, SELsamePtrn, SELuseStart, SELstartPtrn, SELuseContain, "
                       "SELcontainPtrn, SELuseEnd, SELendPtrn, SELuseLength, SELlength, SELlengthMode FROM selections "
                       "WHERE (SELprofileID = ",
                       ProfileId_, log, "Error: Selection parameters are empty. Profile: ", ProfileName_))
    return false;
  SELallLines = FieldAsInt32(query, "SELallLines");
  SELuseSame = FieldAsInt32(query, "SELuseSame");
  SELsamePtrn = FieldAsText(query, "SELsamePtrn");
  SELuseStart = FieldAsInt32(query, "SELuseStart");
  SELstartPtrn = FieldAsText(query, "SELstartPtrn");
  SELuseContain = FieldAsInt32(query, "SELuseContain");
  SELcontainPtrn = FieldAsText(query, "SELcontainPtrn");
  SELuseEnd = FieldAsInt32(query, "SELuseEnd");
  SELendPtrn = FieldAsText(query, "SELendPtrn");
  SELuseLength = FieldAsInt32(query, "SELuseLength");
  SELlength = FieldAsInt32(query, "SELlength");
  SELlengthMode = FieldAsInt32(query, "SELlengthMode");
  return true;
}

void TSelectionProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  SelectedCount = 0;
  SameCoded_.Take(SELsamePtrn);
  StartCoded_.Take(SELstartPtrn);
  ContainCoded_.Take(SELcontainPtrn);
  EndCoded_.Take(SELendPtrn);
}

// An empty contain pattern sets no condition in PassesTests, so it does not count as selecting
// alone.
bool TSelectionProc::SelectsByContainAlone() const {
  return !SELallLines && !SELuseSame && !SELuseStart && !SELuseEnd && !SELuseLength && SELuseContain &&
         !SELcontainPtrn.empty();
}

std::size_t TSelectionProc::UnselectedAhead(const TLine& line) {
  // A decoded line is not searched by its bytes; 0 sends the caller back to testing line by line.
  if (line.IsDecoded()) return 0;
  ContainCoded_.Prepare(line.Coding());
  return ContainCoded_.InBytes ? ContainCoded_.NothingWithin(line) : 0;
}

TCodedPattern* TSelectionProc::ContainSearch(std::u16string_view pattern) {
  // The pointer leads to this object's own search, so its user shares the state that Matches works
  // with.
  return !pattern.empty() && pattern == SELcontainPtrn ? &ContainCoded_ : nullptr;
}

bool TSelectionProc::Matches(const TLine& line) const {
  if (SELallLines) return true;
  // The start, contain, end and length settings are ignored here; an empty pattern selects just
  // the empty lines.
  if (SELuseSame) return PatternHolds(line, PatternSame, SameCoded_);
  // With no test on, nothing is selected.
  if (!SELuseStart && !SELuseContain && !SELuseEnd && !SELuseLength) return false;
  return PassesTests(line);
}

// Every test that is on must hold; one whose pattern is empty sets no condition.
bool TSelectionProc::PassesTests(const TLine& line) const {
  if (SELuseStart && !SELstartPtrn.empty() && !PatternHolds(line, PatternStart, StartCoded_)) return false;
  if (SELuseContain && !SELcontainPtrn.empty() && !PatternHolds(line, PatternContain, ContainCoded_)) return false;
  // No check for an empty pattern is needed: every text ends with the empty text.
  if (SELuseEnd && !PatternHolds(line, PatternEnd, EndCoded_)) return false;
  if (SELuseLength && !LengthHolds(line.TextLength(), SELlengthMode, SELlength)) return false;
  return true;
}

}  // namespace qln
