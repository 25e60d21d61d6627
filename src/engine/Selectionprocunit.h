#pragma once
// Which lines in range the action applies to. Lines not selected are written unchanged here.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Line.h"
#include "engine/Runlog.h"
#include "engine/Targetwriter.h"
#include "engine/Textmatch.h"
#include "platform/Sqldatabase.h"

namespace qln {

class TSelectionProc {
 public:
  // Reads the profile's selections row; false (reported in the log) when it is missing
  // or reading fails.
  bool Load(TSqlQuery& query, int profileId, TRunLog& log);
  // Every target file counts from 0, with the settings as they are then.
  void StartFile(TargetWriter& writer);
  // True: selected (counted). False: already written unchanged.
  bool IsSelected(const TLine& line) {
    if (SELallLines || Matches(line)) {
      ++SelectedCount;
      return true;
    }
    if (Writer_) Writer_->WriteLine(line);
    return false;
  }
  // Only "Line contain" is on: the lines ahead that are not selected can be told by one
  // search (UnselectedAhead).
  bool SelectsByContainAlone() const;
  // The number of bytes from the start of `line` on, through its block, in which every
  // line that ends is certainly not selected, found without a look at each; 0 when the
  // pattern cannot be sought in the bytes.
  std::size_t UnselectedAhead(const TLine& line);
  // The search of the "Line contain" test when `pattern` is its pattern, else nullptr:
  // another rule that seeks the same pattern in the same lines may use it, and then
  // finds on each line what the test found there, without a search of its own.
  TCodedPattern* ContainSearch(std::u16string_view pattern);
  // The pattern of the "Line contain" test when that test alone selects (then exactly
  // the lines whose text holds it are selected); else empty.
  std::u16string_view ContainAlonePattern() const {
    return SelectsByContainAlone() ? std::u16string_view(SELcontainPtrn) : std::u16string_view();
  }
  // `lines` lines in range went by without a look at each; `found` of them hold the
  // pattern of ContainAlonePattern in their text. Counted as IsSelected counts them.
  void PassLines(std::int64_t lines, std::int64_t found) { SelectedCount += SELallLines ? lines : found; }

  std::int64_t SelectedCount = 0;  // 64 bits, as the line count

  std::int32_t SELallLines = 0, SELuseSame = 0;
  std::u16string SELsamePtrn;
  std::int32_t SELuseStart = 0;
  std::u16string SELstartPtrn;
  std::int32_t SELuseContain = 0;
  std::u16string SELcontainPtrn;
  std::int32_t SELuseEnd = 0;
  std::u16string SELendPtrn;
  std::int32_t SELuseLength = 0, SELlength = 0, SELlengthMode = 0;

 private:
  bool ReadSettings(TSqlQuery& query, TRunLog& log);
  bool Matches(const TLine& line) const;
  bool PassesTests(const TLine& line) const;

  int ProfileId_ = 0;
  std::string ProfileName_;
  TargetWriter* Writer_ = nullptr;
  // The patterns in the file's bytes.
  mutable TCodedPattern SameCoded_, StartCoded_, ContainCoded_, EndCoded_;
};

}  // namespace qln
