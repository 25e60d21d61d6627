// The window as a place to work in: it opens at its design size, which stays its smallest,
// and grows (the lists and texts take the room, every other control keeps its place); its
// size and maximised state are kept between starts, outside the settings database; and no
// style shows a control cut off.

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Testsupport.h"
#include "ui/Formfixture.h"
#include "ui/Mainunit.h"
#include "ui/Themecolours.h"

using namespace qln;

namespace {

constexpr QSize DesignSize(784, 322);

// The controls under `page` shown outside it, or outside the control they sit in, with
// where they are: what a user would see cut off.
QStringList CutOff(QWidget* page) {
  QStringList cut;
  for (QWidget* control : page->findChildren<QWidget*>()) {
    QWidget* parent = control->parentWidget();
    if (!control->isVisibleTo(page) || control->isWindow() || control->objectName().isEmpty()) continue;
    if (!parent->rect().contains(control->geometry()))
      cut << QString("%1 at %2,%3 %4x%5 in %6 of %7x%8")
                 .arg(control->objectName())
                 .arg(control->x())
                 .arg(control->y())
                 .arg(control->width())
                 .arg(control->height())
                 .arg(parent->objectName())
                 .arg(parent->width())
                 .arg(parent->height());
  }
  return cut;
}

// The share of the opaque pixels of the button's glyph that stand out from the button (a
// contrast of 3 at least, as the accessibility guidelines ask of a picture's lines).
qreal ShareStandingOut(const QPushButton& button) {
  const QImage glyph = button.icon().pixmap(button.iconSize()).toImage();
  const QColor ground = button.palette().color(QPalette::Button);
  int opaque = 0, standing = 0;
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x) {
      const QColor pixel = glyph.pixelColor(x, y);
      if (pixel.alpha() < 200) continue;
      ++opaque;
      standing += Contrast(pixel, ground) >= 3 ? 1 : 0;
    }
  return opaque == 0 ? 0 : qreal(standing) / opaque;
}

QRect InWindow(const test::TFormFixture& fixture, const char* name) {
  auto* control = fixture.Find<QWidget>(name);
  return QRect(control->mapTo(&fixture.Form, QPoint(0, 0)), control->size());
}

}  // namespace

class MainunitWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void OpensAtItsDesignSizeWhichIsItsSmallest() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    QCOMPARE(fixture.Form.size(), DesignSize);
    QCOMPARE(fixture.Form.minimumSize(), DesignSize);
    QVERIFY(fixture.Form.maximumWidth() > 4000 && fixture.Form.maximumHeight() > 4000);
    QVERIFY(fixture.Form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The controls of the design, where the design has them.
    QCOMPARE(fixture.Find<QListWidget>("SoPgListBox")->size(), QSize(630, 208));
    QCOMPARE(fixture.Find<QLabel>("StateStaticText")->size(), QSize(425, 19));
    QCOMPARE(InWindow(fixture, "ExeProgressBar"), QRect(784 - 4 - 332, 322 - 32 + 6, 332, 19));
  }

  // The lists and the texts take the room; everything else keeps its place and its size,
  // beside the list it belongs to or at the right edge where it stood.
  void AGrownWindowGivesItsRoomToTheListsAndTexts() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
    const char* const followers[] = {"SoPgAddDirBitBtn",      "SoPgRemoveBitBtn",     "TaPgLocationBitBtn",
                                     "TaPgNameModifGroupBox", "BaPgProfileAddBitBtn", "StopBitBtn",
                                     "BatchOpenBitBtn"};
    const char* const stayers[] = {"BaPgBatchNameEdit", "BaPgProfileDeleteBitBtn", "RaPgApplyBitBtn",
                                   "TrPgApplyBitBtn",   "SePgApplyBitBtn",         "AcPgApplyBitBtn",
                                   "AboutBitBtn",       "RaPgFullCheckBox"};
    const char* const growers[] = {"SoPgListBox", "TaPgListBox", "BaPgProfileListBox"};
    // A list of files and its text, one above the other.
    const std::pair<const char*, const char*> stacked[] = {{"LoPgFileListView", "LoPgMemo"},
                                                           {"PrPgFileListView", "PrPgMemo"}};
    const auto stackedSize = [&fixture](const std::pair<const char*, const char*>& pair) {
      const QSize list = fixture.Find<QWidget>(pair.first)->size(), text = fixture.Find<QWidget>(pair.second)->size();
      return std::pair{list, text};
    };
    // Every tab is shown once, so each is laid out at the size before and after.
    const auto layOut = [&] {
      for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
      }
    };
    layOut();
    std::vector<QRect> before;
    for (const char* name : followers) before.push_back(InWindow(fixture, name));
    for (const char* name : stayers) before.push_back(InWindow(fixture, name));
    std::vector<QSize> grownBefore;
    for (const char* name : growers) grownBefore.push_back(fixture.Find<QWidget>(name)->size());
    std::vector<std::pair<QSize, QSize>> stackedBefore;
    for (const auto& pair : stacked) stackedBefore.push_back(stackedSize(pair));
    const int headerBefore = fixture.Find<QLabel>("BatchProfileStaticText")->width();
    const QRect barBefore = InWindow(fixture, "ExeProgressBar");

    const QSize won(496, 702);
    fixture.Form.resize(DesignSize + won);
    layOut();
    std::size_t at = 0;
    for (const char* name : followers) QCOMPARE(InWindow(fixture, name), before[at++].translated(won.width(), 0));
    for (const char* name : stayers) QCOMPARE(InWindow(fixture, name), before[at++]);
    for (std::size_t i = 0; i < std::size(growers); ++i)
      QCOMPARE(fixture.Find<QWidget>(growers[i])->size(), grownBefore[i] + won);
    // Both the list and its text grow, the text more; together they take the room.
    for (std::size_t i = 0; i < std::size(stacked); ++i) {
      const auto [list, text] = stackedSize(stacked[i]);
      const auto [listBefore, textBefore] = stackedBefore[i];
      QCOMPARE(list.width(), listBefore.width() + won.width());
      QCOMPARE(text.width(), textBefore.width() + won.width());
      QCOMPARE(list.height() + text.height(), listBefore.height() + textBefore.height() + won.height());
      QVERIFY(list.height() > listBefore.height() &&
              text.height() - textBefore.height() > list.height() - listBefore.height());
    }
    QCOMPARE(fixture.Find<QLabel>("BatchProfileStaticText")->width(), headerBefore + won.width());
    QCOMPARE(InWindow(fixture, "ExeProgressBar"), barBefore.translated(won.width(), won.height()));

    // Back to the design size, everything is where it was.
    fixture.Form.resize(DesignSize);
    layOut();
    at = 0;
    for (const char* name : followers) QCOMPARE(InWindow(fixture, name), before[at++]);
  }

  // Closing keeps the size and the maximised state, in the user's configuration and not in
  // the settings database; the next window opens so. A kept size larger than the screen
  // comes back no larger than it.
  void SizeAndMaximisedStateAreKeptBetweenStarts() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    const QString kept = QString::fromStdString(fixture.Dir / "config/quillon/window.conf");
    const auto reopened = [&fixture] { return std::make_unique<TMainForm>(fixture.Store); };
    fixture.Form.resize(790, 500);
    QVERIFY(fixture.Form.close());
    QVERIFY(QFileInfo::exists(kept));
    struct stat st;
    QCOMPARE(stat((fixture.Dir / "config/quillon").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    {
      const auto form = reopened();
      QCOMPARE(form->size(), QSize(790, 500));
      QVERIFY(!form->isMaximized());
    }

    fixture.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.Form));
    fixture.Form.showMaximized();
    QTRY_VERIFY(fixture.Form.isMaximized());
    QVERIFY(fixture.Form.close());
    {
      const auto form = reopened();
      QVERIFY(form->windowState() & Qt::WindowMaximized);
      QCOMPARE(form->size(), QSize(790, 500));
    }
    // Nothing of it in the settings database.
    QCOMPARE(test::QueryRows(fixture.DbPath, "SELECT name FROM sqlite_master WHERE sql LIKE '%maxim%'"),
             std::vector<std::string>());

    test::WriteFile(fixture.Dir / "config/quillon/window.conf", "[window]\nsize=@Size(20000 20000)\n");
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(reopened()->size(), screen.expandedTo(DesignSize));
  }

  // The tool buttons' glyphs stand out on a light and on a dark palette alike, also when
  // the desktop changes from one to the other while the window is open.
  void TheToolGlyphsReadOnALightAndADarkPalette() {
    const QPalette original = QApplication::palette();
    test::TFormFixture fixture;
    for (const QPalette& palette : {DarkPalette(), original}) {
      QApplication::setPalette(palette);
      QApplication::processEvents();
      for (const char* name : {"BatchOpenBitBtn", "ProfileExeBitBtn", "PreviewBitBtn", "BatchExeBitBtn",
                               "PreviewBatchBitBtn", "UndoBitBtn", "StopBitBtn"})
        QVERIFY2(ShareStandingOut(*fixture.Find<QPushButton>(name)) >= 0.25, name);
    }
    QApplication::setPalette(original);
  }

  // Whatever the style's frames and tab bars take, at the window's smallest size every
  // control shows whole, on every tab.
  void NoStyleCutsAControlOff() {
    const QString original = QApplication::style()->name();
    for (const QString& name : QStyleFactory::keys()) {
      QApplication::setStyle(name);
      test::TFormFixture fixture;
      QVERIFY(fixture.Ready);
      auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
      for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        fixture.Form.resize(fixture.Form.minimumSize());
        QApplication::processEvents();
        QVERIFY2(CutOff(&fixture.Form).isEmpty(), qPrintable(name + ": " + CutOff(&fixture.Form).join("; ")));
        QVERIFY2(fixture.Form.rect().contains(InWindow(fixture, tabs->widget(tab)->objectName().toLatin1())),
                 qPrintable(name));
      }
    }
    QApplication::setStyle(original);
  }
};

QTEST_MAIN(MainunitWindowTest)
#include "Mainunit_window_test.moc"
