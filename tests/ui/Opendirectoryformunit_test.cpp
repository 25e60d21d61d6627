// The directory picker: the filter's key filter, its volumes, codings and first values, and
// the chosen directory.

#include "ui/Opendirectoryformunit.h"

#include <QApplication>
#include <QClipboard>
#include <QStorageInfo>
#include <QTest>
#include <filesystem>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Temporaryhome.h"

using namespace qln;

class OpendirectoryformunitTest : public QObject {
  Q_OBJECT

 private slots:
  void StartsWithItsCaptionFilterAndCoding() {
    TOpenDirectoryForm picker;
    QCOMPARE(picker.windowTitle(), QString("Open Directory"));
    QCOMPARE(picker.size(), QSize(544, 586));
    QCOMPARE(picker.FilterEdit->text(), QString("*.html"));
    QStringList codings;
    for (int i = 0; i < picker.CodingComboBox->count(); ++i) codings << picker.CodingComboBox->itemText(i);
    QCOMPARE(codings,
             QStringList({"ANSI", "UTF-8", "UTF-16 LE (by BOM or Little Endian)", "UTF-16 BE (by BOM or Big Endian)"}));
    QCOMPARE(picker.CodingComboBox->currentIndex(), 1);
    QCOMPARE(picker.FilterStaticText->text(), QString("Filter"));
    QCOMPARE(picker.CodingStaticText->text(), QString("Coding"));
    QCOMPARE(picker.DirectoryOutline->size(), QSize(528, 353));
    // The labels in the form's font, not larger than everything else.
    for (QLabel* label : {picker.FilterStaticText, picker.CodingStaticText})
      QCOMPARE(label->font().pixelSize(), picker.font().pixelSize());
    QCOMPARE(test::UnnamedControls(&picker), QStringList());
  }

