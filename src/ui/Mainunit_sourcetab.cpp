// The Source tab: the current profile's sources, files or directories with a filter.

#include "ui/Controlnames.h"
#include "ui/Mainunit.h"

namespace qln {

void TMainForm::BuildSourceTab(QWidget* page) {
  SoPgListBox = Named(new QListWidget(page), "SoPgListBox", "Sources");
}

void TMainForm::LoadSourceTargetRows(int) {}

}  // namespace qln
