// The Triggers tab.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildTriggersTab(QWidget*) {}

void TMainForm::LoadTriggersTab() {}

}  // namespace qln
