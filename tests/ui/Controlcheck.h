#pragma once
// Every control a user can reach carries its design name (tests find it by that) and an
// accessible name (screen readers read it); so does every other widget given a design
// name (a label, a frame, a heading rule, a tab page). The Tab key reaches the controls in
// an order a test can read. What a screen reader reads is what the accessibility bus
// carries: the controls' accessible interfaces.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <functional>

namespace qln::test {

// The widgets under `root`, in its own window, that lack one of their names: a control the
// user can reach without an object name or an accessible name, and a widget with an
// object name but no accessible name.
inline QStringList UnnamedControls(const QWidget* root) {
  QStringList unnamed;
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const bool reachable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                           qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control);
    // Parts a control makes of itself (a combo's own list, an edit inside a combo) are its.
    const bool part = qobject_cast<QComboBox*>(control->parentWidget()) ||
                      qobject_cast<QAbstractItemView*>(control->parentWidget()) ||
                      control->window() != root->window() || control->objectName().startsWith("qt_");
    const bool designNamed = !control->objectName().isEmpty();
    if (part || (!reachable && !designNamed)) continue;
    if (!designNamed || control->accessibleName().isEmpty())
      unnamed << QString("%1 '%2'").arg(control->metaObject()->className(), control->objectName());
  }
  return unnamed;
}

// The controls shown under `root` that the user can reach and a screen reader would read
// without a name (it reads the accessible name, else a button's text, else the label whose
// buddy the control is): for Qt's own dialogs, whose parts carry no design names.
inline QStringList SilentControls(const QWidget* root) {
  QStringList silent;
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const bool reachable =
        control->isVisibleTo(root) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
    if (!reachable || qobject_cast<QAbstractItemView*>(control->parentWidget())) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
      silent << QString("%1 '%2'").arg(control->metaObject()->className(), control->objectName());
  }
  return silent;
}

// The objectNames of the page's controls where the Tab key stops, in the order it visits
// them (disabled ones included: they are passed over only while disabled).
inline QStringList TabStops(QWidget* window, QWidget* page) {
  QStringList stops;
  for (QWidget* control = window->nextInFocusChain(); control != window; control = control->nextInFocusChain())
    if (page->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus)) stops << control->objectName();
  return stops;
}

// The name a screen reader reads for the control.
inline QString ReadName(QWidget* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The objects under `root` that tell assistive technology they have the keyboard focus
// although they are neither `focus`, nor a part of it (a list's row), nor the control it
// stands in for (a tab control for its tab bar): a screen reader that looks for the focus
// finds them. Qt's tab bar is left out: it reports its current tab as focused whatever
// has the focus.
inline QStringList FocusedElsewhere(QWidget* root, QWidget* focus) {
  QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(focus);
  const auto inFocus = [focused](QAccessibleInterface* object) {
    if (auto* widget = qobject_cast<QWidget*>(object->object()); widget && widget->hasFocus()) return true;
    for (; object; object = object->parent())
      if (object == focused) return true;
    return false;
  };
  QStringList elsewhere;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* object) {
    if (!object || qobject_cast<QTabBar*>(object->object())) return;
    if (object->state().focused && !inFocus(object)) elsewhere << object->text(QAccessible::Name);
    for (int i = 0; i < object->childCount(); ++i) walk(object->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(root));
  return elsewhere;
}

// A click on row `row` of the list, as the user makes it (with Ctrl held: `modifiers`).
inline void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

}  // namespace qln::test
