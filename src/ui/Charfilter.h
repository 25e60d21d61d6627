#pragma once
// The key filter of a one-line edit: characters it never takes, no space while the edit is
// empty, and an optional limit on how far typing or pasting may grow the text. Pasted and
// dropped text passes it character by character as if typed: what it refuses is left out,
// and a change of which nothing is taken leaves the edit exactly as it was (a selection it
// would have replaced stays). Text the program puts into the edit (setText) is taken as it
// is, whatever its characters or length.

#include <QLineEdit>
#include <QString>
#include <QValidator>

#include <string_view>

namespace qln {

class TCharFilter : public QValidator {
  Q_OBJECT

 public:
  // Installs itself on `edit`. `maxTyped` 0: no limit.
  TCharFilter(QLineEdit* edit, std::u16string_view refused, int maxTyped = 0);

  State validate(QString& input, int& pos) const override;

 private:
  QLineEdit* Edit_;
  QString Refused_;
  int MaxTyped_;
  QString Previous_;  // the edit's text before the change being validated
};

}  // namespace qln
