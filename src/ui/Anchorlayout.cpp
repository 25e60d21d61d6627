#include "ui/Anchorlayout.h"

#include <QWidgetItem>

namespace qln {

namespace {

constexpr int ExtentMargin = 2;

// One axis of a design rectangle moved or stretched by the room won.
void Grow(int& start, int& length, int room, TGrow grow) {
  if (grow == TGrow::Follow)
    start += room;
  else if (grow == TGrow::Stretch)
    length += room;
}

}  // namespace

TAnchorLayout::TAnchorLayout(QWidget* page, QSize design) : QLayout(page) {
  setContentsMargins(0, 0, 0, 0);
  QRect extent;
  for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isWindow()) continue;
    Items_.append({new QWidgetItem(control), control->geometry()});
    extent |= control->geometry();
  }
  // Controls a style made wider than designed (they are placed by their text's width) widen
  // the page, a margin beyond them.
  Design_ = design.expandedTo(QSize(extent.right() + 1 + ExtentMargin, extent.bottom() + 1 + ExtentMargin));
}

TAnchorLayout::~TAnchorLayout() {
  for (const TItem& item : Items_) delete item.Item;
}

void TAnchorLayout::Anchor(QWidget* control, TGrow horizontal, TGrow vertical) {
  for (TItem& item : Items_)
    if (item.Item->widget() == control) {
      item.Horizontal = horizontal;
      item.Vertical = vertical;
    }
}

void TAnchorLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // Never less than designed: a page cut short keeps its controls where they were.
  const int wider = std::max(0, rect.width() - Design_.width());
  const int taller = std::max(0, rect.height() - Design_.height());
  for (const TItem& item : Items_) {
    int x = item.Design.x(), y = item.Design.y(), width = item.Design.width(), height = item.Design.height();
    Grow(x, width, wider, item.Horizontal);
    Grow(y, height, taller, item.Vertical);
    item.Item->widget()->setGeometry(rect.x() + x, rect.y() + y, width, height);
  }
}

void TAnchorLayout::addItem(QLayoutItem* item) {
  // Controls come in through the page; anything else keeps its design place.
  Items_.append({item, item->geometry()});
}

QLayoutItem* TAnchorLayout::itemAt(int index) const {
  return index >= 0 && index < Items_.size() ? Items_[index].Item : nullptr;
}

QLayoutItem* TAnchorLayout::takeAt(int index) {
  if (index < 0 || index >= Items_.size()) return nullptr;
  return Items_.takeAt(index).Item;
}

}  // namespace qln
