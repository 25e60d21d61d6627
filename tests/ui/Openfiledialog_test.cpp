// The file dialog: Qt's own dialog with the text file types in order and a coding choice.

#include "ui/Openfiledialog.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTest>

#include "support/Testsupport.h"
#include "ui/Controlcheck.h"

using namespace qln;

class OpenfiledialogTest : public QObject {
  Q_OBJECT

 private slots:
  void OffersTheFileTypesInOrderWithTheFirstChosen() {
    TOpenFileDialog dialog;
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.windowTitle(), QString("Open text file"));
    QStringList texts;
    const QRegularExpression patterns(" \\([^)]*\\)$");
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
    dialog.selectNameFilter(dialog.nameFilters()[2]);
    QCOMPARE(files->nameFilters(), QStringList({"*.html", "*.htm", "*.shtml", "*.hhc", "*.xhtml"}));
  }

  void OffersTheCodingsItIsGiven() {
    TOpenFileDialog dialog;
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
    QCOMPARE(dialog.Coding(), 3);

    // A coding the program does not know is offered as UTF-8.
    for (int coding : {2, 7}) {
      dialog.Prepare("Select Target file", false, {coding}, coding);
      QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
      QCOMPARE(dialog.CodingComboBox->count(), 1);
      QCOMPARE(dialog.CodingComboBox->currentText(),
               QString(coding == 2 ? "UTF-16 LE (by BOM or Little Endian)" : "UTF-8"));
    }
  }

  void TheChosenFileComesBackWithItsPath() {
    test::TTempDir dir;
    test::WriteFile(dir / "a.txt", "a\n");
    TOpenFileDialog dialog;
    dialog.selectFile(QString::fromStdString(dir / "a.txt"));
    QCOMPARE(dialog.FileName().toStdString(), dir / "a.txt");
  }
};

QTEST_MAIN(OpenfiledialogTest)
#include "Openfiledialog_test.moc"
