#include "engine/Selectionprocunit.h"

// Placeholder until the selection rules are built: every line is selected.
namespace qln {

bool TSelectionProc::Load(TSqlQuery&, int profileId, TRunLog&) {
  ProfileId_ = profileId;
  SelectedCount = 0;
  return true;
}

void TSelectionProc::StartFile(TargetWriter& writer) {
  Writer_ = &writer;
  SelectedCount = 0;
}

bool TSelectionProc::IsSelected(const TLine&) {
  ++SelectedCount;
  return true;
}

}  // namespace qln
