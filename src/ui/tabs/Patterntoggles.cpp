/*
 * Puts three check buttons at the end of a pattern edit and refuses patterns that do not compile.
 * The constructor makes the buttons, narrows the edit by their room and installs an event filter
 * that passes the edit's enabled state on to them. Flags and SetFlags translate between the
 * buttons and TPatternFlags, where a value other than 0 means on. RefusedPattern works apart from
 * the class, on flags the caller hands it.
 */
#include "ui/tabs/Patterntoggles.h"

#include <QEvent>
#include <QMessageBox>

#include <algorithm>

#include "engine/rules/Rulepattern.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"

namespace qln {

namespace {

constexpr int ButtonSize = 20;

// Keeps the buttons enabled as their edit is.
class TFollowEnabled : public QObject {
 public:
  // As a child of the edit, the filter is deleted with it, so nobody has to keep the pointer.
  TFollowEnabled(QLineEdit* edit, std::initializer_list<QWidget*> buttons) : QObject(edit), Buttons_(buttons) {
    edit->installEventFilter(this);
    Follow(edit->isEnabled());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) Follow(static_cast<QWidget*>(watched)->isEnabled());
    // False lets the edit handle the event too.
    return false;
  }

 private:
  void Follow(bool enabled) {
    for (QWidget* button : Buttons_) button->setEnabled(enabled);
  }
  std::vector<QWidget*> Buttons_;
};

}  // namespace

TPatternToggles::TPatternToggles(QLineEdit* edit, const QString& stem, const QString& who,
                                 const std::function<void()>& changed) {
  QWidget* parent = edit->parentWidget();
  struct TToggle {
    QToolButton*& Button;
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* What;
  };
  const TToggle toggles[] = {
      {IgnoreCase, "IgnoreCaseButton", "Aa", "Ignore case: letters match in either case", "ignore case"},
      {WholeWord, "WholeWordButton", "W",
       "Whole word: only where it neither begins nor ends "
       "inside a word",
       "whole word"},
      {Regex, "RegexButton", ".*", "Regular expression (Perl's syntax)", "regular expression"}};
  // Each as wide as its caption needs in the style and font in use, at least square.
  int room = 2;
  // Two passes are needed: the edit can shrink, and the first button find its place, only once the
  // widths of all three are summed.
  for (const TToggle& toggle : toggles) {
    const std::string name = (stem + toggle.Name).toStdString();
    toggle.Button = Named(new QToolButton(parent), name.c_str(), who + ": " + toggle.What, toggle.Hint);
    toggle.Button->setText(toggle.Caption);
    toggle.Button->setCheckable(true);
    toggle.Button->setAutoRaise(true);
    toggle.Button->setFocusPolicy(Qt::TabFocus);
    room += std::max(ButtonSize, toggle.Button->sizeHint().width());
    // The signal is clicked, not toggled, so SetFlags changes the buttons without running the
    // callback.
    QObject::connect(toggle.Button, &QToolButton::clicked, parent, [changed] { changed(); });
  }
  const QRect line = edit->geometry();
  edit->setGeometry(line.x(), line.y(), line.width() - room, line.height());
  // An edit at x 10, 200 wide, with three buttons of 20 gives a room of 62: the edit keeps 138 and
  // ends at 148, and the first button starts at 150.
  int x = line.x() + line.width() - room + 2;
  for (const TToggle& toggle : toggles) {
    const int width = std::max(ButtonSize, toggle.Button->sizeHint().width());
    toggle.Button->setGeometry(x, line.y() + (line.height() - ButtonSize) / 2, width, ButtonSize);
    x += width;
  }
  new TFollowEnabled(edit, {IgnoreCase, WholeWord, Regex});
}

TPatternFlags TPatternToggles::Flags() const {
  return {.IgnoreCase = IgnoreCase->isChecked() ? 1 : 0,
          .WholeWord = WholeWord->isChecked() ? 1 : 0,
          .Regex = Regex->isChecked() ? 1 : 0};
}

void TPatternToggles::SetFlags(const TPatternFlags& flags) {
  IgnoreCase->setChecked(flags.IgnoreCase != 0);
  WholeWord->setChecked(flags.WholeWord != 0);
  Regex->setChecked(flags.Regex != 0);
}

bool RefusedPattern(QWidget* parent, QLineEdit* edit, const TPatternFlags& flags, QLineEdit* replacement) {
  const std::u16string pattern = edit->text().toStdU16String();
  QLineEdit* refused = edit;
  std::optional<TPatternError> error = PatternRefusal(pattern, flags, nullptr);
  QString what = "Pattern is not a valid regular expression: ";
  // The replacement is looked at only once the pattern itself has passed, so a broken pattern is
  // reported first and gets the focus.
  if (!error && replacement) {
    const std::u16string text = replacement->text().toStdU16String();
    error = PatternRefusal(pattern, flags, &text);
    refused = replacement;
    what = "Replacement is not valid for the regular expression: ";
  }
  if (!error) return false;
  TDialogSeam::Message(parent, QMessageBox::Critical,
                       what + QString::fromStdString(error->Message) + " at " + QString::number(error->Offset) + ".");
  refused->setFocus();
  refused->setCursorPosition(static_cast<int>(error->Offset));
  return true;
}

}  // namespace qln
