#pragma once
// The three small toggle buttons after a pattern edit, as editors show them: ignore case,
// whole word, regular expression. They take their room from the end of the edit, follow
// its enabled state, and read and show a pattern's TPatternFlags. Refusing an expression
// the matcher cannot compile is the tabs' Apply (RefusedPattern).

#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

#include "store/Settings.h"

namespace qln {

class TPatternToggles {
 public:
  // Buttons named `stem` + "IgnoreCaseButton" / "WholeWordButton" / "RegexButton", their
  // accessible names `who` + ": ignore case" / ": whole word" / ": regular expression";
  // `changed` runs when one is clicked.
  TPatternToggles(QLineEdit* edit, const QString& stem, const QString& who, const std::function<void()>& changed);

  TPatternFlags Flags() const;
  void SetFlags(const TPatternFlags& flags);

  QToolButton* IgnoreCase = nullptr;
  QToolButton* WholeWord = nullptr;
  QToolButton* Regex = nullptr;
};

// Where the pattern of `edit` with `flags` is a regular expression that cannot be
// compiled: an error box with PCRE2's message and the offset, the edit given the focus
// with the cursor there; true then, and Apply stores nothing. `replacement`, when given,
// is checked as the replacement of the expression.
bool RefusedPattern(QWidget* parent, QLineEdit* edit, const TPatternFlags& flags, QLineEdit* replacement = nullptr);

}  // namespace qln
