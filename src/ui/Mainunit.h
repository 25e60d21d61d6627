#pragma once
// The main window. When it is first shown it opens the settings database, checks it and
// creates the tables; the program ends when either fails.

#include <QLabel>
#include <QWidget>

#include "store/Maindatamoduleunit.h"

namespace qln {

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(TMainDataModule& store, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Opens the connection and runs the checks; false when the program has to end.
  bool OpenDatabase();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void InstallStoreCallbacks();

  TMainDataModule& Store_;
  QLabel* StateStaticText_;
  bool Shown_ = false;
};

}  // namespace qln
