/*
 * Extends Qt's file dialog with a list of file types and a coding chooser set into the dialog's
 * own grid. The constructor does what stays the same for every showing. Prepare comes before each
 * Choose, as it fills the coding chooser, which is empty until then, and sets the starting place.
 * Choose remembers an accepted file, which a later Prepare can start from, and the result is read
 * back from the dialog's widgets.
 */
#include "ui/Openfiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

#include "ui/Codingnames.h"
#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"

namespace qln {

namespace {

// The file types in the order offered: the text shown and the name patterns. "All files"
// matches every name, also those without a dot, which "*.*" would leave out here.
struct TFileType {
  const char* Text;
  // Separated by spaces, as Qt expects them between the parentheses of a name filter.
  const char* Patterns;
};
constexpr TFileType FileTypes[] = {
    {"All files [*.*]", "*"},
    {"Text files [*.txt, *.log]", "*.txt *.log"},
    {"HTML Document [*.html, *.htm, *.shtml, *.hhc, *.xhtml]", "*.html *.htm *.shtml *.hhc *.xhtml"},
    {"JavaScript file [*.js]", "*.js"},
    {"Cascading Stylesheets [*.css]", "*.css"},
    {"XML Document [*.xml, *.xsd, *.xsl, *.xslt, *.vxml, *.dtd, *.fo, *.xul, *.rdf]",
     "*.xml *.xsd *.xsl *.xslt *.vxml *.dtd *.fo *.xul *.rdf"},
    {"PHP files [*.php, *.php3, *.php4, *.phtml, *.inc]", "*.php *.php3 *.php4 *.phtml *.inc"},
    {"Phyton files [*.py, *.pyw]", "*.py *.pyw"},
    {"Perl files [*.pl, *.pm, *.cgi]", "*.pl *.pm *.cgi"},
    {"SQL files [*sql]", "*.sql"},
    {"C++ files [*.c, *.cpp, *.cc, *.h, *.hpp, *.hh, *.cxx, *.hxx]", "*.c *.cpp *.cc *.h *.hpp *.hh *.cxx *.hxx"},
    {"Pascal files [*.pas, *.dpr, *.dpk, *.inc, *.dfm, *.xfm]", "*.pas *.dpr *.dpk *.inc *.dfm *.xfm"},
    {"Java files [*.java]", "*.java"},
    {"Assembly files [*.asm, *.a51]", "*.asm *.a51"},
    {"Unix Shell scripts [*.sh]", "*.sh"},
    {"INI files [*.ini, *.reg, *.key, *.def, *.cfg]", "*.ini *.reg *.key *.def *.cfg"},
};

}  // namespace

TOpenFileDialog::TOpenFileDialog(QWidget* parent) : QFileDialog(parent) {
  setObjectName("OpenFileDialog");
  // The splitter, tree and grid looked up below are widgets of Qt's own dialog; a native one would
  // not offer them.
  setOption(QFileDialog::DontUseNativeDialog);
  // The list shows the texts alone; the patterns in parentheses are for the dialog.
  setOption(QFileDialog::HideNameFilterDetails);
  setAcceptMode(QFileDialog::AcceptOpen);
  setWindowTitle("Open text file");
  QStringList filters;
  // The second entry becomes "Text files [*.txt, *.log] (*.txt *.log)".
  for (const TFileType& type : FileTypes) filters << QString("%1 (%2)").arg(type.Text, type.Patterns);
  setNameFilters(filters);
  selectNameFilter(filters.front());

  auto* label = Named(new QLabel("Coding:", this), "OpenFileCodingStaticText", "Coding");
  CodingComboBox = Named(new QComboBox(this), "OpenFileCodingComboBox", "Coding");
  label->setBuddy(CodingComboBox);
  // Wide enough that the file list's columns and the places beside it show whole.
  resize(800, 480);
  // Qt has no accessor for these inner widgets, so they are found by type, and a lookup that finds
  // nothing leaves the default layout.
  if (auto* splitter = findChild<QSplitter*>()) splitter->setSizes({150, 650});
  if (auto* details = findChild<QTreeView*>()) {
    details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the call for all columns, which would otherwise override it: the name column takes
    // the width the others leave.
    details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  // Below the file type, in the dialog's own grid.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // Read once before adding, because the first addWidget makes the grid a row longer and the
    // chooser would land below its label.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(CodingComboBox, row, 1);
  }
}

void TOpenFileDialog::Prepare(const QString& title, bool fileMustExist, const QList<int>& codings, int coding,
                              const QString& current) {
  setWindowTitle(title);
  StartAt(current);
  setFileMode(fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  CodingComboBox->clear();
  for (int offered : codings) {
    // The range is checked before the number indexes the names. The item carries the replacement
    // as its data, so Coding() reports the default and not the number passed in.
    const int shown = offered >= 0 && offered < CodingNames().size() ? offered : DefaultCoding;
    CodingComboBox->addItem(CodingNames()[shown], shown);
  }
  // findData gives -1 for a coding that is not offered; the first entry is then chosen.
  CodingComboBox->setCurrentIndex(std::max(0, CodingComboBox->findData(coding)));
}

void TOpenFileDialog::StartAt(const QString& current) {
  for (const QString& file : {current, LastChosen_}) {
    // The folder alone is tested, since a target file may not exist yet.
    if (!file.isEmpty() && QFileInfo(file).dir().exists()) {
      selectFile(file);
      return;
    }
  }
  setDirectory(QDir::homePath());
}

bool TOpenFileDialog::Choose() {
  // A cancelled showing returns before LastChosen_ is set, so the earlier file remains the
  // fallback.
  if (TDialogSeam::Exec(*this) != QDialog::Accepted || FileName().isEmpty()) return false;
  LastChosen_ = FileName();
  return true;
}

QString TOpenFileDialog::FileName() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

// With no coding offered there is no current data, which converts to 0.
int TOpenFileDialog::Coding() const { return CodingComboBox->currentData().toInt(); }

}  // namespace qln
