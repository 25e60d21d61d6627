// The file dialog: Qt's own dialog with the text file types in order and a coding choice.

#include "ui/Openfiledialog.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <vector>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"
#include "ui/Dialogseam.h"
#include "ui/Temporaryhome.h"

using namespace qln;

// Checks the file dialog's types, codings and starting folder. Prepare() sets up a showing with
// its caption, file mode, codings and, if given, a file; Choose() runs it, and FileName() and
// Coding() give the result. The slot that calls Choose() replaces the dialog's execution through
// TDialogSeam, so nobody has to answer, and has to put it back at its end because the replacement
// is not tied to one dialog.
class OpenfiledialogTest : public QObject {
  Q_OBJECT

 private slots:
  void OffersTheFileTypesInOrderWithTheFirstChosen() {
    TOpenFileDialog dialog;
    // The file model and the coding box looked up in these tests are widgets and objects of Qt's
    // own dialog; a native one would not offer them.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.windowTitle(), QString("Open text file"));
    QStringList texts;
    // Matches the last group in round brackets with the space before it, up to the end of the
    // text; the list in square brackets is part of the shown name and stays.
    const QRegularExpression patterns(" \\([^)]*\\)$");
    // The loop variable is a copy because QString::remove() changes the string it is called on.
    for (QString filter : dialog.nameFilters()) texts << filter.remove(patterns);
    QCOMPARE(texts, QStringList({
                        "All files [*.*]",
                        "Text files [*.txt, *.log]",
                        "HTML Document [*.html, *.htm, *.shtml, *.hhc, *.xhtml]",
                        "JavaScript file [*.js]",
                        "Cascading Stylesheets [*.css]",
                        "XML Document [*.xml, *.xsd, *.xsl, *.xslt, *.vxml, *.dtd, *.fo, *.xul, *.rdf]",
                        "PHP files [*.php, *.php3, *.php4, *.phtml, *.inc]",
                        "Phyton files [*.py, *.pyw]",
                        "Perl files [*.pl, *.pm, *.cgi]",
                        "SQL files [*sql]",
                        "C++ files [*.c, *.cpp, *.cc, *.h, *.hpp, *.hh, *.cxx, *.hxx]",
                        "Pascal files [*.pas, *.dpr, *.dpk, *.inc, *.dfm, *.xfm]",
                        "Java files [*.java]",
                        "Assembly files [*.asm, *.a51]",
                        "Unix Shell scripts [*.sh]",
                        "INI files [*.ini, *.reg, *.key, *.def, *.cfg]",
                    }));
    QCOMPARE(dialog.selectedNameFilter(), QString("All files [*.*]"));
    // The list shows the texts; the files shown follow the patterns behind them.
    auto* files = dialog.findChild<QFileSystemModel*>();
    QVERIFY(files);
    QCOMPARE(files->nameFilters(), QStringList{"*"});
    // Entry 2 is the HTML type, so the model has to change from "*" to that type's five patterns.
    dialog.selectNameFilter(dialog.nameFilters()[2]);
    QCOMPARE(files->nameFilters(), QStringList({"*.html", "*.htm", "*.shtml", "*.hhc", "*.xhtml"}));
  }

  void OffersTheCodingsItIsGiven() {
    TOpenFileDialog dialog;
    // The second argument asks for a file that exists; with false, as for a target below, a new
    // name is accepted too.
    dialog.Prepare("Select Source file", true, {0, 1, 2, 3}, 1);
    QCOMPARE(dialog.windowTitle(), QString("Select Source file"));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.CodingComboBox->count(), 4);
    QCOMPARE(dialog.CodingComboBox->currentText(), QString("UTF-8"));
    // The coding choice carries its names; the rest of Qt's dialog reads as Qt names it.
    QVERIFY(!dialog.CodingComboBox->objectName().isEmpty() && !dialog.CodingComboBox->accessibleName().isEmpty());
    dialog.show();
    QCOMPARE(test::SilentControls(&dialog), QStringList());
    dialog.CodingComboBox->setCurrentIndex(3);
    // With all four codings offered in order, the position in the box and the coding number are
    // the same.
    QCOMPARE(dialog.Coding(), 3);

