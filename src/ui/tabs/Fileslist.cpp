/*
 * Lists finished files as rows of a tree and lets the user open them or copy their paths. Add
 * queues a row in Rows_; Flush, called by Add, by the batch timer or from outside, moves the queue
 * to Shown_ and builds one item per row. Each item keeps the index of its row in Shown_, so RowOf
 * finds the row however the tree is sorted. Opening, the context menu and the Chosen signal go
 * through RowOf.
 */
#include "ui/tabs/Fileslist.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/Dialogseam.h"

namespace qln {

namespace {

enum TColumn { FileColumn, TargetColumn, ModifiedColumn, StatusColumn };
// The same role number holds the count in the lines column; the two do not clash, as each is read
// from its own column.
constexpr int RowIndexRole = Qt::UserRole;
// Both the wait of a batch and the least time after a flush before Add shows a row at once.
constexpr int BatchMilliseconds = 100;

// A row sorts by the number in the lines column, by text elsewhere.
class TFileItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Compared as text, 10 would come before 9; the count kept as data puts 9 first.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : FileColumn;
    if (column == ModifiedColumn)
      return data(column, Qt::UserRole).toLongLong() < other.data(column, Qt::UserRole).toLongLong();
    return text(column) < other.text(column);
  }
};

}  // namespace

TFilesList::TFilesList(QWidget* parent) : TWholeFrame<QTreeWidget>(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHeaderLabels({"File", "Target", "Lines modified", "Status"});
  // The paths and the status share the width as these shares of it, which the user may
  // change by dragging; the count keeps its width (FitColumns).
  header()->setStretchLastSection(false);
  header()->resizeSection(FileColumn, 260);
  header()->resizeSection(TargetColumn, 260);
  header()->resizeSection(ModifiedColumn, 90);
  header()->resizeSection(StatusColumn, 150);
  setSortingEnabled(true);
  sortByColumn(-1, Qt::AscendingOrder);  // in the order the files were done, until a column is chosen
  Menu_ = new QMenu(this);
  Menu_->setObjectName(objectName() + "Menu");
  Batch_.setSingleShot(true);
  Batch_.setInterval(BatchMilliseconds);
  connect(&Batch_, &QTimer::timeout, this, &TFilesList::Flush);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenRow(item); });
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (const TFileRow* row = RowOf(item)) emit Chosen(row->Line);
  });
}

void TFilesList::Clear() {
  Batch_.stop();
  // Without this the first row of the next run could wait for a batch, as if it followed the last
  // one.
  SinceFlush_.invalidate();
  Rows_.clear();
  Shown_.clear();
  // The rows are gone before the items, so a change of the current item during this call finds no
  // row and emits nothing.
  clear();
}

// With a flush at 0 ms, a row at 30 ms starts the timer, one at 60 ms only joins the queue, and
// both show at about 130 ms.
void TFilesList::Add(const TFileRow& row) {
  Rows_.push_back(row);
  // A row shows at once, unless rows showed a moment ago: then with the next batch.
  if (Batch_.isActive()) return;
  if (!SinceFlush_.isValid() || SinceFlush_.elapsed() >= BatchMilliseconds)
    Flush();
  else
    Batch_.start();
}

void TFilesList::Flush() {
  Batch_.stop();
  if (Rows_.empty()) return;
  SinceFlush_.start();
  // Sorting once for the batch, not once for each row.
  const bool sorting = isSortingEnabled();
  setSortingEnabled(false);
  QList<QTreeWidgetItem*> items;
  for (TFileRow& row : Rows_) {
    auto* item = new TFileItem;
    item->setText(FileColumn, row.Source);
    item->setText(TargetColumn, row.Target);
    // A negative count leaves the cell blank, yet is stored below as the sort key, so such rows
    // come before 0 in ascending order.
    if (row.Modified >= 0) item->setText(ModifiedColumn, QString::number(row.Modified));
    item->setData(ModifiedColumn, Qt::UserRole, row.Modified);
    item->setTextAlignment(ModifiedColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(StatusColumn, StatusText(row));
    if (!row.Reason.isEmpty()) item->setToolTip(StatusColumn, row.Reason);
    // Taken before the push, the size is the index the row is about to get.
    item->setData(FileColumn, RowIndexRole, static_cast<int>(Shown_.size()));
    Shown_.push_back(std::move(row));
    items << item;
  }
  Rows_.clear();
  addTopLevelItems(items);
  setSortingEnabled(sorting);
}

QString TFilesList::StatusText(const TFileRow& row) {
  switch (row.Outcome) {
    case TFileOutcome::Changed:
      return "changed";
    case TFileOutcome::Unchanged:
      return "unchanged";
    case TFileOutcome::Failed:
      return "failed: " + row.Reason;
    case TFileOutcome::Skipped:
      return "skipped";
  }
  return QString();
}

// The disk is asked at each call, so a target that is missing or is a directory gives the source.
QString TFilesList::FileToOpen(const TFileRow& row) {
  return !row.Target.isEmpty() && QFileInfo(row.Target).isFile() ? row.Target : row.Source;
}

// The pointer goes into Shown_, which a Flush may reallocate and Clear empties, so it must not be
// kept beyond the call at hand.
const TFileRow* TFilesList::RowOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const int index = item->data(FileColumn, RowIndexRole).toInt();
  return index >= 0 && index < static_cast<int>(Shown_.size()) ? &Shown_[static_cast<std::size_t>(index)] : nullptr;
}

