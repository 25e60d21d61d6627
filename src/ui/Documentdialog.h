#pragma once
// The file dialog of the Batch tab's Export and Import: Qt's own (not the desktop's)
// dialog for a document of batches and profiles (*.toml), shown through the dialog seam.
// It opens in the folder of the document chosen last, at first in the home directory.

#include <QString>
#include <QWidget>

namespace qln {

// An export asks for a file to write (`save`: a new name may be typed, ".toml" is added
// to one without a suffix), starting with `suggested` as its name; an import for an
// existing file. The chosen file with its full path, empty when none was chosen.
QString ChooseDocumentFile(QWidget* parent, bool save, const QString& suggested = QString());

}  // namespace qln
