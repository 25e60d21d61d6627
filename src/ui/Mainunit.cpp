#include "ui/Mainunit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"

namespace qln {

namespace {

// The tabs in index order: design name (also the page's objectName) and caption.
struct TTabPage {
  const char* Name;
  const char* Caption;
};
constexpr TTabPage TabPages[] = {{"BaPg", "Batch"},     {"SoPg", "Source"}, {"RaPg", "Range"},
                                 {"TrPg", "Triggers"},  {"SePg", "Selection"}, {"AcPg", "Action"},
                                 {"TaPg", "Target"},    {"LoPg", "Log"}};
constexpr int RecentBatchLimit = 5;

enum TTabIndex { BatchTab, SourceTab, RangeTab, TriggersTab, SelectionTab, ActionTab, TargetTab, LogTab };

}  // namespace

TMainForm::TMainForm(TMainDataModule& store, QWidget* parent) : QWidget(parent), Store_(store) {
  setObjectName("MainForm");
  setWindowTitle("QLN - Quillon");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(784, 322);
  QFont font = this->font();
  font.setPixelSize(11);
  setFont(font);
  BuildFrame();
  BuildPages();
  InstallStoreCallbacks();
}

TMainForm::~TMainForm() { Store_.Callbacks = TStoreCallbacks(); }

void TMainForm::BuildFrame() {
  TopPanel = Named(new QWidget(this), "TopPanel", "Tool bar");
  MainPanel = Named(new QWidget(this), "MainPanel", "Tabs");
  BottomPanel = Named(new QWidget(this), "BottomPanel", "Status bar");
  TopPanel->setGeometry(0, 0, width(), 46);
  BottomPanel->setGeometry(0, height() - 32, width(), 32);
  MainPanel->setGeometry(0, 46, width(), height() - 46 - 32);

  BatchProfileStaticText = Named(new QLabel("<Batch> : <Profile>", TopPanel), "BatchProfileStaticText",
                                 "Batch : Profile", "Batch : Profile");
  StateStaticText = Named(new QLabel(" Ready", BottomPanel), "StateStaticText", "Status");
  StateStaticText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StateStaticText->setGeometry(4, 6, 425, 19);
  ExeProgressBar = Named(new QProgressBar(BottomPanel), "ExeProgressBar", "Progress");
  ExeProgressBar->setRange(0, 100000);
  ExeProgressBar->setGeometry(width() - 4 - 332, 6, 332, 19);

  MainPageControl = Named(new QTabWidget(MainPanel), "MainPageControl", "Tabs");
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(MainPageControl);
}

void TMainForm::BuildPages() {
  for (const TTabPage& tab : TabPages) {
    auto* page = new QWidget;
    page->setObjectName(tab.Name);
    MainPageControl->addTab(page, tab.Caption);
  }
  BuildBatchTab(MainPageControl->widget(BatchTab));
  BuildSourceTab(MainPageControl->widget(SourceTab));
  BuildRangeTab(MainPageControl->widget(RangeTab));
  BuildTriggersTab(MainPageControl->widget(TriggersTab));
  BuildSelectionTab(MainPageControl->widget(SelectionTab));
  BuildActionTab(MainPageControl->widget(ActionTab));
  BuildTargetTab(MainPageControl->widget(TargetTab));

  QWidget* logPage = MainPageControl->widget(LogTab);
  LoPgMemo = Named(new QPlainTextEdit(logPage), "LoPgMemo", "Run log");
  LoPgMemo->setReadOnly(true);
  LoPgMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  LoPgMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LoPgMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->addWidget(LoPgMemo);

  MainPageControl->setCurrentIndex(BatchTab);
  connect(MainPageControl, &QTabWidget::currentChanged, this, &TMainForm::MainPageControlChange);
}

void TMainForm::InstallStoreCallbacks() {
  Store_.Callbacks.ShowStatus = [this](const std::string& text) {
    StateStaticText->setText(QString::fromStdString(text));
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

bool TMainForm::OpenDatabase() {
  try {
    Store_.SQLiteConnect.Open();
  } catch (...) {
    Store_.Callbacks.Error(CaughtErrorText() + "\n");
    return false;
  }
  return Store_.CheckDatabase() && Store_.CreateTables();
}

void TMainForm::OpenBatch(int batchId, bool selectFirst) {
  std::string batchName;
  TStringList ids, names;
  if (!Store_.ReadBatchProfiles(Store_.SQLQuery, batchId, batchName, ids, names)) return;
  BaPgBatchNameEdit->setText(QString::fromStdString(batchName));
  BatchProfileIDs = std::move(ids);
  {
    // The list's click runs once, at the end, not also from its selection signal.
    const QSignalBlocker blocker(BaPgProfileListBox);
    BaPgProfileListBox->clear();
    for (const std::string& name : names) BaPgProfileListBox->addItem(QString::fromStdString(name));
    BaPgProfileListBox->setCurrentRow(-1);
  }
  CurrentBatchID = batchId;
  for (QPushButton* button : {BaPgBatchRenameBitBtn, BaPgBatchNewBitBtn, BaPgBatchCopyBitBtn})
    button->setEnabled(false);
  for (QPushButton* button :
       {BaPgProfileUpBitBtn, BaPgProfileDownBitBtn, BaPgProfileRemoveBitBtn, BaPgProfileAddBitBtn})
    button->setEnabled(true);
  RefreshHeader();
  Store_.UpdateRecentBatches(Store_.SQLQuery, batchId, RecentBatchLimit);
  if (BaPgProfileListBox->count() == 0) return;
  if (selectFirst) SelectProfileRow(0);
  BaPgProfileListBoxClick();
}

void TMainForm::RefreshHeader() {
  std::string text;
  Store_.GetBatchProfileNames(Store_.SQLQuery, CurrentBatchID, CurrentProfileID, text);
  BatchProfileStaticText->setText(QString::fromStdString(text));
}

void TMainForm::MainPageControlChange(int index) {
  switch (index) {
    case SourceTab:
      LoadSourceTargetRows(SoPgListBox ? SoPgListBox->currentRow() : -1);
      break;
    case RangeTab:
      LoadRangeTab();
      break;
    case TriggersTab:
      LoadTriggersTab();
      break;
    case SelectionTab:
      LoadSelectionTab();
      break;
    case ActionTab:
      LoadActionTab();
      break;
    case TargetTab:
      LoadSourceTargetRows(TaPgListBox ? TaPgListBox->currentRow() : -1);
      break;
    default:
      break;
  }
}

void TMainForm::ReloadVisibleTab() {
  const int index = MainPageControl->currentIndex();
  if (index == SourceTab || index == TargetTab)
    LoadSourceTargetRows(-1);
  else
    MainPageControlChange(index);
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (Shown_) return;
  Shown_ = true;
  // After the window is on screen, so the checks' messages have it as their parent.
  QTimer::singleShot(0, this, [this] {
    if (!OpenDatabase()) {
      close();
      QApplication::exit(0);
    }
  });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  Store_.SQLiteConnect.Close();
  QWidget::closeEvent(event);
}

}  // namespace qln
