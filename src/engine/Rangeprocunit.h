#pragma once
// Which lines of a file are in the profile's range: the whole file, line numbers, or
// blocks opened by trigger A (confirmed by B) and closed by C (confirmed by D) or by a
// window of lines. Lines out of range are written unchanged here.

#include <cstdint>
#include <string>

#include "engine/Line.h"
#include "engine/Runlog.h"
#include "engine/Targetwriter.h"
#include "platform/Sqldatabase.h"

namespace qln {

struct TTriggerSettings {
  std::int32_t TRGusePattern = 0;
  std::u16string TRGpattern;
  std::int32_t TRGpatternMode = 0;
  std::int32_t TRGuseLength = 0;
  std::int32_t TRGlength = 0;
  std::int32_t TRGlengthMode = 0;
};

class TRangeProc {
 public:
  bool Load(TSqlQuery& query, int profileId, TRunLog& log);
  void StartFile(TargetWriter& writer);
  // True: in range (counted). False: already written unchanged.
  bool InRange(const TLine& line);

  std::int32_t LineCount = 0;
  std::int32_t InRangeCount = 0;

  std::int32_t RNGfull = 0, RNGlines = 0, RNGuseTo = 0, RNGfromLine = 0, RNGtoLine = 0;
  std::int32_t RNGuseTa = 0, RNGtaID = 0, RNGtaFrom = 0, RNGtaInRange = 0;
  std::int32_t RNGuseTb = 0, RNGtbID = 0, RNGtbMode = 0, RNGtrgLines = 0;
  std::int32_t RNGuseTc = 0, RNGtcID = 0, RNGtcInRange = 0;
  std::int32_t RNGuseTd = 0, RNGtdID = 0, RNGtdMode = 0, RNGmulti = 0;
  TTriggerSettings Triggers[4];  // A, B, C, D

 private:
  int ProfileId_ = 0;
  std::string ProfileName_;
  TargetWriter* Writer_ = nullptr;
  bool InBlock_ = false, BlockDone_ = false, WaitingForB_ = false, WaitingForD_ = false;
  std::int32_t WindowEnd_ = 0;
};

}  // namespace qln
