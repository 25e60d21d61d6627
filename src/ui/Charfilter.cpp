#include "ui/Charfilter.h"

#include <algorithm>
#include <limits>

namespace qln {

TCharFilter::TCharFilter(QLineEdit* edit, std::u16string_view refused, int maxTyped)
    : QValidator(edit),
      Edit_(edit),
      Refused_(QString::fromUtf16(refused.data(), static_cast<qsizetype>(refused.size()))),
      MaxTyped_(maxTyped),
      Previous_(edit->text()) {
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { Previous_ = text; });
  edit->setValidator(this);
}

QValidator::State TCharFilter::validate(QString& input, int& pos) const {
  // The edit counts as unmodified exactly while it holds the text the program set (its
  // undo history starts there), so that text is never filtered.
  if (!Edit_->isModified()) return Acceptable;
  // What the change put in is what lies between the text kept before it and after it.
  const qsizetype shorter = std::min(input.size(), Previous_.size());
  qsizetype prefix = 0;
  while (prefix < shorter && input[prefix] == Previous_[prefix]) ++prefix;
  qsizetype suffix = 0;
  while (suffix < shorter - prefix && input[input.size() - 1 - suffix] == Previous_[Previous_.size() - 1 - suffix])
    ++suffix;
  const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
  if (inserted.isEmpty()) return Acceptable;

  const qsizetype kept = prefix + suffix;
  const qsizetype room =
      MaxTyped_ > 0 ? std::max<qsizetype>(0, MaxTyped_ - kept) : std::numeric_limits<qsizetype>::max();
  QString taken;
  for (const QChar c : inserted) {
    if (taken.size() >= room) break;
    if (Refused_.contains(c)) continue;
    if (c == u' ' && kept == 0 && taken.isEmpty()) continue;
    taken += c;
  }
  if (taken.isEmpty()) return Invalid;
  if (taken.size() == inserted.size()) return Acceptable;
  input = input.left(prefix) + taken + input.right(suffix);
  pos = static_cast<int>(prefix + taken.size());
  return Acceptable;
}

}  // namespace qln
