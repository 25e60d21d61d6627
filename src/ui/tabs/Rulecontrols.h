#pragma once
// Pieces the Range, Triggers, Selection and Action tabs share: number edits with their
// exit checks, the captionless frames of mode radio buttons ("same" / "start" / ... and
// "=" / "<" / ">"), and the conversion of an edit's text that reports a number too large
// for the settings.

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace qln {

// A number edit: digits only, at most 10 of them, also when text is pasted.
QLineEdit* NewNumberEdit(QWidget* parent, const char* name, const QString& accessibleName, const QString& text,
                         const QString& hint = QString());

// Runs `exitCheck` each time `edit` hands the focus to another control. Focus lost to
// another window or to the edit's own context menu is no exit.
void OnExit(QLineEdit* edit, std::function<void()> exitCheck);

// The edit's number. Throws std::invalid_argument ("'<text>' is not a valid integer
// value") when the text is empty or the number does not fit a signed 32-bit integer.
int EditNumber(const QLineEdit* edit);
// The edit holds a text and its number is less than that of `other`, which holds one too.
// Throws as EditNumber.
bool NumberLess(const QLineEdit* edit, const QLineEdit* other);
// Runs `work`; a number that does not convert ends it with an error box that names the
// text (RefusalText). False then.
bool ReportingNumberErrors(QWidget* parent, const std::function<void()>& work);
// What Apply says when it refuses a tab's settings for `error`: its text as a sentence.
QString RefusalText(const std::invalid_argument& error);
// Throws std::invalid_argument, saying "<firstName> (<first>) is after <lastName> (<last>)",
// where the first of two numbers that keep an order (InOrder) is after the last.
void CheckOrder(int first, int last, const QString& firstName, const QString& lastName);

// Exit checks of number edits: an empty edit takes `text`; an edit holding zero takes "1"
// (throws as EditNumber when its number is too large).
void ReplaceEmpty(QLineEdit* edit, const QString& text);
void ZeroToOne(QLineEdit* edit);

// Gives the edit the focus with its text selected, so that typing replaces it; an edit
// on a tab that is not shown is left alone.
void FocusEdit(QLineEdit* edit);

// Unchecks the box if it is checked (its toggled handler runs), then disables it.
void UncheckAndDisable(QAbstractButton* button);
void Uncheck(QAbstractButton* button);
// Offered: the boxes are enabled. Withdrawn: each is unchecked and disabled as above.
void Offer(std::initializer_list<QAbstractButton*> boxes, bool offered);

// The Tab key goes through the controls in this order.
void TabOrder(const std::vector<QWidget*>& controls);

// Where a control placed right of `control` begins.
int RightOf(const QWidget* control, int gap = 6);

// A heading rule, a sunken line, placed after its heading up to `right`.
QFrame* NewRule(QWidget* parent, const char* name, const QString& accessibleName, const QWidget* heading, int right);

// One radio button of a choice: its objectName, caption and accessible name.
struct TChoiceItem {
  QString Name;
  QString Caption;
  QString AccessibleName;
};

// Radio buttons side by side (or, for a captioned frame, one below the other) in `frame`,
// exclusive, their ids their item indexes; a captionless frame takes the width they need.
// Item `checked` starts checked. `onChoose` runs with the index whenever a button becomes
// checked, by a click or by the program.
QButtonGroup* NewChoice(QGroupBox* frame, const std::vector<TChoiceItem>& items, int checked,
                        std::function<void(int)> onChoose);
// The length-mode choice "=" 0, "<" 1, ">" 2 in a captionless frame, ">" checked. Names
// are `stem` + "SameRadioButton" / "ShorterRadioButton" / "LongerRadioButton"; accessible
// names `who` + "length equal" / "shorter" / "longer".
QButtonGroup* NewLengthChoice(QGroupBox* frame, const QString& stem, const QString& who,
                              std::function<void(int)> onChoose);
// The pattern-mode choice "same" 0, "start" 1, "contain" 2, "end" 3, "contain" checked.
// Names are `stem` + "SameRadioButton" / "StartRadioButton" / "ContainRadioButton" /
// "EndRadioButton".
QButtonGroup* NewPatternChoice(QGroupBox* frame, const QString& stem, const QString& who,
                               std::function<void(int)> onChoose);
// The Tab key stops at the group's checked button only, also after the program checked
// another one; the arrow keys move within the group.
void TabToChecked(QButtonGroup* group);
// Checks item `index`; an index outside the items leaves the choice as it is.
void Choose(QButtonGroup* group, int index);

}  // namespace qln
