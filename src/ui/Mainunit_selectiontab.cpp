// The Selection tab.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildSelectionTab(QWidget*) {}

void TMainForm::LoadSelectionTab() {}

}  // namespace qln
