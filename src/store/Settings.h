#pragma once
// The settings of a profile as values: what the store reads and writes, what the engine's
// rule objects are built from and what the window's tabs show and give back. Fields are
// named after the columns they are kept in; numbers are 32 bits, as the columns hold
// them, flags 0 or 1. Texts the lines are compared with are UTF-16, as both the file
// pass and the window use them; paths and names stay UTF-8, as the file system and the
// database have them.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace qln {

// A row key of one table; 0 is none. Keys of different tables do not mix.
template <class TTable>
struct TRowKey {
  std::int32_t Value = 0;

  constexpr TRowKey() = default;
  constexpr explicit TRowKey(std::int32_t value) : Value(value) {}
  constexpr explicit operator bool() const { return Value != 0; }
  // NOLINTNEXTLINE(modernize-use-nullptr): the 0 is the comparison category's, of the library
  friend constexpr auto operator<=>(TRowKey, TRowKey) = default;
};

using TBatchId = TRowKey<struct TBatchTable>;
using TProfileId = TRowKey<struct TProfileTable>;
using TSourceRowId = TRowKey<struct TSourceTable>;

// What SATisDir says a row takes: a file, the files of a directory that match a filter, or
// those of the directory and of every folder below it.
inline constexpr std::int32_t RowIsFile = 0, RowIsDirectory = 1, RowIsTree = 2;

// One source/target row: a file, or the files of a directory that match a filter, and
// where their targets go.
struct TSourceTarget {
  std::int32_t SATisDir = 0;
  std::string SATsource{};  // a directory ends in "/"
  std::string SATfilter{};
  std::int32_t SATcoding = 0;
  std::int32_t SATsame = 0;  // the target is the source itself
  std::string SATtarget{};
  std::int32_t SATaddPre = 0;
  std::string SATpreName{};
  std::int32_t SATaddPost = 0;
  std::string SATpostName{};
  // What a directory row's walk leaves out beyond its filter, and what it takes besides:
  // kept in a table of the store's own (Sourcerules.h), where a row without a record has
  // none of them, as rows always had. Its excludes' wildcards, in order; whether it
  // honours the ignore files of its tree (.gitignore, .ignore); whether it takes hidden
  // files and folders.
  std::vector<std::string> SRLexcludes{};
  std::int32_t SRLignoreFiles = 0;
  std::int32_t SRLhidden = 0;

  bool operator==(const TSourceTarget&) const = default;
};

// How a pattern matches besides its text: letter case ignored, whole words only, a regular
// expression. All off (0) is the literal search, letter case counting, that every pattern
// made before these existed; they are kept in a table of their own (Patternsettings.h).
struct TPatternFlags {
  std::int32_t IgnoreCase = 0, WholeWord = 0, Regex = 0;

  bool operator==(const TPatternFlags&) const = default;
  bool IsPlain() const { return !IgnoreCase && !WholeWord && !Regex; }
};

// One line trigger: a pattern test and/or a length test on the line's text.
struct TTriggerSettings {
  std::int32_t TRGusePattern = 0;
  std::u16string TRGpattern{};
  std::int32_t TRGpatternMode = 0;
  std::int32_t TRGuseLength = 0;
  std::int32_t TRGlength = 0;
  std::int32_t TRGlengthMode = 0;
  TPatternFlags TRGflags{};

  bool operator==(const TTriggerSettings&) const = default;
};

// Indexes of the four triggers A, B, C, D.
inline constexpr int TriggerA = 0;
inline constexpr int TriggerB = 1;
inline constexpr int TriggerC = 2;
inline constexpr int TriggerD = 3;
using TTriggers = std::array<TTriggerSettings, 4>;

// Which lines are in range: the whole file, line numbers, or blocks opened by trigger A
// (confirmed by B) and closed by C (confirmed by D) or by a window of lines.
struct TRangeSettings {
  std::int32_t RNGfull = 0, RNGlines = 0, RNGuseTo = 0, RNGfromLine = 0, RNGtoLine = 0;
  std::int32_t RNGuseTa = 0, RNGtaFrom = 0, RNGtaInRange = 0;
  std::int32_t RNGuseTb = 0, RNGtbMode = 0, RNGtrgLines = 0;
  std::int32_t RNGuseTc = 0, RNGtcInRange = 0;
  std::int32_t RNGuseTd = 0, RNGtdMode = 0, RNGmulti = 0;

  bool operator==(const TRangeSettings&) const = default;
};

// Which lines in range the action applies to.
struct TSelectionSettings {
  std::int32_t SELallLines = 0, SELuseSame = 0;
  std::u16string SELsamePtrn{};
  std::int32_t SELuseStart = 0;
  std::u16string SELstartPtrn{};
  std::int32_t SELuseContain = 0;
  std::u16string SELcontainPtrn{};
  std::int32_t SELuseEnd = 0;
  std::u16string SELendPtrn{};
  std::int32_t SELuseLength = 0, SELlength = 0, SELlengthMode = 0;
  TPatternFlags SELsameFlags{}, SELstartFlags{}, SELcontainFlags{}, SELendFlags{};

  bool operator==(const TSelectionSettings&) const = default;
};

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

// The actions that may take every match of their pattern instead of the first.
inline constexpr bool TakesEveryMatch(std::int32_t index) {
  return index == ActRemovePattern || index == ActInsertBeforePattern || index == ActInsertAfterPattern ||
         index == ActReplacePattern;
}

// What is done to every selected line.
struct TActionSettings {
  std::u16string ACTpattern{};
  std::u16string ACTreplace{};
  std::int32_t ACTpos1zero = 0, ACTpos1 = 0, ACTpos2zero = 0, ACTpos2 = 0, ACTindex = 0;
  TPatternFlags ACTflags{};
  // The actions TakesEveryMatch names put something at every
  // match of the pattern in the line, left to right, instead of at the first.
  std::int32_t ACTeveryMatch = 0;

  bool operator==(const TActionSettings&) const = default;
};

// A whole profile as a run reads it: its name, its rows in order and its four settings.
struct TProfileSettings {
  std::string Name{};
  std::vector<TSourceTarget> Rows;
  // False when a row's number (kind, coding, flags) is not a number of 32 bits, which
  // only a hand-made database holds: a run refuses the profile as it starts it.
  bool RowNumbersRead = true;
  TRangeSettings Range;
  TTriggers Triggers;
  TSelectionSettings Selection;
  TActionSettings Action;
};

}  // namespace qln
