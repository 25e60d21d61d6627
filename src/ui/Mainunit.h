#pragma once
// The main window: the frame (header, tool buttons, status line, progress bar, the tab
// control and the Log tab) and the window-wide editing state. Each tab's controls and
// handlers live in a file of their own, Mainunit_<tab>tab.cpp; the frame builds the tabs
// and runs their loaders when a tab is shown or the current profile changes.
//
// Controls and state carry their design names and are public, as the tabs share them.

#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <array>
#include <string>

#include "store/Maindatamoduleunit.h"

namespace qln {

class TAboutForm;
class TRunJob;
class TSelectForm;

// Whether the recent-batches menu opens upwards from the button: when fewer rows of
// `rowHeight` fit between the button's bottom edge and the work area's bottom than the
// menu has items (hidden ones included) less one. Screen coordinates.
bool RecentBatchMenuOpensUpwards(int workAreaBottom, const QRect& buttonOnScreen, int rowHeight, int itemCount);

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(TMainDataModule& store, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Opens the connection and runs the checks; false when the program has to end.
  bool OpenDatabase();
  // First showing: the window state to its initial values, then the database checks;
  // the program ends when they fail.
  void FormShow();
  // Closes the connection; during a run the window closes only when the run has ended.
  void FormClose(QCloseEvent* event);

  // ---- Window state (set to these values when the window is first shown) ----

  int CurrentBatchID = 0;
  int CurrentProfileID = 0;
  bool OverOpenArrow = false;
  TStringList RecentBatchIDs, RecentBatchNames;
  TStringList BatchProfileIDs;   // parallel to BaPgProfileListBox
  TStringList SourceTargetIDs;   // parallel to SoPgListBox and TaPgListBox
  bool TargetRowIsDir = false;
  int TargetRowCoding = 1;
  std::string TargetRowLocation;
  bool TargetLoading = false;
  std::array<int, 4> TriggerPatternMode{2, 2, 2, 2};  // triggers A, B, C, D
  std::array<int, 4> TriggerLengthMode{2, 2, 2, 2};
  int SelectionLengthMode = 2;
  int ActionIndex = 2;

  // ---- The frame (Mainunit.cpp) ----

  // Loads a batch into the window; nothing changes when the store cannot read it.
  void OpenBatch(int batchId, bool selectFirst);
  // The header shows the names of CurrentBatchID and CurrentProfileID.
  void RefreshHeader();
  // Runs the loader of the tab at `index` (the tab control's change handler).
  void MainPageControlChange(int index);
  // After the current profile changed: reloads the visible tab, Source and Target with no
  // row selected.
  void ReloadVisibleTab();

  // The recent batches into RecentBatchIDs, RecentBatchNames and the menu's five items.
  void FillRecentBatchMenu();
  // Fills `menu` and pops it up right-aligned to the button's right edge, below the button
  // or, where too few rows of `rowHeight` fit below it, above it.
  void ShowRecentBatchMenu(QPushButton* button, QMenu* menu, int rowHeight);
  void OpenInfoMenuItemClick(int item);  // item 1 to 5
  // The picker, or the recent menu when the pointer is over the button's arrow part.
  void BatchOpenBitBtnClick();
  void ProfileExeBitBtnClick();
  void BatchExeBitBtnClick();
  void AboutBitBtnClick();
  // True from a run button's click until its run has ended and the controls are back.
  bool Running() const { return Running_; }

  QWidget* TopPanel = nullptr;
  QWidget* MainPanel = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* AboutBitBtn = nullptr;
  QLabel* BatchProfileStaticText = nullptr;
  QPushButton* BatchOpenBitBtn = nullptr;
  QPushButton* ProfileExeBitBtn = nullptr;
  QPushButton* BatchExeBitBtn = nullptr;
  QLabel* StateStaticText = nullptr;
  QProgressBar* ExeProgressBar = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QPlainTextEdit* LoPgMemo = nullptr;
  QMenu* OpenBatchPopupMenu = nullptr;
  std::array<QAction*, 5> OpenInfoMenuItems{};  // OpenInfo1MenuItem to OpenInfo5MenuItem
  // The dialogs, created once with the window.
  TAboutForm* AboutForm = nullptr;
  TSelectForm* SelectForm = nullptr;

  // ---- Batch tab (Mainunit_batchtab.cpp) ----

  void BuildBatchTab(QWidget* page);
  // Makes the selected profile of the list current; nothing without a selection.
  void BaPgProfileListBoxClick();

  QLineEdit* BaPgBatchNameEdit = nullptr;
  QPushButton* BaPgBatchRenameBitBtn = nullptr;
  QPushButton* BaPgBatchNewBitBtn = nullptr;
  QPushButton* BaPgBatchCopyBitBtn = nullptr;
  QLineEdit* BaPgProfileNameEdit = nullptr;
  QPushButton* BaPgProfileRenameBitBtn = nullptr;
  QPushButton* BaPgProfileNewBitBtn = nullptr;
  QPushButton* BaPgProfileCopyBitBtn = nullptr;
  QListWidget* BaPgProfileListBox = nullptr;
  QPushButton* BaPgProfileAddBitBtn = nullptr;
  QPushButton* BaPgProfileUpBitBtn = nullptr;
  QPushButton* BaPgProfileDownBitBtn = nullptr;
  QPushButton* BaPgProfileRemoveBitBtn = nullptr;

  // ---- Source and Target tabs (Mainunit_sourcetab.cpp, Mainunit_targettab.cpp) ----

  void BuildSourceTab(QWidget* page);
  void BuildTargetTab(QWidget* page);
  // Fills both lists from the current profile's rows and selects row `index` (-1: none).
  void LoadSourceTargetRows(int index);

  QListWidget* SoPgListBox = nullptr;
  QListWidget* TaPgListBox = nullptr;

  // ---- Range and Triggers tabs (Mainunit_rangetab.cpp, Mainunit_triggerstab.cpp) ----

  void BuildRangeTab(QWidget* page);
  void BuildTriggersTab(QWidget* page);
  void LoadRangeTab();
  void LoadTriggersTab();

  // ---- Selection and Action tabs (Mainunit_selectiontab.cpp, Mainunit_actiontab.cpp) ----

  void BuildSelectionTab(QWidget* page);
  void BuildActionTab(QWidget* page);
  void LoadSelectionTab();
  void LoadActionTab();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void BuildToolButtons();
  void BuildPages();
  void InstallStoreCallbacks();
  void ConnectRunJob();
  // The run buttons' steps; `isBatch` picks the identifier and which button is the own one.
  void StartRun(bool isBatch);
  void RunFinished(bool ok);
  void AppendLogLine(const QString& text);

  TMainDataModule& Store_;
  TRunJob* RunJob_ = nullptr;
  bool Shown_ = false;
  bool Running_ = false;
  bool RunIsBatch_ = false;
  bool CloseAfterRun_ = false;
};

}  // namespace qln
