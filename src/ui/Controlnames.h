#pragma once
// Tests find a control by its objectName, screen readers and outside test tools by its
// accessible name; a hint is shown as the tooltip and read as the accessible description.
// Every control is named where it is created, through here.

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

}  // namespace qln
