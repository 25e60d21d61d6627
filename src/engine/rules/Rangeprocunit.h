#pragma once
// Which lines of a file are in the profile's range: the whole file, line numbers, or
// blocks opened by trigger A (confirmed by B) and closed by C (confirmed by D) or by a
// window of lines. Lines out of range go out unchanged: the pass writes them.

#include <cstdint>
#include <string>

#include "engine/rules/Line.h"
#include "engine/rules/Rulepattern.h"
#include "engine/rules/Textmatch.h"
#include "store/Settings.h"

namespace qln {

// The range's settings, with the four triggers, and the state of the file being passed.
class TRangeProc : public TRangeSettings {
 public:
  // Takes a profile's settings and starts a fresh file state.
  void Take(const TRangeSettings& range, const TTriggers& triggers);
  // Every target file starts seeking, at line 0, with the settings as they are then.
  void StartFile();
  // True: in range (counted). False: out of range.
  bool InRange(const TLine& line) {
    ++LineCount;
    return RNGfull ? Inside() : InPart(line);
  }
  // Every line is in range, whatever it holds; then lines may be counted without a look
  // at each (PassInRange), as InRange would count them.
  bool TakesEveryLine() const { return RNGfull != 0; }
  void PassInRange(std::int64_t lines) {
    LineCount += lines;
    InRangeCount += lines;
  }
  // Blocks opened by triggers: while none is open or about to open, only a line where
  // trigger A's pattern begins can open one, so the lines before it are out of range
  // and change nothing. They may be counted without a look at each (PassOutside).
  bool SeeksTriggerA() const { return !RNGfull && !RNGlines && RNGuseTa; }
  // The number of bytes from the start of `line` on, through its block, in which every
  // line that ends is certainly out of range and leaves the range as it stands; 0 when
  // that cannot be told without looking at each.
  std::size_t OutsideAhead(const TLine& line);
  void PassOutside(std::int64_t lines) { LineCount += lines; }

  // 64 bits: a file may hold more lines than a 32-bit count holds.
  std::int64_t LineCount = 0;
  std::int64_t InRangeCount = 0;

  TTriggers Triggers;  // A, B, C, D
  // The first search of the file that hit a limit (a trigger's regular expression); the
  // pass fails the file.
  mutable TMatchFailure Failure;

  // State of the current file.
  bool InBlock = false;        // a block (or the line-number range) is open
  bool BlockDone = false;      // a block closed with RNGmulti off: none opens again
  bool WaitingForB = false;    // A fired; the block opens when B fires
  bool WaitingForD = false;    // C fired; the block closes when D fires
  std::int64_t WindowEnd = 0;  // last line of the "Lines after trigger" window

 private:
  void ResetFile();

  // InRange where the range is not the whole file.
  bool InPart(const TLine& line);
  bool MatchTrigger(int index, const TLine& line) const;
  bool InLineNumbers(const TLine& line);
  bool InTriggerBlocks(const TLine& line);
  bool SeekStart(const TLine& line);
  bool StartBlock();
  bool SeekEnd(const TLine& line);
  bool EndBlock();
  bool Inside() {
    ++InRangeCount;
    return true;
  }
  static bool Outside() { return false; }

  mutable TRulePattern Patterns_[4];  // the triggers' patterns
};

}  // namespace qln
