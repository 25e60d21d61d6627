#pragma once
// The main window's file dialog for a source or target file: Qt's own (not the desktop's)
// open dialog with the text file types and a choice of the file's coding added below them.
// One dialog serves every showing. It opens in the folder of the file chosen last, at
// first in the user's home directory.

#include <QComboBox>
#include <QFileDialog>
#include <QList>

namespace qln {

class TOpenFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TOpenFileDialog(QWidget* parent = nullptr);

  // Before a showing: the title, whether the chosen file must already exist (a target need
  // not), the codings offered by number (a number outside 0 to 3 is offered as UTF-8) and
  // the one chosen. Given the file a row names now (`current`), the dialog opens on it
  // where its folder exists.
  void Prepare(const QString& title, bool fileMustExist, const QList<int>& codings, int coding,
               const QString& current = QString());
  // Shows the dialog, through the dialog seam; true when a file was chosen.
  bool Choose();
  // The chosen file with its full path; empty when none is.
  QString FileName() const;
  // The number of the chosen coding.
  int Coding() const;

  QComboBox* CodingComboBox = nullptr;

 private:
  // Opens on `current` where its folder exists, else on the file chosen last where its
  // folder still exists, else in the home directory.
  void StartAt(const QString& current);

  QString LastChosen_;  // the file chosen at the last showing that chose one
};

}  // namespace qln
