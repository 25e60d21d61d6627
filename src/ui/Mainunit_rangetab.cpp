// The Range tab.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildRangeTab(QWidget*) {}

void TMainForm::LoadRangeTab() {}

}  // namespace qln
