#pragma once
// The directory picker and the file dialog that the Source and Target tabs share: each is
// made when first needed, as a dialog of the main window, and kept, so that each opens
// where the user was.

#include <QString>
#include <QWidget>

#include <string>

namespace qln {

class TOpenDirectoryForm;
class TOpenFileDialog;

class TPathPickers {
 public:
  explicit TPathPickers(QWidget* window) : Window_(window) {}

  TOpenDirectoryForm& Directory();
  TOpenFileDialog& File();

 private:
  QWidget* Window_;
  TOpenDirectoryForm* Directory_ = nullptr;
  TOpenFileDialog* File_ = nullptr;
};

// A chosen directory as rows hold it, ending in "/".
std::string WithTrailingSlash(const QString& directory);

}  // namespace qln