    // A coding the program does not know is offered as UTF-8.
    for (int coding : {2, 7}) {
      // With one coding offered, its position is 0 whatever its number, so the text shows that the
      // number was looked up: 2 gives UTF-16 LE, the unknown 7 gives UTF-8.
      dialog.Prepare("Select Target file", false, {coding}, coding);
      QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
      QCOMPARE(dialog.CodingComboBox->count(), 1);
      QCOMPARE(dialog.CodingComboBox->currentText(),
               QString(coding == 2 ? "UTF-16 LE (by BOM or Little Endian)" : "UTF-8"));
    }
  }

  // The first showing opens in the home directory, each later one in the folder of the
  // file chosen last (a cancelled showing chooses none), or on the file a row names now;
  // a folder that is gone leaves the home directory.
  void OpensAtHomeThenWhereTheLastFileWasChosen() {
    test::TTempDir dir;
    const test::TTemporaryHome home(dir / "home");
    for (const char* folder : {"one", "two", "rows"}) std::filesystem::create_directories(dir / folder);
    for (const char* file : {"one/a.txt", "two/b.txt"}) test::WriteFile(dir / file, "a\n");
    // One entry for each Choose() below, in order; the empty one stands for a cancelled showing.
    std::vector<QString> choices{QString::fromStdString(dir / "one/a.txt"), QString(),
                                 QString::fromStdString(dir / "two/b.txt")};
    TDialogSeam::ReplaceExec([&choices](QDialog& dialog) {
      // Takes the next entry off the list. An additional Choose() would read from an empty vector,
      // so calls and entries have to match in number.
      const QString choice = choices.front();
      choices.erase(choices.begin());
      if (choice.isEmpty()) return int(QDialog::Rejected);
      static_cast<TOpenFileDialog&>(dialog).selectFile(choice);
      return int(QDialog::Accepted);
    });
    TOpenFileDialog dialog;
    // Calls Prepare() anew each time, without a file, and compares the folder it picks by itself.
    const auto opensIn = [&dialog](const std::string& folder) {
      dialog.Prepare("Select Source file", true, {0, 1, 2, 3}, 1);
      return dialog.directory().absolutePath().toStdString() == folder;
    };
    QVERIFY(opensIn(dir / "home"));
    QVERIFY(dialog.Choose());
    QVERIFY(opensIn(dir / "one"));
    QVERIFY(!dialog.Choose());
    QVERIFY(opensIn(dir / "one"));
    QVERIFY(dialog.Choose());
    QVERIFY(opensIn(dir / "two"));

    // Only the folder of the named file has to exist; new.txt is never written, yet comes back as
    // the file name.
    dialog.Prepare("Select Target file", false, {1}, 1, QString::fromStdString(dir / "rows/new.txt"));
    QCOMPARE(dialog.directory().absolutePath().toStdString(), dir / "rows");
    QCOMPARE(dialog.FileName().toStdString(), dir / "rows/new.txt");
    // The named folder is missing, so the dialog falls back to the folder of the last choice,
    // "two", before it would turn to the home directory.
    dialog.Prepare("Select Target file", false, {1}, 1, QString::fromStdString(dir / "gone/new.txt"));
    QCOMPARE(dialog.directory().absolutePath().toStdString(), dir / "two");

    // Now the remembered folder is gone as well, which leaves the home directory.
    std::filesystem::remove_all(dir / "two");
    QVERIFY(opensIn(dir / "home"));
    // The replacement holds a reference to the local `choices`, so it must not outlive this slot.
    TDialogSeam::ReplaceExec(nullptr);
  }

  void TheChosenFileComesBackWithItsPath() {
    test::TTempDir dir;
    test::WriteFile(dir / "a.txt", "a\n");
    TOpenFileDialog dialog;
    // No showing is needed: FileName() reads the selection the dialog holds.
    dialog.selectFile(QString::fromStdString(dir / "a.txt"));
    QCOMPARE(dialog.FileName().toStdString(), dir / "a.txt");
  }
};

QTEST_MAIN(OpenfiledialogTest)
#include "Openfiledialog_test.moc"
