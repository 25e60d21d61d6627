#include "ui/Mainunit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "ui/Aboutformunit.h"
#include "ui/Anchorlayout.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"
#include "ui/Glyphs.h"
#include "ui/Runjob.h"
#include "ui/Selectformunit.h"
#include "ui/Windowstate.h"
#include "ui/tabs/Actiontab.h"
#include "ui/tabs/Batchtab.h"
#include "ui/tabs/Logtab.h"
#include "ui/tabs/Previewtab.h"
#include "ui/tabs/Rangetab.h"
#include "ui/tabs/Selectiontab.h"
#include "ui/tabs/Sourcetab.h"
#include "ui/tabs/Sourcetargetrows.h"
#include "ui/tabs/Targettab.h"
#include "ui/tabs/Triggerstab.h"

namespace qln {

namespace {

// The tabs in index order: design name (also the page's objectName) and caption.
struct TTabPage {
  const char* Name;
  const char* Caption;
};
constexpr TTabPage TabPages[] = {{"BaPg", "Batch"},    {"SoPg", "Source"},    {"RaPg", "Range"},
                                 {"TrPg", "Triggers"}, {"SePg", "Selection"}, {"AcPg", "Action"},
                                 {"TaPg", "Target"},   {"LoPg", "Log"},       {"PrPg", "Preview"}};
constexpr int RecentMenuRowHeight = 23;
// Pointer positions past this, in the Open Batch button, are over its menu arrow.
constexpr int OpenArrowStart = 22;
constexpr int HeaderPixelSize = 16;
constexpr int HeaderSmallestPixelSize = 11;
constexpr QSize DesignSize(784, 322);
constexpr int TopPanelHeight = 46;
constexpr int BottomPanelHeight = 32;

enum TTabIndex { BatchTab, SourceTab, RangeTab, TriggersTab, SelectionTab, ActionTab, TargetTab, LogTab, PreviewTab };

// The Down-arrow key alone, the keypad's too, opens the recent-batches menu from the Open
// Batch button.
bool IsMenuKey(const QKeyEvent& key) {
  return key.key() == Qt::Key_Down && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

bool RecentBatchMenuOpensUpwards(int workAreaBottom, const QRect& buttonOnScreen, int rowHeight, int itemCount) {
  const int buttonBottom = buttonOnScreen.y() + buttonOnScreen.height();
  const int freeRows = (workAreaBottom - buttonBottom) / rowHeight;
  return freeRows < itemCount - 1;
}

TMainForm::TMainForm(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store), Pickers_(this) {
  setObjectName("MainForm");
  setWindowTitle("QLN - Quillon");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  // Laid out at the design size, which stays the smallest (or what the style needs to show
  // every control whole, where that is more); the lists and texts take any room won.
  resize(DesignSize);
  setFont(PixelFont(font(), 11));
  BuildFrame();
  AboutForm_ = new TAboutForm(this);
  SelectForm_ = new TSelectForm(Store_, this);
  BuildPages();
  BuildTryPane();
  setMinimumSize(DesignSize);
  RestoreWindowState(*this);
  RestoreTryPane();
  // Files and folders dropped anywhere on the window become sources of the current profile.
  setAcceptDrops(true);
  InstallStoreCallbacks();
  RunJob_ = new TRunJob(this);
  ConnectRunJob();
}

TMainForm::~TMainForm() {
  // A run still going reports to nobody; its thread ends before the window's parts go.
  RunJob_->disconnect();
  RunJob_->Wait();
  if (Running_) QGuiApplication::restoreOverrideCursor();
  Store_.Callbacks = TStoreCallbacks();
}

void TMainForm::BuildFrame() {
  TopPanel = Named(new QWidget(this), "TopPanel", "Tool bar");
  MainPanel = Named(new QWidget(this), "MainPanel", "Tabs");
  BottomPanel = Named(new QWidget(this), "BottomPanel", "Status bar");
  TopPanel->setGeometry(0, 0, width(), TopPanelHeight);
  BottomPanel->setGeometry(0, height() - BottomPanelHeight, width(), BottomPanelHeight);

  BuildToolButtons();

  StateStaticText = Named(new QLabel(" Ready", BottomPanel), "StateStaticText", " Ready");
  StateStaticText->setAccessibleDescription("Status");
  StateStaticText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StateStaticText->setFont(PixelFont(font(), 13));
  StateStaticText->setGeometry(4, 6, 425, 19);
  ExeProgressBar = Named(new QProgressBar(BottomPanel), "ExeProgressBar", "Progress");
  ExeProgressBar->setRange(0, 100000);
  ExeProgressBar->setValue(0);
  ExeProgressBar->setTextVisible(false);
  ExeProgressBar->setGeometry(width() - 4 - 332, 6, 332, 19);

  MainSplitter = Named(new QSplitter(Qt::Horizontal, MainPanel), "MainSplitter", "Tabs and Try pane");
  MainSplitter->setChildrenCollapsible(false);
  MainPageControl = Named(new QTabWidget(MainSplitter), "MainPageControl", "Tabs");
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(MainSplitter);
  // The window's least size is set where the tabs' frame is known (KeepPagesWhole).
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  // The panels keep their heights; the tool buttons and the progress bar stay at the right
  // edge, the header and the status line take the width won.
  auto* top = new TAnchorLayout(TopPanel, {DesignSize.width(), TopPanelHeight});
  top->Anchor(BatchProfileStaticText, TGrow::Stretch, TGrow::Stay);
  for (QPushButton* button :
       {BatchOpenBitBtn, ProfileExeBitBtn, PreviewBitBtn, BatchExeBitBtn, PreviewBatchBitBtn, UndoBitBtn, StopBitBtn})
    top->Anchor(button, TGrow::Follow, TGrow::Stay);
  auto* bottom = new TAnchorLayout(BottomPanel, {DesignSize.width(), BottomPanelHeight});
  bottom->Anchor(StateStaticText, TGrow::Stretch, TGrow::Stay);
  bottom->Anchor(ExeProgressBar, TGrow::Follow, TGrow::Stay);
  for (QWidget* panel : {TopPanel, BottomPanel}) panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  frame->addWidget(TopPanel);
  frame->addWidget(MainPanel, 1);
  frame->addWidget(BottomPanel);
  // The header fits its names into the room it has, which changes with the window.
  BatchProfileStaticText->installEventFilter(this);
}

void TMainForm::BuildToolButtons() {
  constexpr int ButtonTop = 11;
  constexpr int Gap = 4;
  AboutBitBtn = Named(new QPushButton("About", TopPanel), "AboutBitBtn", "About");
  AboutBitBtn->setGeometry(8, ButtonTop, 41, 25);
  BatchProfileStaticText = Named(new QLabel("<Batch> : <Profile>", TopPanel), "BatchProfileStaticText",
                                 "<Batch> : <Profile>", "Batch : Profile");
  BatchProfileStaticText->setFont(PixelFont(font(), HeaderPixelSize, true));
  BatchProfileStaticText->setTextFormat(Qt::PlainText);
  BatchProfileStaticText->setGeometry(57, 13, 476, 20);

  // The picture buttons hug the right edge, in the order open, run profile, preview it, run
  // batch, preview it, undo, stop.
  StopBitBtn = Named(new QPushButton(TopPanel), "StopBitBtn", "Stop Run", "Stop the run (Esc)");
  StopBitBtn->setGeometry(width() - 8 - 25, ButtonTop, 25, 25);
  StopBitBtn->setEnabled(false);
  UndoBitBtn = Named(new QPushButton(TopPanel), "UndoBitBtn", "Undo last run",
                     "Undo last run: its files back as they were before it");
  UndoBitBtn->setGeometry(StopBitBtn->x() - Gap - 25, ButtonTop, 25, 25);
  PreviewBatchBitBtn = Named(new QPushButton(TopPanel), "PreviewBatchBitBtn", "Preview batch",
                             "Preview batch: what a run of the whole batch would change, writing nothing");
  PreviewBatchBitBtn->setGeometry(UndoBitBtn->x() - Gap - 33, ButtonTop, 33, 25);
  BatchExeBitBtn = Named(new QPushButton(TopPanel), "BatchExeBitBtn", "Start Batch", "Start Batch");
  BatchExeBitBtn->setGeometry(PreviewBatchBitBtn->x() - Gap - 45, ButtonTop, 45, 25);
  PreviewBitBtn = Named(new QPushButton(TopPanel), "PreviewBitBtn", "Preview profile",
                        "Preview profile: what a run would change, writing nothing");
  PreviewBitBtn->setGeometry(BatchExeBitBtn->x() - Gap - 25, ButtonTop, 25, 25);
  ProfileExeBitBtn = Named(new QPushButton(TopPanel), "ProfileExeBitBtn", "Start Profile", "Start Profile");
  ProfileExeBitBtn->setGeometry(PreviewBitBtn->x() - Gap - 25, ButtonTop, 25, 25);
  BatchOpenBitBtn = Named(new QPushButton(TopPanel), "BatchOpenBitBtn", "Open Batch", "Open Batch");
  BatchOpenBitBtn->setGeometry(ProfileExeBitBtn->x() - Gap - 37, ButtonTop, 37, 25);
  DrawGlyphs();
  // Tab order follows the panel from left to right.
  setTabOrder(AboutBitBtn, BatchOpenBitBtn);
  setTabOrder(BatchOpenBitBtn, ProfileExeBitBtn);
  setTabOrder(ProfileExeBitBtn, PreviewBitBtn);
  setTabOrder(PreviewBitBtn, BatchExeBitBtn);
  setTabOrder(BatchExeBitBtn, PreviewBatchBitBtn);
  setTabOrder(PreviewBatchBitBtn, UndoBitBtn);
  setTabOrder(UndoBitBtn, StopBitBtn);
  BatchOpenBitBtn->setMouseTracking(true);
  BatchOpenBitBtn->installEventFilter(this);

  OpenBatchPopupMenu = Named(new QMenu(this), "OpenBatchPopupMenu", "Recent batches");
  for (int n = 1; n <= TBatchTab::RecentBatchLimit; ++n) {
    QAction* item = OpenBatchPopupMenu->addAction(QString("o%1").arg(n));
    item->setObjectName(QString("OpenInfo%1MenuItem").arg(n));
    connect(item, &QAction::triggered, this, [this, n] { OpenInfoMenuItemClick(n); });
    OpenInfoMenuItems[static_cast<std::size_t>(n - 1)] = item;
  }

  connect(AboutBitBtn, &QPushButton::clicked, this, &TMainForm::AboutBitBtnClick);
  connect(BatchOpenBitBtn, &QPushButton::clicked, this, &TMainForm::BatchOpenBitBtnClick);
  connect(ProfileExeBitBtn, &QPushButton::clicked, this, &TMainForm::ProfileExeBitBtnClick);
  connect(BatchExeBitBtn, &QPushButton::clicked, this, &TMainForm::BatchExeBitBtnClick);
  connect(PreviewBitBtn, &QPushButton::clicked, this, &TMainForm::PreviewBitBtnClick);
  connect(PreviewBatchBitBtn, &QPushButton::clicked, this, &TMainForm::PreviewBatchBitBtnClick);
  connect(UndoBitBtn, &QPushButton::clicked, this, &TMainForm::UndoBitBtnClick);
  connect(StopBitBtn, &QPushButton::clicked, this, &TMainForm::StopBitBtnClick);
  // Escape stops at once, wherever the focus is (during a run it is nowhere: the tabs are
  // disabled); a button's own shortcut would click it only after its animation. Like the
  // button it is there only during a run, so it never takes Escape from anything else.
  StopShortcut_ = new QShortcut(Qt::Key_Escape, this);
  StopShortcut_->setEnabled(false);
  connect(StopShortcut_, &QShortcut::activated, this, &TMainForm::StopBitBtnClick);
}

void TMainForm::SetStopEnabled(bool enabled) {
  StopBitBtn->setEnabled(enabled);
  StopShortcut_->setEnabled(enabled);
}

void TMainForm::DrawGlyphs() {
  struct TGlyph {
    QPushButton* Button;
    QIcon (*Draw)(const QPalette&);
  };
  for (const TGlyph& glyph : {TGlyph{BatchOpenBitBtn, OpenBatchGlyph}, TGlyph{ProfileExeBitBtn, StartProfileGlyph},
                              TGlyph{PreviewBitBtn, PreviewGlyph}, TGlyph{BatchExeBitBtn, StartBatchGlyph},
                              TGlyph{PreviewBatchBitBtn, PreviewBatchGlyph}, TGlyph{UndoBitBtn, UndoRunGlyph},
                              TGlyph{StopBitBtn, StopRunGlyph}}) {
    // The window's palette: a change reaches the window before the buttons in it.
    const QIcon icon = glyph.Draw(palette());
    glyph.Button->setIcon(icon);
    glyph.Button->setIconSize(icon.availableSizes().value(0));
  }
}

void TMainForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A desktop that turns dark (or light) gets glyphs drawn for it.
  if (event->type() == QEvent::PaletteChange && StopBitBtn) DrawGlyphs();
}

void TMainForm::BuildPages() {
  // Each page is made inside the tab control, so that its controls are measured in the
  // window's font, and in the tabs' order.
  Rows_ = new TSourceTargetRows(Store_, this);
  QWidget* const pages[] = {BatchTab_ = new TBatchTab(Store_, *SelectForm_, MainPageControl),
                            SourceTab_ = new TSourceTab(Store_, *Rows_, Pickers_, MainPageControl),
                            RangeTab_ = new TRangeTab(Store_, MainPageControl),
                            TriggersTab_ = new TTriggersTab(Store_, MainPageControl),
                            SelectionTab_ = new TSelectionTab(Store_, MainPageControl),
                            ActionTab_ = new TActionTab(Store_, MainPageControl),
                            TargetTab_ = new TTargetTab(Store_, *Rows_, Pickers_, MainPageControl),
                            LogTab_ = new TLogTab(MainPageControl),
                            PreviewTab_ = new TPreviewTab(MainPageControl)};
  for (std::size_t index = 0; index < std::size(TabPages); ++index) {
    // A screen reader names the page after its tab.
    MainPageControl->addTab(Named(pages[index], TabPages[index].Name, TabPages[index].Caption),
                            TabPages[index].Caption);
  }

  // The range and the triggers are stored together: neither stored, both can be.
  connect(RangeTab_, &TRangeTab::NeverApplied, TriggersTab_, &TTriggersTab::OfferApply);
  connect(TriggersTab_, &TTriggersTab::NeverApplied, RangeTab_, &TRangeTab::OfferApply);

  connect(BatchTab_, &TBatchTab::NamesChanged, this, &TMainForm::RefreshHeader);
  connect(BatchTab_, &TBatchTab::ProfileChosen, this, &TMainForm::ReloadVisibleTab);
  connect(PreviewTab_, &TPreviewTab::Status, this,
          [this](const QString& text) { Store_.Callbacks.Status(text.toStdString()); });

  MainPageControl->setCurrentIndex(BatchTab);
  connect(MainPageControl, &QTabWidget::currentChanged, this, &TMainForm::MainPageControlChange);
}

void TMainForm::InstallStoreCallbacks() {
  Store_.Callbacks.ShowStatus = [this](const std::string& text) {
    StateStaticText->setText(QString::fromStdString(text));
    NameAsShown(*StateStaticText);
    StateStaticText->repaint();
  };
  Store_.Callbacks.SetWaitCursor = [](bool on) {
    if (on)
      QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  };
  Store_.Callbacks.ShowError = [this](const std::string& text) {
    TDialogSeam::Message(this, QMessageBox::Critical, QString::fromStdString(text));
  };
  Store_.Callbacks.ShowWarning = [this](const std::string& text) {
    TDialogSeam::Message(this, QMessageBox::Warning, QString::fromStdString(text));
  };
  Store_.Callbacks.AskYesNo = [this](const std::string& text) {
    return TDialogSeam::Message(this, QMessageBox::Question, QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
}

void TMainForm::ConnectRunJob() {
  // The job's signals come from the run's thread and are queued here, in order.
  connect(RunJob_, &TRunJob::LogLine, LogTab_, &TLogTab::AppendLine);
  connect(RunJob_, &TRunJob::Position, ExeProgressBar, &QProgressBar::setValue);
  connect(RunJob_, &TRunJob::Finished, this, &TMainForm::RunFinished);
  connect(RunJob_, &TRunJob::PreviewReady, PreviewTab_, &TPreviewTab::Show);
  connect(RunJob_, &TRunJob::FilesDone, this, [this] {
    for (const TFileRow& row : RunJob_->TakeFilesDone()) {
      Tally_.Add(row);
      if (RunKind_ == TRunKind::Preview)
        PreviewTab_->AddFile(row);
      else
        LogTab_->AddFile(row);
    }
  });
}

bool TMainForm::OpenDatabase() {
  try {
    Store_.SQLiteConnect.Open();
  } catch (...) {
    Store_.Callbacks.Error(CaughtErrorText() + "\n");
    return false;
  }
  return Store_.CheckDatabase() && Store_.CreateTables();
}

void TMainForm::FormShow() {
  OverOpenArrow_ = false;
  RecentBatchIDs_.clear();
  RecentBatchNames_.clear();
  if (!OpenDatabase()) {
    close();
    QApplication::exit(0);
  }
}

void TMainForm::FormClose(QCloseEvent* event) {
  if (Running_) {
    // The run has the database and its files in hand; the window goes when it has ended.
    CloseAfterRun_ = true;
    event->ignore();
    return;
  }
  SaveWindowState(*this);
  SaveTryPane();
  Store_.SQLiteConnect.Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  event->accept();
}

void TMainForm::OpenBatch(int batchId, bool selectFirst) { BatchTab_->OpenBatch(batchId, selectFirst); }

int TMainForm::CurrentBatchID() const { return BatchTab_->CurrentBatchID(); }

int TMainForm::CurrentProfileID() const { return BatchTab_->CurrentProfileID(); }

void TMainForm::RefreshHeader() {
  std::string text;
  Store_.GetBatchProfileNames(Store_.SQLQuery, CurrentBatchID(), CurrentProfileID(), text);
  HeaderText_ = QString::fromStdString(text);
  FitHeader();
  PreviewTab_->ForgetOther(CurrentBatchID(), CurrentProfileID());
}

void TMainForm::FitHeader() {
  // Until the first refresh the header keeps its design caption.
  if (HeaderText_.isNull()) return;
  // Two long names would not fit the header at its size; it shows them smaller instead.
  ShowFitting(*BatchProfileStaticText, HeaderText_, HeaderPixelSize, HeaderSmallestPixelSize);
  NameAsShown(*BatchProfileStaticText);
}

void TMainForm::MainPageControlChange(int index) {
  switch (index) {
    case SourceTab:
      SourceTab_->Load(CurrentProfileID());
      break;
    case RangeTab:
      RangeTab_->Load(CurrentProfileID());
      break;
    case TriggersTab:
      TriggersTab_->Load(CurrentProfileID());
      break;
    case SelectionTab:
      SelectionTab_->Load(CurrentProfileID());
      break;
    case ActionTab:
      ActionTab_->Load(CurrentProfileID());
      break;
    case TargetTab:
      TargetTab_->Load(CurrentProfileID());
      break;
    default:
      break;
  }
}

void TMainForm::ReloadVisibleTab() {
  const int index = MainPageControl->currentIndex();
  if (index == SourceTab || index == TargetTab)
    Rows_->Load(CurrentProfileID(), -1);
  else
    MainPageControlChange(index);
}

// ---- The tool buttons and the recent-batches menu ----

void TMainForm::FillRecentBatchMenu() {
  Store_.ReadRecentBatches(Store_.SQLQuery, RecentBatchIDs_, RecentBatchNames_, TBatchTab::RecentBatchLimit);
  for (std::size_t n = 0; n < OpenInfoMenuItems.size(); ++n) {
    QAction* item = OpenInfoMenuItems[n];
    const bool shown = n < RecentBatchNames_.size();
    // "&" would become a mnemonic in a menu; a batch name shows as it is.
    if (shown) item->setText(QString::fromStdString(RecentBatchNames_[n]).replace("&", "&&"));
    item->setVisible(shown);
  }
}

void TMainForm::ShowRecentBatchMenu(QPushButton* button, QMenu* menu, int rowHeight) {
  FillRecentBatchMenu();
  // A menu without a visible item would come up as a speck that takes the next click or
  // key unseen; with nothing to offer it stays closed.
  if (RecentBatchIDs_.empty()) return;
  const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect workArea = screen ? screen->availableGeometry() : QRect(onScreen.topLeft(), QSize(0, 10000));
  const int workAreaBottom = workArea.y() + workArea.height();
  const QSize size = menu->sizeHint();
  const int left = onScreen.x() + onScreen.width() - size.width();
  if (RecentBatchMenuOpensUpwards(workAreaBottom, onScreen, rowHeight, static_cast<int>(menu->actions().size())))
    menu->popup(QPoint(left, onScreen.y() - size.height()));
  else
    menu->popup(QPoint(left, onScreen.y() + onScreen.height()));
}

void TMainForm::OpenInfoMenuItemClick(int item) {
  const std::size_t index = static_cast<std::size_t>(item - 1);
  if (index < RecentBatchIDs_.size()) OpenBatch(static_cast<int>(StrToInt(RecentBatchIDs_[index])), true);
}

void TMainForm::BatchOpenBitBtnClick() {
  if (OverOpenArrow_) {
    ShowRecentBatchMenu(BatchOpenBitBtn, OpenBatchPopupMenu, RecentMenuRowHeight);
    return;
  }
  if (SelectForm_->SelectFromList(250, 300, "Select Batch", TCatalogueKind::Batches))
    OpenBatch(SelectForm_->SelectedID, true);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == BatchProfileStaticText && event->type() == QEvent::Resize) FitHeader();
  if (watched == BatchOpenBitBtn) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
        OverOpenArrow_ = static_cast<QMouseEvent*>(event)->position().x() > OpenArrowStart;
        break;
      case QEvent::Leave:
        OverOpenArrow_ = false;
        break;
      case QEvent::KeyPress:
        // A button moves the focus on with the arrow keys; this one keeps it, as its menu
        // opens when the key is released.
        if (IsMenuKey(*static_cast<QKeyEvent*>(event))) return true;
        break;
      case QEvent::KeyRelease:
        if (IsMenuKey(*static_cast<QKeyEvent*>(event)) && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
          ShowRecentBatchMenu(BatchOpenBitBtn, OpenBatchPopupMenu, RecentMenuRowHeight);
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::AboutBitBtnClick() {
  AboutForm_->ShowAbout("About QLN", "Quillon text tools", "QLN", "", "Version 1.00",
                        "Rewrites text files by stored rules.");
}

// ---- Runs ----

void TMainForm::ProfileExeBitBtnClick() { StartRun(false); }

void TMainForm::BatchExeBitBtnClick() { StartRun(true); }

void TMainForm::PreviewBitBtnClick() { StartRun(false, true); }

void TMainForm::PreviewBatchBitBtnClick() { StartRun(true, true); }

void TMainForm::StartRun(bool isBatch, bool preview) {
  const int id = isBatch ? CurrentBatchID() : CurrentProfileID();
  if (id == 0 || Running_) return;
  // The name first: the store says what it reads in the status line, which then says the run's.
  const QString running = preview
                              ? QString(" Previewing…")
                              : QString(isBatch ? " Running batch " : " Running profile ") + RunName(isBatch, id) + "…";
  EnterRun(preview ? TRunKind::Preview : TRunKind::Run, running);
  SetStopEnabled(true);
  // The window's connection was opened when it was first shown: the path is the one in use.
  if (preview) {
    PreviewTab_->Expect(isBatch, id);
    RunJob_->StartPreview(isBatch, id, Store_.SQLiteConnect.DatabasePath);
  } else {
    RunJob_->Start(isBatch, id, Store_.SQLiteConnect.DatabasePath);
  }
}

QString TMainForm::RunName(bool isBatch, int id) {
  // The names read as the header reads them, without the other's place.
  std::string text;
  Store_.GetBatchProfileNames(Store_.SQLQuery, isBatch ? id : 0, isBatch ? 0 : id, text);
  const std::string none = "<>", between = " : ";
  const std::size_t cut = between.size() + none.size();
  if (text.size() < cut) return QString();
  return QString::fromStdString(isBatch ? text.substr(0, text.size() - cut) : text.substr(cut));
}

void TMainForm::EnterRun(TRunKind kind, const QString& status) {
  Running_ = true;
  RunKind_ = kind;
  Tally_ = TRunTally();
  SetStartButtonsEnabled(false);
  Store_.Callbacks.Status(status.toStdString());
  LogTab_->Clear();
  const bool preview = kind == TRunKind::Preview;
  if (preview) PreviewTab_->Clear();
  MainPageControl->setCurrentIndex(preview ? PreviewTab : LogTab);
  if (preview)
    PreviewTab_->TakeFocus();
  else
    LogTab_->TakeFocus();
  MainPageControl->setEnabled(false);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainForm::SetStartButtonsEnabled(bool enabled) {
  for (QPushButton* button :
       {BatchOpenBitBtn, ProfileExeBitBtn, PreviewBitBtn, BatchExeBitBtn, PreviewBatchBitBtn, UndoBitBtn})
    button->setEnabled(enabled);
}

void TMainForm::StopBitBtnClick() {
  if (!Running_ || !StopBitBtn->isEnabled()) return;
  // Once is enough: the run ends at its next file or block.
  SetStopEnabled(false);
  RunJob_->Stop();
}

void TMainForm::RunFinished(bool ok, bool stopped) {
  SetStopEnabled(false);
  // The files done came before the end: the list shows them all with the status line's count.
  LogTab_->ShowAllFiles();
  PreviewTab_->ShowAllFiles();
  // Said before a message box comes up, so that it is there while the box is read.
  const QString outcome = RunKind_ != TRunKind::Undo
                              ? Tally_.Outcome(ok, stopped, RunKind_ == TRunKind::Preview ? "Preview" : "Log")
                          : ok ? QString(" Done: run %1 undone.").arg(UndoneRun_)
                               : QString(" Failed: not every file came back (see Log)");
  Store_.Callbacks.Status(outcome.toStdString());
  // A stop is no error: the log says where the run stopped, and the bar starts afresh.
  if (stopped) {
    ExeProgressBar->setValue(0);
  } else if (!ok && RunKind_ == TRunKind::Undo) {
    TDialogSeam::Message(this, QMessageBox::Warning, "Not every file came back.\nSee Log tab.");
  } else if (!ok && RunKind_ == TRunKind::Preview) {
    // The Preview tab shows the failures where they came.
    TDialogSeam::Message(this, QMessageBox::Critical, "Errors have occurred.\nSee Preview tab.");
  } else if (!ok) {
    TDialogSeam::Message(this, QMessageBox::Critical, "Errors have occurred.\nSee Log tab.");
  }
  QGuiApplication::restoreOverrideCursor();
  SetStartButtonsEnabled(true);
  MainPageControl->setEnabled(true);
  if (RunKind_ == TRunKind::Preview)
    PreviewTab_->TakeFocus();
  else
    LogTab_->TakeFocus();
  Running_ = false;
  // A close asked for during the run happens now, unless the run failed: then the user
  // stays with the log that says why. A stopped run failed nothing.
  if (CloseAfterRun_) {
    CloseAfterRun_ = false;
    if (ok || stopped) close();
  }
}

// ---- Dropped files ----

namespace {

// The local files and folders `data` carries, in its order.
QStringList DroppedPaths(const QMimeData* data) {
  QStringList paths;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!Running_ && !DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedPaths(event->mimeData());
  if (Running_ || paths.isEmpty()) return;
  event->acceptProposedAction();
  // The rows show where they go; the tab shows the current profile's rows first.
  MainPageControl->setCurrentIndex(SourceTab);
  SourceTab_->AddDropped(paths);
}

// ---- Showing and closing ----

void TMainForm::KeepPagesWhole() {
  // What the window takes around a page (panels, tab bar, frames) is the style's.
  const QSize around = size() - MainPageControl->currentWidget()->size();
  QSize page = TabPageDesignSize;
  for (int index = 0; index < MainPageControl->count(); ++index)
    page = page.expandedTo(MainPageControl->widget(index)->minimumSizeHint());
  // The tabs keep that room beside the Try pane too.
  MainPageControl->setMinimumSize(page + MainPageControl->size() - MainPageControl->currentWidget()->size());
  TabsLeast_ = (page + around).expandedTo(DesignSize);
  setMinimumSize(TabsLeast_);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (Shown_) return;
  Shown_ = true;
  KeepPagesWhole();
  PlaceTryPane();
  // After the window is on screen, so the checks' messages have it as their parent.
  QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::closeEvent(QCloseEvent* event) { FormClose(event); }

}  // namespace qln
