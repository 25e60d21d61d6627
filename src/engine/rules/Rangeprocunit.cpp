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

void TRangeProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  ResetFile();
  for (int index = TriggerA; index <= TriggerD; ++index) Coded_[index].Take(Triggers[index].TRGpattern);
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
  if (!RNGuseTa) return Outside(line);
  return InTriggerBlocks(line);
}

bool TRangeProc::InLineNumbers(const TLine& line) {
  if (!InBlock) {
    if (LineCount != RNGfromLine) return Outside(line);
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
  if (RNGtrgLines != 0 && LineCount > WindowEnd) return Outside(line);
  return Inside();
}

bool TRangeProc::SeekStart(const TLine& line) {
  if (BlockDone || LineCount < RNGtaFrom) return Outside(line);
  if (WaitingForB) return MatchTrigger(TriggerB, line) ? StartBlock(line) : Outside(line);
  if (!MatchTrigger(TriggerA, line)) return Outside(line);
  if (!RNGuseTb) return StartBlock(line);
  switch (RNGtbMode) {
    case SeekAfter:
      WaitingForB = true;
      return Outside(line);
    case SeekIncluding:
      if (MatchTrigger(TriggerB, line)) return StartBlock(line);
      WaitingForB = true;
      return Outside(line);
    case SeekOnly:
      return MatchTrigger(TriggerB, line) ? StartBlock(line) : Outside(line);
    default:  // no known way to seek B: no block opens
      return Outside(line);
  }
}

bool TRangeProc::StartBlock(const TLine& line) {
  InBlock = true;
  WaitingForB = false;
  if (RNGtrgLines != 0) {
    // With the opening line in range the window counts it among its lines.
    WindowEnd = LineCount + RNGtrgLines - (RNGtaInRange ? 1 : 0);
  }
  return RNGtaInRange ? Inside() : Outside(line);
}

bool TRangeProc::SeekEnd(const TLine& line) {
  if (WaitingForD) return MatchTrigger(TriggerD, line) ? EndBlock(line) : Inside();
  if (!MatchTrigger(TriggerC, line)) return Inside();
  if (!RNGuseTd) return EndBlock(line);
  switch (RNGtdMode) {
    case SeekAfter:
      WaitingForD = true;
      return Inside();
    case SeekIncluding:
      if (MatchTrigger(TriggerD, line)) return EndBlock(line);
      WaitingForD = true;
      return Inside();
    case SeekOnly:
      return MatchTrigger(TriggerD, line) ? EndBlock(line) : Inside();
    default:  // no known way to seek D: the block stays open
      return Inside();
  }
}

bool TRangeProc::EndBlock(const TLine& line) {
  InBlock = false;
  WaitingForD = false;
  if (!RNGmulti) BlockDone = true;
  return RNGtcInRange ? Inside() : Outside(line);
}

std::size_t TRangeProc::OutsideAhead(const TLine& line) {
  if (!SeeksTriggerA() || InBlock || WaitingForB || line.IsDecoded()) return 0;
  if (BlockDone) return line.Ahead().size();
  const TTriggerSettings& a = Triggers[TriggerA];
  if (!a.TRGusePattern && !a.TRGuseLength) return line.Ahead().size();  // A never fires
  // Every pattern test of a pattern that is not empty needs the pattern in the text.
  if (!a.TRGusePattern || !IsPatternMode(a.TRGpatternMode) || a.TRGpattern.empty()) return 0;
  TCodedPattern& coded = Coded_[TriggerA];
  coded.Prepare(line.Coding());
  return coded.InBytes ? coded.NothingWithin(line) : 0;
}

bool TRangeProc::MatchTrigger(int index, const TLine& line) const {
  const TTriggerSettings& trigger = Triggers[index];
  if (!trigger.TRGusePattern && !trigger.TRGuseLength) return false;  // such a trigger never fires
  // A mode outside the known ones sets no condition.
  if (trigger.TRGusePattern && IsPatternMode(trigger.TRGpatternMode) &&
      !PatternHolds(line, trigger.TRGpatternMode, Coded_[index]))
    return false;
  if (trigger.TRGuseLength && IsLengthMode(trigger.TRGlengthMode) &&
      !LengthHolds(line.TextLength(), trigger.TRGlengthMode, trigger.TRGlength))
    return false;
  return true;
}

bool TRangeProc::Outside(const TLine& line) {
  if (Writer_) Writer_->WriteLine(line);
  return false;
}

}  // namespace qln
