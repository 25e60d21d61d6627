#pragma once
// What the Range, Triggers, Selection and Action tab tests share: a current profile, the
// tab shown, an edit left as a user leaves it, the rows the store wrote, and the controls
// a screen reader could not name (Controlcheck.h).

#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "ui/Controlcheck.h"
#include "ui/Formfixture.h"

namespace qln::test {

enum TRuleTab { RangeTab = 2, TriggersTab = 3, SelectionTab = 4, ActionTab = 5 };

// The first row of `sql` on its own connection, its columns joined by "|"; "" for none.
inline std::string QueryRow(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  std::string row;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      if (i) row += '|';
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return row;
}

// A profile with every settings row (whole file, all lines, no action) made current, and
// the tab `tab` shown, which loads it.
inline int ShowProfile(TFormFixture& fixture, TRuleTab tab, const std::string& name = "Pages") {
  const int profile = AddCopyProfile(fixture.DbPath, name);
  fixture.MakeCurrent(profile);
  ShowTab(fixture, tab);
  return profile;
}

// A profile without any settings rows, as a new one is, made current with the tab `tab`
// shown.
inline int ShowNewProfile(TFormFixture& fixture, TRuleTab tab) {
  ExecSql(fixture.DbPath, "INSERT INTO profiletypes (PTname) VALUES ('New')");
  const int profile = std::stoi(QueryRow(fixture.DbPath, "SELECT MAX(PTID) FROM profiletypes"));
  fixture.MakeCurrent(profile);
  ShowTab(fixture, tab);
  return profile;
}

// Types `text` over the edit's text and leaves it with Tab, as a user does.
inline void TypeAndLeave(QLineEdit* edit, const QString& text) {
  edit->setFocus(Qt::MouseFocusReason);
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}

// Types `text` over the edit's text and stays in it.
inline void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

// A click on the button's box (a check box or radio button reacts only on its box and
// caption), or on the middle of a push button.
inline void Click(QAbstractButton* button) {
  QPoint point = button->rect().center();
  if (button->isCheckable()) {
    const bool textLeft = button->layoutDirection() == Qt::RightToLeft;
    point.setX(textLeft ? button->width() - 6 : 6);
  }
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
}

}  // namespace qln::test
