/*
 * Makes each dialog on its first request, with the main window's widget as parent, and returns the
 * same one after that.
 */
#include "ui/tabs/Pathpickers.h"

#include "ui/Opendirectoryformunit.h"
#include "ui/Openfiledialog.h"

namespace qln {

TOpenDirectoryForm& TPathPickers::Directory() {
  if (!Directory_) Directory_ = new TOpenDirectoryForm(Window_);
  return *Directory_;
}

TOpenFileDialog& TPathPickers::File() {
  if (!File_) File_ = new TOpenFileDialog(Window_);
  return *File_;
}

// Empty text becomes "/".
std::string WithTrailingSlash(const QString& directory) {
  std::string path = directory.toStdString();
  if (!path.ends_with('/')) path += '/';
  return path;
}

}  // namespace qln
