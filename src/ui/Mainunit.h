#pragma once
// The main window: the frame around the tabs (the header, the tool buttons, the status
// line and the progress bar, the tab control), the runs its buttons start, the catalogue
// it opens batches from (the list picker and the recent-batches menu), and the Try pane
// beside the tabs (Mainunit_try.cpp). Each tab is a widget of its own (tabs/); the frame
// makes them, loads the tab shown with the current profile, and hears from the Batch tab
// when the batch or the profile changed. Tests and outside tools find every control by
// its objectName.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "store/Maindatamoduleunit.h"
#include "ui/Runtally.h"
#include "ui/tabs/Pathpickers.h"

namespace qln {

struct THistoryFile;
struct THistoryRun;
class TAboutForm;
class TActionTab;
class TBatchTab;
class TLogTab;
class TPreviewTab;
class TRangeTab;
class TRunJob;
class TSelectForm;
class TSelectionTab;
class TSourceTab;
class TSourceTargetRows;
class TTargetTab;
class TTriggersTab;
class TTryPane;
struct TTryRules;

// Whether the recent-batches menu opens upwards from the button: when fewer rows of
// `rowHeight` fit between the button's bottom edge and the work area's bottom than the
// menu has items (hidden ones included) less one. Screen coordinates.
bool RecentBatchMenuOpensUpwards(int workAreaBottom, const QRect& buttonOnScreen, int rowHeight, int itemCount);

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMainForm(TMainDataModule& store, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The batch open and the profile the tabs edit; 0 for none.
  int CurrentBatchID() const;
  int CurrentProfileID() const;
  // True from a run button's click until its run has ended and the controls are back.
  bool Running() const { return Running_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What the run going does: a run of a batch or profile, a preview, or an undo.
  enum class TRunKind { Run, Preview, Undo };

  void BuildFrame();
  void BuildToolButtons();
  // The tool buttons' glyphs, drawn for the palette they are shown in.
  void DrawGlyphs();
  void BuildPages();
  void InstallStoreCallbacks();
  void ConnectRunJob();

  // The window's least size: its design size, or more where the style needs more room
  // around the tab pages to show them whole.
  void KeepPagesWhole();
  // Opens the connection and runs the checks; false when the program has to end.
  bool OpenDatabase();
  // First showing: the catalogue's state to its initial values (the tabs start with theirs,
  // made with the window), then the database checks; the program ends when they fail.
  void FormShow();
  // Closes the connection; during a run the window closes only when the run has ended.
  void FormClose(QCloseEvent* event);

  // Loads a batch into the window; nothing changes when the store cannot read it.
  void OpenBatch(int batchId, bool selectFirst);
  // The header shows the names of the current batch and profile; a preview shown of
  // another batch or profile goes.
  void RefreshHeader();
  // The header's names in the room it has: smaller where they would not fit.
  void FitHeader();
  // Loads the tab at `index` with the current profile (the tab control's change handler).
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
  void AboutBitBtnClick();

  void ProfileExeBitBtnClick();
  void BatchExeBitBtnClick();
  // Previews the current profile (the open batch) off the window's thread, stoppable like
  // a run; the diff shows in the Preview tab and nothing is written.
  void PreviewBitBtnClick();
  void PreviewBatchBitBtnClick();
  // Asks the run going to stop (the button, or Escape); it ends at its next file or block.
  void StopBitBtnClick();
  // Takes back the newest run of the history not undone yet, once the user said Yes to the
  // list of its files and what becomes of each; off the window's thread like a run, its
  // result in the Log tab. Without such a run it says so and asks nothing.
  void UndoBitBtnClick();
  // The run buttons' steps; `isBatch` picks the identifier and which button is the own one,
  // `preview` makes it a preview of the batch or profile.
  void StartRun(bool isBatch, bool preview = false);
  // The window as during a run of `kind`: the buttons and tabs off, its tab shown, the
  // status line saying `status`.
  void EnterRun(TRunKind kind, const QString& status);
  // The name of batch (`isBatch`) or profile `id`.
  QString RunName(bool isBatch, int id);
  // The question before an undo of `run`: its files and what becomes of each. True on Yes.
  bool AskUndo(const THistoryRun& run, const std::vector<THistoryFile>& files);
  // ---- The Try pane (Mainunit_try.cpp) ----
  // The pane, its button and keys, and the rule tabs' controls it follows.
  void BuildTryPane();
  // Opens or closes the pane: opened, the window grows by its room where the screen has
  // it, and the rule tabs and the rows hold the current profile; closed, the window gives
  // the room back.
  void ShowTryPane(bool open);
  // The pane beside the tabs where the window is wide enough for both, else below them,
  // and the window's least size for it.
  void PlaceTryPane();
  // The rule tabs and the rows hold the current profile, and the row's coding is read.
  void PrepareTry();
  void ReadTryRow();
  // The rules as the rule tabs show them, refused as Apply would refuse them.
  TTryRules RulesToTry() const;
  // F6: the keyboard focus from the tabs to the pane, or back where it was.
  void SwitchTabsAndPane();
  void RestoreTryPane();
  void SaveTryPane() const;

  // All the buttons that start or open something, on or off.
  void SetStartButtonsEnabled(bool enabled);
  void RunFinished(bool ok, bool stopped);
  // The Stop button and the Escape key together.
  void SetStopEnabled(bool enabled);

  TMainDataModule& Store_;

  // The frame's controls.
  QWidget* TopPanel = nullptr;
  QWidget* MainPanel = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* AboutBitBtn = nullptr;
  QLabel* BatchProfileStaticText = nullptr;
  QString HeaderText_;  // the names the header shows; null until its first refresh
  QPushButton* BatchOpenBitBtn = nullptr;
  QPushButton* ProfileExeBitBtn = nullptr;
  QPushButton* PreviewBitBtn = nullptr;
  QPushButton* BatchExeBitBtn = nullptr;
  QPushButton* PreviewBatchBitBtn = nullptr;
  QPushButton* UndoBitBtn = nullptr;
  QPushButton* StopBitBtn = nullptr;  // enabled only while a run goes
  QLabel* StateStaticText = nullptr;
  QProgressBar* ExeProgressBar = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QSplitter* MainSplitter = nullptr;  // the tabs, and the Try pane beside or below them
  QToolButton* TryBitBtn = nullptr;   // in the tabs' corner, as the pane stands beside them
  QMenu* OpenBatchPopupMenu = nullptr;
  std::array<QAction*, 5> OpenInfoMenuItems{};  // OpenInfo1MenuItem to OpenInfo5MenuItem
  QShortcut* StopShortcut_ = nullptr;
  QShortcut* TryShortcut_ = nullptr;       // F9
  QShortcut* SideShortcut_ = nullptr;      // F6
  QShortcut* SideBackShortcut_ = nullptr;  // Shift+F6

  // The catalogue's state: where the pointer is on the Open Batch button, and the batches
  // behind the recent menu's items.
  bool OverOpenArrow_ = false;
  TStringList RecentBatchIDs_, RecentBatchNames_;

  // The dialogs, made once with the window.
  TAboutForm* AboutForm_ = nullptr;
  TSelectForm* SelectForm_ = nullptr;

  // The tabs, and what the Source and Target tabs share.
  TBatchTab* BatchTab_ = nullptr;
  TSourceTargetRows* Rows_ = nullptr;
  TPathPickers Pickers_;
  TSourceTab* SourceTab_ = nullptr;
  TRangeTab* RangeTab_ = nullptr;
  TTriggersTab* TriggersTab_ = nullptr;
  TSelectionTab* SelectionTab_ = nullptr;
  TActionTab* ActionTab_ = nullptr;
  TTargetTab* TargetTab_ = nullptr;
  TLogTab* LogTab_ = nullptr;
  TPreviewTab* PreviewTab_ = nullptr;

  // The Try pane: whether it is open, the room the window took for it (given back when it
  // closes), its extent beside and below the tabs, the least size of the tabs without it,
  // where the focus was in the tabs before F6, and the current row it reads the sample as.
  TTryPane* TryPane_ = nullptr;
  bool TryOpen_ = false;
  QSize TryGrown_;
  int TryWidth_ = 0, TryHeight_ = 0;
  QSize TabsLeast_;
  QPointer<QWidget> TabsFocus_;
  int TryRow_ = 0, TryCoding_ = 1;
  QString TryRowSource_;

  // The run.
  TRunJob* RunJob_ = nullptr;
  bool Shown_ = false;
  bool Running_ = false;
  TRunKind RunKind_ = TRunKind::Run;
  TRunTally Tally_;             // the files of the run going, or of the last
  std::int64_t UndoneRun_ = 0;  // the run the undo going takes back
  bool CloseAfterRun_ = false;
};

}  // namespace qln