  // "Include subfolders" sits beside the filter, unchecked at first, and is reached from
  // the filter by Tab and set by Space; the picker keeps it from one showing to the next.
  void SubfoldersAreChosenFromTheKeyboardBesideTheFilter() {
    TOpenDirectoryForm picker;
    QCheckBox* subfolders = picker.SubfoldersCheckBox;
    QCOMPARE(subfolders->text(), QString("Include subfolders"));
    QCOMPARE(subfolders->accessibleName(), QString("Include subfolders"));
    QVERIFY(!subfolders->isChecked());
    QCOMPARE(subfolders->y(), picker.FilterEdit->y());
    QVERIFY(subfolders->x() >= picker.FilterEdit->geometry().right());
    // QRect::right() is the last pixel inside the rectangle (x + width - 1), so "less than the
    // width" means the box ends within the form.
    QVERIFY(subfolders->geometry().right() < picker.width());
    // The box has to be at least as wide as Qt says its caption needs, or the text would be cut
    // off; a failure prints the width needed.
    QVERIFY2(subfolders->sizeHint().width() <= subfolders->width(),
             qPrintable(QString::number(subfolders->sizeHint().width())));
    picker.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.FilterEdit->setFocus();
    // The key goes to the form, not to the filter: Qt then moves the focus on from the filter,
    // which tests the form's tab order.
    QTest::keyClick(&picker, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), subfolders);
    QTest::keyClick(subfolders, Qt::Key_Space);
    QVERIFY(subfolders->isChecked());
    picker.hide();
    picker.show();
    QVERIFY(subfolders->isChecked());
  }

  // Below the filter, what a row leaves out: an exclude list read as the filter reads its
  // list, the tree's ignore files (on at first) and hidden files (off), each in view,
  // reached from the subfolders choice by Tab, and hidden where the picker chooses a target.
  void TreeRulesFollowTheFilterAndSplitAsTheFilterDoes() {
    TOpenDirectoryForm picker;
    QCOMPARE(picker.ExcludeStaticText->text(), QString("Exclude"));
    QCOMPARE(picker.ExcludeEdit->accessibleName(), QString("Exclude"));
    QCOMPARE(picker.IgnoreFilesCheckBox->accessibleName(), QString("Ignore files"));
    QCOMPARE(picker.HiddenCheckBox->accessibleName(), QString("Hidden files"));
    QVERIFY(picker.IgnoreFilesCheckBox->isChecked());
    QVERIFY(!picker.HiddenCheckBox->isChecked());
    for (QCheckBox* box : {picker.IgnoreFilesCheckBox, picker.HiddenCheckBox}) {
      QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
      QVERIFY(box->geometry().right() < picker.width());
    }
    QVERIFY(picker.CodingComboBox->y() > picker.IgnoreFilesCheckBox->geometry().bottom());
    picker.ExcludeEdit->setText(" node_modules/ ;*.min.js;; docs/[;]*.html;");
    QCOMPARE(picker.Excludes(), (std::vector<std::string>{"node_modules/", "*.min.js", "docs/[;]*.html"}));
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.SubfoldersCheckBox->setFocus();
    for (QWidget* next : std::initializer_list<QWidget*>{picker.ExcludeEdit, picker.IgnoreFilesCheckBox,
                                                         picker.HiddenCheckBox, picker.CodingComboBox}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    picker.hide();
    picker.ShowFilterAndCoding = false;
    picker.show();
    for (QWidget* control :
         std::initializer_list<QWidget*>{picker.ExcludeEdit, picker.IgnoreFilesCheckBox, picker.HiddenCheckBox})
      QVERIFY(!control->isVisible());
  }

  void FilterRefusesPathCharactersAndALeadingSpace() {
    TOpenDirectoryForm picker;
    struct TCase {
      // Paste sends the input through the clipboard in one piece, a path on which no single key
      // press can be refused.
      bool Paste;
      QString Input;
      const char* Result;
    };
    const TCase cases[] = {
        {false, "a:b", "ab"},  // a colon anywhere
        {false, ":", ""},     {false, "*.t?t", "*.t?t"}, {false, "\"'\\/<>:|x", "x"},
        {false, " ", ""},     {false, "a b", "a b"},     {true, " c:\\dir/*.txt", "cdir*.txt"},
    };
    for (const TCase& c : cases) {
      picker.FilterEdit->clear();
      if (c.Paste) {
        QApplication::clipboard()->setText(c.Input);
        QTest::keySequence(picker.FilterEdit, QKeySequence::Paste);
      } else {
        QTest::keyClicks(picker.FilterEdit, c.Input);
      }
      QCOMPARE(picker.FilterEdit->text(), QString(c.Result));
    }
    // Here the colon is typed between "*" and ".txt", so the refusal is checked in the middle of a
    // text as well as at its end.
    picker.FilterEdit->setText("*.txt");
    picker.FilterEdit->setCursorPosition(1);
    QTest::keyClick(picker.FilterEdit, ':');
    QCOMPARE(picker.FilterEdit->text(), QString("*.txt"));
  }

  // A home directory that is not there leaves the picker at the root.
  void VolumesBeginWithTheRoot() {
    test::TTempDir dir;
    const test::TTemporaryHome home(dir / "home");
    // Removes the directory the guard has just made, while HOME still names it.
    std::filesystem::remove(dir / "home");
    TOpenDirectoryForm picker;
    QVERIFY(picker.DriveComboBox->count() >= 1);
    QCOMPARE(picker.DriveComboBox->itemText(0), QString("/"));
    QCOMPARE(picker.Directory(), QString("/"));
    // How many volumes there are depends on the machine, so the switch to a second one is checked
    // only where it exists.
    if (picker.DriveComboBox->count() > 1) {
      picker.DriveComboBox->setCurrentIndex(1);
      QCOMPARE(picker.Directory(), picker.DriveComboBox->itemText(1));
    }
  }

  // The first showing is at the user's home directory, on the volume that holds it, not
  // at the root of the system.
  void StartsAtTheHomeDirectory() {
    test::TTempDir dir;
    const test::TTemporaryHome home(dir / "home");
    TOpenDirectoryForm picker;
    QCOMPARE(picker.Directory().toStdString(), dir / "home");
    // The expected volume is asked of Qt for the test's directory, which holds the home directory,
    // as its mount point differs between machines.
    QCOMPARE(picker.DriveComboBox->currentText(), QStorageInfo(QString::fromStdString(dir.Path())).rootPath());
    // A directory that is not there changes nothing.
    picker.SetDirectory(QString::fromStdString(dir / "gone"));
    QCOMPARE(picker.Directory().toStdString(), dir / "home");
  }

  // The path field shows the chosen directory; a folder typed or pasted there and Enter go
  // to it, and the dialog stays open. What is no folder changes nothing.
  void AFolderTypedInThePathFieldIsChosenByEnter() {
    test::TTempDir dir;
    std::filesystem::create_directories(dir / "one/two");
    test::WriteFile(dir / "file.txt", "");
    const test::TTemporaryHome home(dir / "home");
    TOpenDirectoryForm picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QCOMPARE(picker.PathEdit->text().toStdString(), dir / "home");
    QCOMPARE(picker.PathEdit->accessibleName(), QString("Folder"));
    for (const std::string& typed : {dir / "one/two", dir / "file.txt", std::string("relative"), dir / "none"}) {
      picker.PathEdit->setFocus();
      picker.PathEdit->setText(QString::fromStdString(typed));
      QTest::keyClick(picker.PathEdit, Qt::Key_Return);
      QVERIFY(picker.isVisible());
      QCOMPARE(picker.Directory().toStdString(), dir / "one/two");
    }
    picker.DirectoryOutline->setCurrentIndex(picker.DirectoryOutline->currentIndex().parent());
    QCOMPARE(picker.PathEdit->text().toStdString(), dir / "one");
  }

  // The home directory shows in the tree when the picker opens, however far down its
  // parent's list it lies.
  void TheHomeDirectoryIsInViewWhenThePickerOpens() {
    test::TTempDir dir;
    for (int n = 0; n < 80; ++n) std::filesystem::create_directories(dir / ("a" + std::to_string(100 + n)));
    const test::TTemporaryHome home(dir / "zz-home");
    TOpenDirectoryForm picker;
    picker.show();
    QTreeView* tree = picker.DirectoryOutline;
    // The tree reads the folders beside it in the background; once they are all there.
    QTRY_COMPARE(tree->model()->rowCount(tree->currentIndex().parent()), 81);
    // The scroll to it follows the last rows read, a moment after they are counted.
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
    QCOMPARE(picker.Directory().toStdString(), dir / "zz-home");
  }

  // The directory chosen stays highlighted: a Ctrl + click on it does not clear it.
  void TheChosenDirectoryStaysHighlighted() {
    test::TTempDir dir;
    std::filesystem::create_directories(dir / "one");
    TOpenDirectoryForm picker;
    picker.SetDirectory(QString::fromStdString(dir / "one"));
    picker.show();
    QTreeView* tree = picker.DirectoryOutline;
    // visualRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the tree.
    const QPoint at = tree->visualRect(tree->currentIndex()).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // Current and selected are separate states in Qt: a Ctrl + click can deselect an item that
    // remains the current one, so the selection is checked by itself.
    QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
    QCOMPARE(picker.Directory().toStdString(), dir / "one");
  }

  void TheChosenDirectoryComesBackAndFilterAndCodingShowOnlyWhenAsked() {
    test::TTempDir dir;
    const std::string chosen = dir / "one/two";
    std::filesystem::create_directories(chosen);
    TOpenDirectoryForm picker;
    picker.SetDirectory(QString::fromStdString(chosen));
    QCOMPARE(picker.Directory().toStdString(), chosen);
    QCOMPARE(picker.DriveComboBox->currentText(), QStorageInfo(QString::fromStdString(chosen)).rootPath());

    // Set before show(), and changed further down only while the picker is hidden, so each value
    // is tested by a fresh showing.
    picker.ShowFilterAndCoding = false;
    picker.show();
    // The casts give the braced list one element type, without which the loop would not compile.
    // isVisible() is false for any child of a hidden window, so the check means something only
    // after show().
    for (QWidget* control :
         {static_cast<QWidget*>(picker.FilterStaticText), static_cast<QWidget*>(picker.FilterEdit),
          static_cast<QWidget*>(picker.SubfoldersCheckBox), static_cast<QWidget*>(picker.CodingStaticText),
          static_cast<QWidget*>(picker.CodingComboBox)})
      QVERIFY(!control->isVisible());
    picker.hide();
    picker.ShowFilterAndCoding = true;
    picker.show();
    QVERIFY(picker.FilterEdit->isVisible() && picker.SubfoldersCheckBox->isVisible() &&
            picker.CodingComboBox->isVisible());
    // Still the directory set at the start, after two showings with different controls.
    QCOMPARE(picker.Directory().toStdString(), chosen);
  }
};

QTEST_MAIN(OpendirectoryformunitTest)
#include "Opendirectoryformunit_test.moc"
