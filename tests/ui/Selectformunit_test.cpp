// The list picker: names in case-insensitive order, sized by the caller, OK only after a
// choice, double-click and Escape.

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Selectformunit.h"

using namespace qln;

namespace {

void ClickItem(QListWidget* list, int row, bool twice = false) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  // A double click reaches the list as a click followed by the double-click event.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The picker as the Open Batch button calls it, with batches named in mixed case.
struct TPickerFixture : test::TFormFixture {
  TPickerFixture() {
    for (const char* name : {"beta", "Alpha", "Batch", "apple"}) Ids.push_back(test::AddBatch(DbPath, name, {}));
  }
  bool Pick(int height = 300) {
    return Find<TSelectForm>("SelectForm")->SelectFromList(250, height, "Select Batch", TCatalogueKind::Batches);
  }
  std::vector<int> Ids;  // beta, Alpha, Batch, apple
};

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

}  // namespace

class SelectformunitTest : public QObject {
  Q_OBJECT

 private slots:
  // OK stays disabled until an item is clicked; the last item clicked is the choice.
  void OkConfirmsTheItemClickedLast() {
    TPickerFixture fixture;
    TSelectForm* picker = fixture.Find<TSelectForm>("SelectForm");
    QStringList items;
    bool okAtFirst = true, focused = false;
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      dialog.show();
      items = Items(picker->SelectListBox);
      okAtFirst = picker->SelectOkBitBtn->isEnabled();
      focused = picker->focusWidget() == picker->SelectListBox;
      ClickItem(picker->SelectListBox, 0);
      ClickItem(picker->SelectListBox, 3);
      QTest::mouseClick(picker->SelectOkBitBtn, Qt::LeftButton);
      return dialog.result();
    });
    QVERIFY(fixture.Pick());
    QCOMPARE(items, QStringList({"Alpha", "apple", "Batch", "beta"}));
    QVERIFY(!okAtFirst);
    QVERIFY(focused);
    QCOMPARE(picker->SelectedID, fixture.Ids[0]);
    QCOMPARE(picker->windowTitle(), QString("Select Batch"));
  }

  void DoubleClickConfirmsAndEscapeCancels() {
    TPickerFixture fixture;
    TSelectForm* picker = fixture.Find<TSelectForm>("SelectForm");
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      dialog.show();
      ClickItem(picker->SelectListBox, 2, true);
      return dialog.result();
    });
    QVERIFY(fixture.Pick());
    QCOMPARE(picker->SelectedID, fixture.Ids[2]);
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      dialog.show();
      ClickItem(picker->SelectListBox, 1);
      QTest::keyClick(picker->SelectListBox, Qt::Key_Escape);
      return dialog.isVisible() ? int(QDialog::Accepted) : dialog.result();
    });
    QVERIFY(!fixture.Pick());
  }

  // The list takes the height less 75 pixels and the width less 22; the OK button keeps
  // to the bottom right corner.
  void ListFollowsTheSizeGiven() {
    TPickerFixture fixture;
    TSelectForm* picker = fixture.Find<TSelectForm>("SelectForm");
    for (int height : {300, 400}) {
      QRect list, ok, client;
      fixture.Dialogs.push_back([&](QDialog& dialog) {
        list = picker->SelectListBox->geometry();
        ok = picker->SelectOkBitBtn->geometry();
        client = dialog.rect();
        return int(QDialog::Rejected);
      });
      QVERIFY(!fixture.Pick(height));
      QCOMPARE(list, QRect(8, 8, 228, height - 75));
      QCOMPARE(client.size(), QSize(250 - 6, height - 28));
      QCOMPARE(client.right() - ok.right(), 8);
      QCOMPARE(client.bottom() - ok.bottom(), 8);
      QVERIFY(ok.top() > list.bottom());
    }
  }

  void EmptyTableGivesNothingToConfirm() {
    test::TFormFixture fixture;
    TSelectForm* picker = fixture.Find<TSelectForm>("SelectForm");
    bool ok = true;
    int count = -1;
    fixture.Dialogs.push_back([&](QDialog& dialog) {
      dialog.show();
      count = picker->SelectListBox->count();
      ok = picker->SelectOkBitBtn->isEnabled();
      QTest::keyClick(&dialog, Qt::Key_Escape);
      return dialog.result();
    });
    QVERIFY(!picker->SelectFromList(250, 400, "Select Profile", TCatalogueKind::Profiles));
    QCOMPARE(count, 0);
    QVERIFY(!ok);
  }
};

QTEST_MAIN(SelectformunitTest)
#include "Selectformunit_test.moc"
