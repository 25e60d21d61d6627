/*
 * Sets up Qt's file dialog for an export or an import and returns the path picked. One folder,
 * kept for the life of the process, is shared by both directions.
 */
#include "ui/Documentdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/Dialogseam.h"

namespace qln {

namespace {

QString& LastFolder() {
  static QString folder = QDir::homePath();
  return folder;
}

}  // namespace

QString ChooseDocumentFile(QWidget* parent, bool save, const QString& suggested) {
  QFileDialog dialog(parent, save ? "Export batch" : "Import batch or profiles");
  dialog.setObjectName("DocumentFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({"Batches and profiles (*.toml)", "All files (*)"});
  dialog.setDefaultSuffix("toml");
  // The remembered folder may have been deleted or unmounted since.
  dialog.setDirectory(QDir(LastFolder()).exists() ? LastFolder() : QDir::homePath());
  if (!suggested.isEmpty()) dialog.selectFile(suggested);
  // Cancelling returns here, before the remembered folder is changed.
  if (TDialogSeam::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  QString file = dialog.selectedFiles().front();
  LastFolder() = QFileInfo(file).absolutePath();
  return file;
}

}  // namespace qln
