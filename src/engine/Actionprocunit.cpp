#include "engine/Actionprocunit.h"

// Placeholder until the actions are built: every line is written unchanged.
namespace qln {

bool TActionProc::Load(TSqlQuery&, int profileId, TRunLog&) {
  ProfileId_ = profileId;
  ModifiedCount = 0;
  return true;
}

void TActionProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  ModifiedCount = 0;
}

bool TActionProc::Apply(const TLine& line) {
  Writer_->WriteLine(line);
  return true;
}

}  // namespace qln
