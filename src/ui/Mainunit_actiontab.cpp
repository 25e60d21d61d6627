// The Action tab.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildActionTab(QWidget*) {}

void TMainForm::LoadActionTab() {}

}  // namespace qln
