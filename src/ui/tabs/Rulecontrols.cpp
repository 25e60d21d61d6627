/*
 * Builds and drives the controls that rule tabs are made of: digit edits, radio button choices,
 * heading rules and boxes that switch each other off. Edits are checked in two stages: an exit
 * check tidies the text when the focus leaves, and EditNumber converts it, throwing
 * std::invalid_argument, which ReportingNumberErrors turns into an error box. Choices go through
 * NewChoice, which places the buttons, checks the starting one and then connects the callback. The
 * box helpers rely on toggled handlers running inside setChecked, so the order of their calls
 * decides the final enabled states.
 */
#include "ui/tabs/Rulecontrols.h"

#include <QEvent>
#include <QFocusEvent>
#include <QRegularExpressionValidator>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "store/Settingsrules.h"

#include "platform/Sqldatabase.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"

namespace qln {

namespace {

// Calls its check when the watched edit loses the focus inside the window.
class TExitFilter : public QObject {
 public:
  // OnExit makes the edit the parent, so the filter lives as long as the edit it watches.
  TExitFilter(QObject* parent, std::function<void()> exitCheck) : QObject(parent), ExitCheck_(std::move(exitCheck)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ExitCheck_();
    }
    // The base class returns false, so the edit still gets its own focus event after the check has
    // run.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> ExitCheck_;
};

constexpr int ChoiceRowHeight = 16;
constexpr int ChoiceGap = 4;

// The frame's height must be set beforehand, as it centres the row: height 24 gives y = (24 - 16)
// / 2 = 4. Two buttons 30 and 40 wide start at 6 and 40, and the frame becomes 84 - 4 + 6 = 86
// wide.
void PlaceChoiceButtons(QGroupBox* frame, const std::vector<QRadioButton*>& buttons) {
  if (frame->title().isEmpty()) {
    // Side by side, centred in the frame's height; the frame as wide as they need.
    int x = 6;
    const int y = (frame->height() - ChoiceRowHeight) / 2;
    for (QRadioButton* button : buttons) {
      const int width = button->sizeHint().width();
      button->setGeometry(x, y, width, ChoiceRowHeight);
      x += width + ChoiceGap;
    }
    frame->resize(x - ChoiceGap + 6, frame->height());
    return;
  }
  // One below the other, under the caption.
  int y = frame->fontMetrics().height() + 4;
  for (QRadioButton* button : buttons) {
    button->setGeometry(8, y, frame->width() - 12, ChoiceRowHeight);
    y += ChoiceRowHeight + 1;
  }
}

}  // namespace

QLineEdit* NewNumberEdit(QWidget* parent, const char* name, const QString& accessibleName, const QString& text,
                         const QString& hint) {
  auto* edit = Named(new QLineEdit(text, parent), name, accessibleName, hint);
  edit->setMaxLength(10);
  // The pattern also matches an empty text, so an exit check or EditNumber has to deal with that
  // case.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

void OnExit(QLineEdit* edit, std::function<void()> exitCheck) {
  edit->installEventFilter(new TExitFilter(edit, std::move(exitCheck)));
}

int EditNumber(const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  const std::string error = "'" + text + "' is not a valid integer value";
  if (text.empty()) throw std::invalid_argument(error);
  // Ten digits can exceed an int: 9999999999 passes the edit's validator but is above 2147483647.
  // The 64-bit value lets the range check see that before the cast.
  const std::int64_t value = StrToInt(text);
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
    throw std::invalid_argument(error);
  return static_cast<int>(value);
}

// With 5 in `edit` and 9 in `other`, InOrder(9, 5) fails and the result is true. An empty edit on
// either side gives false before EditNumber could throw for it.
bool NumberLess(const QLineEdit* edit, const QLineEdit* other) {
  if (edit->text().isEmpty() || other->text().isEmpty()) return false;
  return !InOrder(EditNumber(other), EditNumber(edit));
}

// Catches std::invalid_argument and lets other exceptions through. What `work` did before the
// throw is not undone, so it should convert its numbers before it stores anything.
bool ReportingNumberErrors(QWidget* parent, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::invalid_argument& error) {
    TDialogSeam::Message(parent, QMessageBox::Critical, RefusalText(error));
    return false;
  }
}

// As the general error handler shows it: the message as a sentence.
QString RefusalText(const std::invalid_argument& error) { return QString::fromStdString(error.what()) + "."; }

// For example 9 and 5 named "From" and "To" give "From (9) is after To (5)".
void CheckOrder(int first, int last, const QString& firstName, const QString& lastName) {
  if (!InOrder(first, last))
    throw std::invalid_argument(
        QString("%1 (%2) is after %3 (%4)").arg(firstName).arg(first).arg(lastName).arg(last).toStdString());
}

void ReplaceEmpty(QLineEdit* edit, const QString& text) {
  if (edit->text().isEmpty()) edit->setText(text);
}

// Compares the number, not the text, so "000" becomes "1" too. An empty edit is skipped because
// EditNumber would throw.
void ZeroToOne(QLineEdit* edit) {
  if (!edit->text().isEmpty() && EditNumber(edit) == 0) edit->setText("1");
}

void FocusEdit(QLineEdit* edit) {
  if (!edit->isVisible()) return;
  edit->setFocus();
  edit->selectAll();
}

void Uncheck(QAbstractButton* button) {
  if (button->isChecked()) button->setChecked(false);
}

// Disabling comes last because the toggled handler that runs during the unchecking may enable
// boxes, this one included.
void UncheckAndDisable(QAbstractButton* button) {
  Uncheck(button);
  button->setEnabled(false);
}

// Boxes are withdrawn from left to right, and the handler of a later box can enable an earlier one
// again. Callers have to mind the order of the list.
void Offer(std::initializer_list<QAbstractButton*> boxes, bool offered) {
  for (QAbstractButton* box : boxes) {
    if (offered)
      box->setEnabled(true);
    else
      UncheckAndDisable(box);
  }
}

void TabOrder(const std::vector<QWidget*>& controls) {
  // Links neighbours from front to back, as setTabOrder needs for a chain. A list of one or none
  // does nothing.
  for (std::size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}

// QRect's right() is x + width - 1, hence the + 1: a control at 8, 100 wide, with gap 6 gives 114.
int RightOf(const QWidget* control, int gap) { return control->geometry().right() + 1 + gap; }

QFrame* NewRule(QWidget* parent, const char* name, const QString& accessibleName, const QWidget* heading, int right) {
  auto* rule = Named(new QFrame(parent), name, accessibleName);
  rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  const int left = RightOf(heading);
  // The heading must already have its geometry. A heading at y 10, 17 high, has its centre at 18,
  // and the rule covers 17 to 19.
  rule->setGeometry(left, heading->geometry().center().y() - 1, right - left, 3);
  return rule;
}

QButtonGroup* NewChoice(QGroupBox* frame, const std::vector<TChoiceItem>& items, int checked,
                        std::function<void(int)> onChoose) {
  auto* group = new QButtonGroup(frame);
  std::vector<QRadioButton*> buttons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* button =
        Named(new QRadioButton(items[i].Caption, frame), items[i].Name.toLatin1().constData(), items[i].AccessibleName);
    group->addButton(button, static_cast<int>(i));
    buttons.push_back(button);
  }
  PlaceChoiceButtons(frame, buttons);
  // Checked before the callback is connected, so `onChoose` does not run for the starting item; a
  // caller that keeps the index must start with the same value.
  Choose(group, checked);
  TabToChecked(group);
  QObject::connect(group, &QButtonGroup::idToggled, frame, [onChoose = std::move(onChoose)](int id, bool on) {
    // Changing the choice signals twice, once for the button going off and once for the one going
    // on; the first is dropped.
    if (on) onChoose(id);
  });
  return group;
}

QButtonGroup* NewLengthChoice(QGroupBox* frame, const QString& stem, const QString& who,
                              std::function<void(int)> onChoose) {
  // The order of the items is the mode number that callers receive, so reordering them would
  // change what a stored mode means.
  return NewChoice(frame,
                   {{stem + "SameRadioButton", "=", who + "length equal"},
                    {stem + "ShorterRadioButton", "<", who + "length shorter"},
                    {stem + "LongerRadioButton", ">", who + "length longer"}},
                   2, std::move(onChoose));
}

QButtonGroup* NewPatternChoice(QGroupBox* frame, const QString& stem, const QString& who,
                               std::function<void(int)> onChoose) {
  return NewChoice(frame,
                   {{stem + "SameRadioButton", "same", who + "same"},
                    {stem + "StartRadioButton", "start", who + "start"},
                    {stem + "ContainRadioButton", "contain", who + "contain"},
                    {stem + "EndRadioButton", "end", who + "end"}},
                   2, std::move(onChoose));
}

void TabToChecked(QButtonGroup* group) {
  // Rebuilds the policy of the whole group, so the order of the two signals of a change does not
  // matter. With no button checked, the Tab key could not enter the group.
  const auto follow = [group] {
    for (QAbstractButton* button : group->buttons()) {
      const int policy = button->focusPolicy();
      button->setFocusPolicy(
          static_cast<Qt::FocusPolicy>(button->isChecked() ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
    }
  };
  follow();
  QObject::connect(group, &QButtonGroup::idToggled, group, follow);
}

void Choose(QButtonGroup* group, int index) {
  // Choosing the item already checked emits no signal, so `onChoose` does not run again.
  if (QAbstractButton* button = group->button(index)) button->setChecked(true);
}

}  // namespace qln
