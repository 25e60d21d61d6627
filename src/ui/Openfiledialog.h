#pragma once
// The main window's file dialog for a source or target file: Qt's own (not the desktop's)
// open dialog with the text file types and a choice of the file's coding added below them.
// One dialog serves every showing, so it opens where the user was last.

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
  // the one chosen.
  void Prepare(const QString& title, bool fileMustExist, const QList<int>& codings, int coding);
  // The chosen file with its full path; empty when none is.
  QString FileName() const;
  // The number of the chosen coding.
  int Coding() const;

  QComboBox* CodingComboBox = nullptr;
};

}  // namespace qln
