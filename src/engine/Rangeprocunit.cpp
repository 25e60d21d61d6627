#include "engine/Rangeprocunit.h"

// Placeholder until the range rules are built: every line is in range.
namespace qln {

bool TRangeProc::Load(TSqlQuery&, int profileId, TRunLog&) {
  ProfileId_ = profileId;
  LineCount = InRangeCount = 0;
  return true;
}

void TRangeProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  LineCount = InRangeCount = 0;
}

bool TRangeProc::InRange(const TLine&) {
  ++LineCount;
  ++InRangeCount;
  return true;
}

}  // namespace qln
