#pragma once
// The action done on every selected line; writes what results.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Line.h"
#include "engine/Runlog.h"
#include "engine/Targetwriter.h"
#include "engine/Textmatch.h"
#include "platform/Sqldatabase.h"

namespace qln {

// The action indexes (ACTindex).
enum TActionIndex : std::int32_t {
  ActRemoveLine = 1,
  ActInsertLineBefore = 2,
  ActInsertLineAfter = 3,
  ActReplaceLine = 4,
  ActRemoveBeforePos1 = 5,
  ActRemoveBetweenPos = 6,
  ActRemoveAfterPos2 = 7,
  ActInsertAtStart = 8,
  ActInsertAtEnd = 9,
  ActInsertAtPos1 = 10,
  ActReplaceBetweenPos = 11,
  ActRemoveBeforePattern = 12,
  ActRemoveThroughPattern = 13,
  ActRemovePattern = 14,
  ActRemoveFromPattern = 15,
  ActRemoveAfterPattern = 16,
  ActInsertBeforePattern = 17,
  ActInsertAfterPattern = 18,
  ActReplacePattern = 19,
};

class TActionProc {
 public:
  // Reads the profile's actions row; false (reported in the log) when it is missing or
  // reading fails.
  bool Load(TSqlQuery& query, int profileId, TRunLog& log);
  // Every target file counts from 0, with the settings as they are then.
  void StartFile(TargetWriter& writer);
  // Applies the action and writes the result (after StartFile); always true.
  bool Apply(const TLine& line);

  std::int64_t ModifiedCount = 0;  // 64 bits, as the line count

  std::u16string ACTpattern;
  std::u16string ACTreplace;
  std::int32_t ACTpos1zero = 0, ACTpos1 = 0, ACTpos2zero = 0, ACTpos2 = 0, ACTindex = 0;

 private:
  // A change inside the line's text: the code units [From, To) give way to Insert.
  struct TSplice {
    std::size_t From = 0;
    std::size_t To = 0;
    std::u16string_view Insert;
  };

  static TSplice Span(std::int64_t a, std::int64_t b, std::u16string_view insert = {});
  bool ReadSettings(TSqlQuery& query, TRunLog& log);
  // Actions 5 to 19: the change to make, and whether the line counts as modified.
  bool PlanChange(const TLine& line, TSplice& splice) const;
  bool PlanAtPattern(const TLine& line, TSplice& splice) const;
  void WriteChanged(const TLine& line, const TSplice& splice);
  void WriteNewLine();
  // Writes `text`; ACTreplace goes out as bytes encoded once per file and coding.
  void WriteInsert(std::u16string_view text);

  int ProfileId_ = 0;
  std::string ProfileName_;
  TargetWriter* Writer_ = nullptr;
  mutable TCodedPattern PatternCoded_;  // ACTpattern in the file's bytes
  std::string ReplaceBytes_;            // ACTreplace in the file's coding, once ReplaceReady_
  int ReplaceCoding_ = 0;
  bool ReplaceReady_ = false;
};

}  // namespace qln
