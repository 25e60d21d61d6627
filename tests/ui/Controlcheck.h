#pragma once
// Every control a user can reach carries its design name (tests find it by that) and an
// accessible name (screen readers read it).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace qln::test {

// The controls under `root` that lack an object name or an accessible name.
inline QStringList UnnamedControls(const QWidget* root) {
  QStringList unnamed;
  for (QWidget* control : root->findChildren<QWidget*>()) {
    const bool reachable = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                           qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractItemView*>(control);
    // Parts a control makes of itself (a combo's own list, an edit inside a combo) are its.
    const bool part = qobject_cast<QComboBox*>(control->parentWidget()) ||
                      qobject_cast<QAbstractItemView*>(control->parentWidget()) ||
                      control->window() != root->window() || control->objectName().startsWith("qt_");
    if (reachable && !part && (control->objectName().isEmpty() || control->accessibleName().isEmpty()))
      unnamed << QString("%1 '%2'").arg(control->metaObject()->className(), control->objectName());
  }
  return unnamed;
}

}  // namespace qln::test
