#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Mainunit.h"
#include "ui/Trypane.h"
#include "ui/Windowstate.h"
#include "ui/tabs/Actiontab.h"
#include "ui/tabs/Batchtab.h"
#include "ui/tabs/Rangetab.h"
#include "ui/tabs/Rulecontrols.h"
#include "ui/tabs/Selectiontab.h"
#include "ui/tabs/Sourcetargetrows.h"
#include "ui/tabs/Triggerstab.h"

// The Try pane beside the tabs: where it stands, the room it takes, the keys that reach
// it, and the rules it is given, read from the rule tabs as they stand.

namespace qln {

namespace {

// The least room of the pane, and what it takes when it first opens beside or below the tabs.
constexpr QSize TryLeast(320, 200);
constexpr int FirstTryWidth = 420, FirstTryHeight = 260, BesideExtraHeight = 200;

}  // namespace

void TMainForm::BuildTryPane() {
  TryBitBtn = Named(new QToolButton(MainPageControl), "TryBitBtn", "Try it",
                    "Try it: the profile's rules as the tabs show them, on a sample text (F9)");
  TryBitBtn->setText("Try it");
  TryBitBtn->setCheckable(true);
  MainPageControl->setCornerWidget(TryBitBtn, Qt::TopRightCorner);
  TryPane_ = new TTryPane(
      Pickers_, [this] { return RulesToTry(); }, MainSplitter);
  TryPane_->setMinimumSize(TryLeast);
  TryPane_->hide();
  MainSplitter->setStretchFactor(0, 1);
  MainSplitter->setStretchFactor(1, 0);
  connect(MainSplitter, &QSplitter::splitterMoved, this, [this] {
    if (!TryPane_->isVisible()) return;
    if (MainSplitter->orientation() == Qt::Horizontal)
      TryWidth_ = TryPane_->width();
    else
      TryHeight_ = TryPane_->height();
  });
  connect(TryPane_, &TTryPane::Status, this,
          [this](const QString& text) { Store_.Callbacks.Status(text.toStdString()); });
  connect(TryBitBtn, &QToolButton::toggled, this, &TMainForm::ShowTryPane);
  TryShortcut_ = new QShortcut(Qt::Key_F9, this);
  connect(TryShortcut_, &QShortcut::activated, TryBitBtn, &QToolButton::toggle);
  SideShortcut_ = new QShortcut(Qt::Key_F6, this);
  SideBackShortcut_ = new QShortcut(Qt::SHIFT | Qt::Key_F6, this);
  for (QShortcut* side : {SideShortcut_, SideBackShortcut_})
    connect(side, &QShortcut::activated, this, &TMainForm::SwitchTabsAndPane);

  // Every change of a rule tab's control, before Apply: a key typed, a box checked, a
  // choice made. The pane reads the tabs afresh when it tries, whatever control it was.
  for (QWidget* tab : std::initializer_list<QWidget*>{RangeTab_, TriggersTab_, SelectionTab_, ActionTab_}) {
    for (QLineEdit* edit : tab->findChildren<QLineEdit*>())
      connect(edit, &QLineEdit::textChanged, TryPane_, &TTryPane::Changed);
    for (QAbstractButton* button : tab->findChildren<QAbstractButton*>())
      connect(button, &QAbstractButton::toggled, TryPane_, &TTryPane::Changed);
    for (QComboBox* combo : tab->findChildren<QComboBox*>())
      connect(combo, &QComboBox::currentIndexChanged, TryPane_, &TTryPane::Changed);
  }
  // Another profile, or another row: the sample is read in its coding.
  connect(BatchTab_, &TBatchTab::ProfileChosen, this, [this] {
    if (!TryOpen_) return;
    PrepareTry();
    TryPane_->Changed();
  });
  const auto rowsChanged = [this] {
    if (!TryOpen_) return;
    ReadTryRow();
    TryPane_->Changed();
  };
  connect(Rows_, &TSourceTargetRows::Read, this, rowsChanged);
  connect(Rows_, &TSourceTargetRows::Chosen, this, rowsChanged);
}

void TMainForm::ShowTryPane(bool open) {
  if (open == TryOpen_) return;
  TryOpen_ = open;
  TryBitBtn->setChecked(open);
  // Before the window is first shown, its state is only taken: it is placed then.
  if (!Shown_) return;
  const bool free = !isMaximized() && !isFullScreen();
  if (!open) {
    if (TryPane_->isAncestorOf(QApplication::focusWidget())) MainPageControl->setFocus(Qt::OtherFocusReason);
    TryPane_->hide();
    PlaceTryPane();
    // The room taken for the pane goes back.
    const QSize grown = TryGrown_.expandedTo(QSize(0, 0));
    if (free && !grown.isNull()) resize((size() - grown).expandedTo(minimumSize()));
    TryGrown_ = QSize(0, 0);
    return;
  }
  PrepareTry();
  if (free) {
    // Beside the tabs where the screen has the room for both, else below them.
    const QScreen* shown = screen();
    const QRect work = shown ? shown->availableGeometry() : QRect(QPoint(0, 0), size() * 2);
    const QSize frame = frameGeometry().size() - size();
    const QSize most = work.size() - frame;
    const int besideWidth = TabsLeast_.width() + MainSplitter->handleWidth() + TryLeast.width();
    QSize wanted = size();
    if (most.width() >= besideWidth) {
      wanted.setWidth(
          std::max(width() + MainSplitter->handleWidth() + (TryWidth_ > 0 ? TryWidth_ : FirstTryWidth), besideWidth));
      // The sample and the result one above the other want more height than the tabs.
      wanted.setHeight(std::max(height(), TabsLeast_.height() + BesideExtraHeight));
    } else {
      wanted.setHeight(height() + MainSplitter->handleWidth() + (TryHeight_ > 0 ? TryHeight_ : FirstTryHeight));
    }
    wanted = wanted.boundedTo(most);
    TryGrown_ = wanted - size();
    resize(wanted);
    // Kept on the screen: a window grown past its edge moves back in.
    QRect placed = frameGeometry();
    placed.moveRight(std::min(placed.right(), work.right()));
    placed.moveBottom(std::min(placed.bottom(), work.bottom()));
    move(std::max(placed.left(), work.left()), std::max(placed.top(), work.top()));
  }
  TryPane_->show();
  PlaceTryPane();
  TryPane_->TakeFocus();
}

void TMainForm::PlaceTryPane() {
  if (!Shown_) return;
  if (!TryOpen_) {
    setMinimumSize(TabsLeast_);
    return;
  }
  TryPane_->show();
  const int handle = MainSplitter->handleWidth();
  const bool beside = width() >= TabsLeast_.width() + handle + TryLeast.width();
  const Qt::Orientation orientation = beside ? Qt::Horizontal : Qt::Vertical;
  const bool turned = MainSplitter->orientation() != orientation;
  MainSplitter->setOrientation(orientation);
  // Below the tabs the window is as high as both need.
  setMinimumSize(beside ? TabsLeast_ : TabsLeast_ + QSize(0, handle + TryLeast.height()));
  const int whole = beside ? MainSplitter->width() : MainSplitter->height();
  int& extent = beside ? TryWidth_ : TryHeight_;
  if (extent <= 0) extent = beside ? FirstTryWidth : FirstTryHeight;
  const int least = beside ? TryLeast.width() : TryLeast.height();
  const int tabs = beside ? MainPageControl->minimumWidth() : MainPageControl->minimumHeight();
  const int pane = std::clamp(extent, least, std::max(least, whole - handle - tabs));
  if (turned || (beside ? TryPane_->width() : TryPane_->height()) != pane)
    MainSplitter->setSizes({whole - handle - pane, pane});
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A window made narrow has the pane below the tabs, a wide one beside them.
  if (TryOpen_ && TryPane_->isVisible()) {
    const bool beside = width() >= TabsLeast_.width() + MainSplitter->handleWidth() + TryLeast.width();
    if (beside != (MainSplitter->orientation() == Qt::Horizontal)) PlaceTryPane();
  }
}

void TMainForm::PrepareTry() {
  // A run has the database: the tabs stay as they are, and so does the coding.
  if (Running_) return;
  // A tab that shows another profile's settings (not shown since the current one was
  // chosen) shows its stored ones; one that shows the current profile keeps what it shows.
  const int profile = CurrentProfileID();
  if (RangeTab_->ProfileID() != profile) RangeTab_->Load(profile);
  if (TriggersTab_->ProfileID() != profile) TriggersTab_->Load(profile);
  if (SelectionTab_->ProfileID() != profile) SelectionTab_->Load(profile);
  if (ActionTab_->ProfileID() != profile) ActionTab_->Load(profile);
  if (Rows_->ProfileID() != profile) Rows_->Load(profile, -1);
  ReadTryRow();
}

void TMainForm::ReadTryRow() {
  TryRow_ = 0;
  TryCoding_ = DefaultCoding;
  TryRowSource_.clear();
  const int profile = CurrentProfileID();
  if (Running_ || profile == 0 || Rows_->ProfileID() != profile || Rows_->Count() == 0) return;
  // The row chosen in the Source or Target list, else the first.
  const int row = Rows_->ChosenRow() >= 0 && Rows_->ChosenRow() < Rows_->Count() ? Rows_->ChosenRow() : 0;
  TSourceTarget settings;
  int order = 0;
  if (!Store_.ReadSource(Store_.SQLQuery, TProfileId(profile), Rows_->RowAt(row), settings, order)) return;
  TryRow_ = row + 1;
  TryCoding_ = settings.SATcoding;
  TryRowSource_ = QString::fromStdString(settings.SATsource);
  if (settings.SATisDir != RowIsFile && !TryRowSource_.endsWith('/')) TryRowSource_ += '/';
}

TTryRules TMainForm::RulesToTry() const {
  TTryRules rules;
  rules.Coding = TryCoding_;
  rules.Row = TryRow_;
  rules.RowSource = TryRowSource_;
  // The tabs in their order: the first that Apply would refuse says why.
  const char* tab = "Range";
  try {
    rules.Rules.Range = RangeTab_->Shown();
    tab = "Triggers";
    rules.Rules.Triggers = TriggersTab_->Shown();
    tab = "Selection";
    rules.Rules.Selection = SelectionTab_->Shown();
    tab = "Action";
    rules.Rules.Action = ActionTab_->Shown();
  } catch (const std::invalid_argument& error) {
    rules.Refused = QString("%1: %2").arg(tab, RefusalText(error));
  }
  return rules;
}

void TMainForm::SwitchTabsAndPane() {
  if (!TryOpen_) return;
  QWidget* focus = QApplication::focusWidget();
  if (!TryPane_->isAncestorOf(focus)) {
    TabsFocus_ = focus;
    TryPane_->TakeFocus();
    return;
  }
  // Back where the focus was in the tabs, while that is still there to take it.
  QWidget* back = TabsFocus_;
  if (back && back->isVisible() && back->isEnabled() && MainPageControl->isAncestorOf(back))
    back->setFocus(Qt::ShortcutFocusReason);
  else
    MainPageControl->setFocus(Qt::ShortcutFocusReason);
}

void TMainForm::RestoreTryPane() {
  const TTryPaneState state = RestoreTryPaneState();
  TryWidth_ = state.Width;
  TryHeight_ = state.Height;
  TryPane_->Split()->restoreState(state.Split);
  if (!state.Open) return;
  // The window's size kept holds the pane already.
  ShowTryPane(true);
  TryGrown_ = state.Grown;
}

void TMainForm::SaveTryPane() const {
  SaveTryPaneState({.Open = TryOpen_,
                    .Grown = TryGrown_,
                    .Width = TryWidth_,
                    .Height = TryHeight_,
                    .Split = TryPane_->Split()->saveState()});
}

}  // namespace qln
