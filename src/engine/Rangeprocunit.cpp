#include "engine/Rangeprocunit.h"

#include "engine/Ruleload.h"

namespace qln {

namespace {

// Where B (or D) is sought relative to the line on which A (or C) fired.
constexpr int SeekAfter = 0;      // from the next line on
constexpr int SeekIncluding = 1;  // on that line first, then on the next lines
constexpr int SeekOnly = 2;       // on that line only

}  // namespace

bool TRangeProc::Load(TSqlQuery& query, int profileId, TRunLog& log) {
  ProfileId_ = profileId;
  ResetFile();
  return LoadSettings(query, log, profileId, ProfileName_, [&] { return ReadSettings(query, log); });
}

bool TRangeProc::ReadSettings(TSqlQuery& query, TRunLog& log) {
  if (!OpenSettingsRow(query,
                       "SELECT RNGfull, RNGlines, RNGuseTo, RNGfromLine, RNGtoLine, RNGuseTa, RNGtaID, RNGtaFrom, "
                       "RNGtaInRange, RNGuseTb, RNGtbID, RNGtbMode, RNGtrgLines, RNGuseTc, RNGtcID, RNGtcInRange, "
                       "RNGuseTd, RNGtdID, RNGtdMode, RNGmulti FROM ranges WHERE (RNGprofileID = ",
                       ProfileId_, log, "Error: Range parameters are empty. Profile: ", ProfileName_))
    return false;
  auto field = [&](const char* name) { return FieldAsInt32(query, name); };
  RNGfull = field("RNGfull");
  RNGlines = field("RNGlines");
  RNGuseTo = field("RNGuseTo");
  RNGfromLine = field("RNGfromLine");
  RNGtoLine = field("RNGtoLine");
  RNGuseTa = field("RNGuseTa");
  RNGtaID = field("RNGtaID");
  RNGtaFrom = field("RNGtaFrom");
  RNGtaInRange = field("RNGtaInRange");
  RNGuseTb = field("RNGuseTb");
  RNGtbID = field("RNGtbID");
  RNGtbMode = field("RNGtbMode");
  RNGtrgLines = field("RNGtrgLines");
  RNGuseTc = field("RNGuseTc");
  RNGtcID = field("RNGtcID");
  RNGtcInRange = field("RNGtcInRange");
  RNGuseTd = field("RNGuseTd");
  RNGtdID = field("RNGtdID");
  RNGtdMode = field("RNGtdMode");
  RNGmulti = field("RNGmulti");
  // All four rows are required, whether their trigger is in use or not.
  const std::int32_t ids[4] = {RNGtaID, RNGtbID, RNGtcID, RNGtdID};
  for (int index = TriggerA; index <= TriggerD; ++index)
    if (!ReadTrigger(query, log, index, ids[index])) return false;
  return true;
}

bool TRangeProc::ReadTrigger(TSqlQuery& query, TRunLog& log, int index, std::int32_t triggerId) {
  const std::string missing = std::string("Error: Trigger ") + "ABCD"[index] + " parameters are empty. Profile: ";
  if (!OpenSettingsRow(query,
                       "SELECT TRGusePattern, TRGpattern, TRGpatternMode, TRGuseLength, TRGlength, TRGlengthMode "
                       "FROM triggers WHERE (TRGID = ",
                       triggerId, log, missing, ProfileName_))
    return false;
  TTriggerSettings& trigger = Triggers[index];
  trigger.TRGusePattern = FieldAsInt32(query, "TRGusePattern");
  trigger.TRGpattern = FieldAsText(query, "TRGpattern");
  trigger.TRGpatternMode = FieldAsInt32(query, "TRGpatternMode");
  trigger.TRGuseLength = FieldAsInt32(query, "TRGuseLength");
  trigger.TRGlength = FieldAsInt32(query, "TRGlength");
  trigger.TRGlengthMode = FieldAsInt32(query, "TRGlengthMode");
  return true;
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
