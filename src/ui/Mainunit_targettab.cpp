// The Target tab: where the selected source/target row writes its results.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildTargetTab(QWidget* page) {
  TaPgListBox = Named(new QListWidget(page), "TaPgListBox", "Targets");
}

}  // namespace qln
