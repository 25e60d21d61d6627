#pragma once
// The Try pane's sample: a plain text edit with a margin that marks what the rules made of
// each line, so a user sees what the range and the selection took and not only what
// changed: a bar beside a line in range, a ring beside a selected line, a dot beside a
// line the action changed. The colours are mixed from the palette, as the diff's are.

#include <QPlainTextEdit>

#include <cstdint>
#include <vector>

namespace qln {

class TSampleEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TSampleEdit(QWidget* parent);

  // The marks of the lines in order (TLineMark bits); the lines past them have none.
  void SetMarks(std::vector<std::uint8_t> marks);
  const std::vector<std::uint8_t>& Marks() const { return Marks_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TMargin;
  void PaintMargin(QPaintEvent* event);

  TMargin* Margin_ = nullptr;
  std::vector<std::uint8_t> Marks_;
};

}  // namespace qln
