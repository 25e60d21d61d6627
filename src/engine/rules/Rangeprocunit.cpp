#include "engine/rules/Rangeprocunit.h"

namespace qln {

namespace {

// Where B (or D) is sought relative to the line on which A (or C) fired.
constexpr int SeekAfter = 0;      // from the next line on
constexpr int SeekIncluding = 1;  // on that line first, then on the next lines
constexpr int SeekOnly = 2;       // on that line only

}  // namespace

void TRangeProc::Take(const TRangeSettings& range, const TTriggers& triggers) {
  static_cast<TRangeSettings&>(*this) = range;
  Triggers = triggers;
  ResetFile();
}

void TRangeProc::StartFile() {
  ResetFile();
  Failure = {};
  for (int index = TriggerA; index <= TriggerD; ++index)
    Patterns_[index].Take(Triggers[index].TRGpattern, Triggers[index].TRGflags);
}

void TRangeProc::ResetFile() {
  LineCount = 0;
  InRangeCount = 0;
  InBlock = false;
  BlockDone = false;
  WaitingForB = false;
  WaitingForD = false;
  WindowEnd = 0;
}

bool TRangeProc::InPart(const TLine& line) {
  if (RNGlines) return InLineNumbers(line);
  if (!RNGuseTa) return Outside();
  return InTriggerBlocks(line);
}

bool TRangeProc::InLineNumbers(const TLine& line) {
  if (!InBlock) {
    if (LineCount != RNGfromLine) return Outside();
    InBlock = true;
  }
  // The from-line itself may close the range.
  if (RNGuseTc) return SeekEnd(line);
  if (RNGuseTo && LineCount == RNGtoLine) InBlock = false;
  return Inside();
}

bool TRangeProc::InTriggerBlocks(const TLine& line) {
  if (!InBlock) return SeekStart(line);
  if (RNGuseTc) return SeekEnd(line);
  // A window that has run out ends the range for the rest of the file: the block stays open.
  if (RNGtrgLines != 0 && LineCount > WindowEnd) return Outside();
  return Inside();
}

bool TRangeProc::SeekStart(const TLine& line) {
  if (BlockDone || LineCount < RNGtaFrom) return Outside();
  if (WaitingForB) return MatchTrigger(TriggerB, line) ? StartBlock() : Outside();
  if (!MatchTrigger(TriggerA, line)) return Outside();
  if (!RNGuseTb) return StartBlock();
  switch (RNGtbMode) {
    case SeekAfter:
      WaitingForB = true;
      return Outside();
    case SeekIncluding:
      if (MatchTrigger(TriggerB, line)) return StartBlock();
      WaitingForB = true;
      return Outside();
    case SeekOnly:
      return MatchTrigger(TriggerB, line) ? StartBlock() : Outside();
    default:  // no known way to seek B: no block opens
      return Outside();
  }
}

bool TRangeProc::StartBlock() {
  InBlock = true;
  WaitingForB = false;
  if (RNGtrgLines != 0) {
    // With the opening line in range the window counts it among its lines.
    WindowEnd = LineCount + RNGtrgLines - (RNGtaInRange ? 1 : 0);
  }
  return RNGtaInRange ? Inside() : Outside();
}

bool TRangeProc::SeekEnd(const TLine& line) {
  if (WaitingForD) return MatchTrigger(TriggerD, line) ? EndBlock() : Inside();
  if (!MatchTrigger(TriggerC, line)) return Inside();
  if (!RNGuseTd) return EndBlock();
  switch (RNGtdMode) {
    case SeekAfter:
      WaitingForD = true;
      return Inside();
    case SeekIncluding:
      if (MatchTrigger(TriggerD, line)) return EndBlock();
      WaitingForD = true;
      return Inside();
    case SeekOnly:
      return MatchTrigger(TriggerD, line) ? EndBlock() : Inside();
    default:  // no known way to seek D: the block stays open
      return Inside();
  }
}

bool TRangeProc::EndBlock() {
  InBlock = false;
  WaitingForD = false;
  if (!RNGmulti) BlockDone = true;
  return RNGtcInRange ? Inside() : Outside();
}

std::size_t TRangeProc::OutsideAhead(const TLine& line) {
  if (!SeeksTriggerA() || InBlock || WaitingForB || line.IsDecoded()) return 0;
  if (BlockDone) return line.Ahead().size();
  const TTriggerSettings& a = Triggers[TriggerA];
  if (!a.TRGusePattern && !a.TRGuseLength) return line.Ahead().size();  // A never fires
  // Every pattern test of a pattern that is not empty needs the pattern in the text.
  if (!a.TRGusePattern || !IsPatternMode(a.TRGpatternMode) || a.TRGpattern.empty()) return 0;
  // A search in the block cannot know where lines begin and end, which an expression, a
  // whole word or a letter's case may depend on.
  if (!Patterns_[TriggerA].IsPlain()) return 0;
  TCodedPattern& coded = Patterns_[TriggerA].Coded();
  coded.Prepare(line.Coding());
  return coded.InBytes ? coded.NothingWithin(line) : 0;
}

bool TRangeProc::MatchTrigger(int index, const TLine& line) const {
  const TTriggerSettings& trigger = Triggers[index];
  if (!trigger.TRGusePattern && !trigger.TRGuseLength) return false;  // such a trigger never fires
  // A mode outside the known ones sets no condition.
  if (trigger.TRGusePattern && IsPatternMode(trigger.TRGpatternMode) &&
      !Patterns_[index].Holds(line, trigger.TRGpatternMode, Failure))
    return false;
  if (trigger.TRGuseLength && IsLengthMode(trigger.TRGlengthMode) &&
      !LengthHolds(line.TextLength(), trigger.TRGlengthMode, trigger.TRGlength))
    return false;
  return true;
}

}  // namespace qln
