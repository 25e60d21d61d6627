#pragma once
// A page laid out in pixels that grows with its window, as the designer's anchors would
// have it: every control keeps its place and size, except one that follows an edge (keeps
// its distance to the right or bottom edge) or stretches with it (takes the room won). The
// page is never smaller than its design size, so a style with larger frames or tab bars
// makes the window larger instead of cutting controls off.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace qln {

// What a control does along one axis when its page grows.
enum class TGrow { Stay, Follow, Stretch };

class TAnchorLayout : public QLayout {
 public:
  // Lays out `page`, whose controls are already placed where they are at the page's design
  // size `design` (or the size they take, where they take more).
  TAnchorLayout(QWidget* page, QSize design);
  ~TAnchorLayout() override;

  // How `control`, one of the page's own, moves as the page grows.
  void Anchor(QWidget* control, TGrow horizontal, TGrow vertical);

  QSize sizeHint() const override { return Design_; }
  QSize minimumSize() const override { return Design_; }
  void setGeometry(const QRect& rect) override;
  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override { return static_cast<int>(Items_.size()); }

 private:
  struct TItem {
    QLayoutItem* Item;
    QRect Design;
    TGrow Horizontal = TGrow::Stay;
    TGrow Vertical = TGrow::Stay;
  };
  QList<TItem> Items_;
  QSize Design_;
};

}  // namespace qln