void TFilesList::OpenRow(QTreeWidgetItem* item) {
  if (const TFileRow* row = RowOf(item)) TDialogSeam::Open(FileToOpen(*row));
}

void TFilesList::updateGeometries() {
  TWholeFrame<QTreeWidget>::updateGeometries();
  // The tree puts its header above the viewport, in the viewport's margin; the pixel kept
  // free goes around both.
  const int free = FreePixels();
  if (free == 0 || header()->isHidden()) return;
  const int headHeight = header()->height();
  // With 1 free pixel and a header 24 high the margins are 1, 25, 1, 1, and the header then sits
  // in the 24 pixels just above the viewport.
  setViewportMargins(free, free + headHeight, free, free);
  const QRect view = viewport()->geometry();
  header()->setGeometry(view.left(), view.top() - headHeight, view.width(), headHeight);
}

bool TFilesList::viewportEvent(QEvent* event) {
  const bool handled = QTreeWidget::viewportEvent(event);
  // The viewport also changes its width when a scroll bar comes or goes.
  if (event->type() == QEvent::Resize) FitColumns();
  return handled;
}

void TFilesList::FitColumns() {
  QHeaderView* head = header();
  const int room = viewport()->width() - head->sectionSize(ModifiedColumn);
  const int file = head->sectionSize(FileColumn), target = head->sectionSize(TargetColumn);
  const int shared = file + target + head->sectionSize(StatusColumn);
  if (room <= 0 || shared <= 0) return;
  // With 1000 pixels of room and the starting widths 260, 260 and 150, each path gets 388 (260 *
  // 1000 / 670). The status takes the other 224, so rounding leaves no gap.
  const int fileWidth = static_cast<int>(qint64(file) * room / shared);
  const int targetWidth = static_cast<int>(qint64(target) * room / shared);
  head->resizeSection(FileColumn, fileWidth);
  head->resizeSection(TargetColumn, targetWidth);
  head->resizeSection(StatusColumn, room - fileWidth - targetWidth);
}

void TFilesList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    OpenRow(currentItem());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TFilesList::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard, the menu of the current row, where it is; else of the row clicked.
  if (event->reason() == QContextMenuEvent::Keyboard && currentItem())
    ShowMenu(currentItem(), visualItemRect(currentItem()).center());
  else
    ShowMenu(itemAt(event->pos()), event->pos());
}

void TFilesList::ShowMenu(QTreeWidgetItem* item, const QPoint& at) {
  const TFileRow* row = RowOf(item);
  if (!row) return;
  Menu_->clear();
  // The menu's actions run after this method has returned, when a Flush may have moved the rows,
  // so they hold copies of the paths and not the row.
  const QString source = row->Source, target = row->Target, open = FileToOpen(*row);
  QAction* copy = Menu_->addAction("Copy Path", this, [source] { QApplication::clipboard()->setText(source); });
  copy->setObjectName("CopyPathMenuItem");
  if (!target.isEmpty() && target != source)
    Menu_->addAction("Copy Target Path", this, [target] { QApplication::clipboard()->setText(target); })
        ->setObjectName("CopyTargetPathMenuItem");
  Menu_->addAction("Open", this, [open] { TDialogSeam::Open(open); })->setObjectName("OpenMenuItem");
  Menu_->popup(viewport()->mapToGlobal(at));
}

void SplitFilesAndText(QSplitter& split) {
  split.setChildrenCollapsible(false);
  split.setStretchFactor(0, 1);
  split.setStretchFactor(1, 2);
  split.setSizes({1000, 2000});
}

void ScrollToLine(QPlainTextEdit& text, int line) {
  const QTextBlock block = text.document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  // Setting the cursor may scroll just far enough to show it, so the bar is set afterwards.
  text.setTextCursor(QTextCursor(block));
  // Without wrapping the bar counts lines.
  text.verticalScrollBar()->setValue(line);
}

}  // namespace qln
