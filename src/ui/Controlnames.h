#pragma once
// Tests find a control by its objectName, screen readers and outside test tools by its
// accessible name; a hint is shown as the tooltip and read as the accessible description.
// Every control is named where it is created, through here.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace qln {

template <class TControl>
TControl* Named(TControl* control, const char* objectName, const QString& accessibleName,
                const QString& hint = QString()) {
  control->setObjectName(QString::fromLatin1(objectName));
  control->setAccessibleName(accessibleName);
  if (!hint.isEmpty()) {
    control->setToolTip(hint);
    control->setAccessibleDescription(hint);
  }
  return control;
}

// A label whose text the program changes (the header, the status line) is read as it
// shows: its accessible name becomes its text, and Qt tells assistive technology of the
// change, so a screen reader can say it.
inline void NameAsShown(QLabel& label) { label.setAccessibleName(label.text()); }

}  // namespace qln
