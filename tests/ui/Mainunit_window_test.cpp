// The window as a place to work in: it opens at its design size, which stays its smallest,
// and grows (the lists and texts take the room, every other control keeps its place); its
// size and maximised state are kept between starts, outside the settings database; and no
// style shows a control cut off.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

#include <cstdlib>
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

// Whether a line of a frame stands out from `ground` within the three pixels from `edge`
// of `shot` on, in the direction `inwards`.
bool FrameLineAt(const QImage& shot, QPoint edge, QPoint inwards, const QColor& ground) {
  for (int step = 0; step < 3; ++step, edge += inwards)
    if (std::abs(shot.pixelColor(edge).lightness() - ground.lightness()) > 40) return true;
  return false;
}

// The room the style gives the text of `button`, and the width its text and icon take.
std::pair<int, int> TextRoom(QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
  const int text = button.fontMetrics().horizontalAdvance(button.text()) + icon;
  const QStyle::SubElement contents = qobject_cast<QCheckBox*>(&button)      ? QStyle::SE_CheckBoxContents
                                      : qobject_cast<QRadioButton*>(&button) ? QStyle::SE_RadioButtonContents
                                                                             : QStyle::SE_PushButtonContents;
  return {button.style()->subElementRect(contents, &option, &button).width(), text};
}

// The texts under `page` the style cuts off: a label, check box, radio button or button
// narrower than its text, with the room it has and the width its text takes.
QStringList TextsCutOff(QWidget* page) {
  QStringList cut;
  for (QWidget* control : page->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(page) || control->isWindow()) continue;
    std::pair<int, int> room{0, 0};
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap() && !label->text().isEmpty())
      room = {label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())};
    else if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
      room = TextRoom(*button);
    if (room.first < room.second)
      cut << QString("%1 %2 < %3").arg(control->objectName()).arg(room.first).arg(room.second);
  }
  return cut;
}

// The controls under `page` that lie over one another: one hides a part of the other.
QStringList Overlapping(QWidget* page) {
  QStringList over;
  QList<QWidget*> parents = page->findChildren<QWidget*>();
  parents << page;
  for (QWidget* parent : parents) {
    const QList<QWidget*> controls = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i)
      for (qsizetype j = i + 1; j < controls.size(); ++j) {
        QWidget *one = controls[i], *other = controls[j];
        if (!one->isVisibleTo(page) || !other->isVisibleTo(page) || one->isWindow() || other->isWindow() ||
            one->objectName().isEmpty() || other->objectName().isEmpty() || one->objectName().startsWith("qt_") ||
            other->objectName().startsWith("qt_"))
          continue;
        // Rows a pixel closer than their height, as designed, hide nothing.
        const QRect both = one->geometry().intersected(other->geometry());
        if (both.width() > 1 && both.height() > 1)
          over << QString("%1 over %2").arg(one->objectName(), other->objectName());
      }
  }
  return over;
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
    // A list's columns, File, Target, Lines modified and Status, and the width they have.
    const auto columns = [&fixture](const char* name) {
      auto* list = fixture.Find<QTreeView>(name);
      std::vector<int> widths;
      for (int column = 0; column < list->header()->count(); ++column) widths.push_back(list->columnWidth(column));
      widths.push_back(list->viewport()->width());
      return widths;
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
    std::vector<std::vector<int>> columnsBefore;
    for (const auto& pair : stacked) columnsBefore.push_back(columns(pair.first));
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
      // The paths and the status share the width won; the count keeps its own, and the
      // columns fill the list, no wider.
      const std::vector<int> widths = columns(stacked[i].first), widthsBefore = columnsBefore[i];
      for (const std::vector<int>& each : {widths, widthsBefore})
        QCOMPARE(each[0] + each[1] + each[2] + each[3], each[4]);
      QVERIFY(widths[0] > widthsBefore[0] + won.width() / 4 && widths[1] > widthsBefore[1] + won.width() / 4);
      QCOMPARE(widths[2], widthsBefore[2]);
      QVERIFY(widths[3] > widthsBefore[3]);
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
    // Among them a style of larger metrics and a dark palette (scripts/setup.sh installs it).
    QVERIFY(QStyleFactory::keys().contains("Adwaita-Dark"));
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
        QVERIFY2(TextsCutOff(tabs->widget(tab)).isEmpty(),
                 qPrintable(name + ": " + TextsCutOff(tabs->widget(tab)).join("; ")));
        QVERIFY2(Overlapping(tabs->widget(tab)).isEmpty(),
                 qPrintable(name + ": " + Overlapping(tabs->widget(tab)).join("; ")));
        QVERIFY2(fixture.Form.rect().contains(InWindow(fixture, tabs->widget(tab)->objectName().toLatin1())),
                 qPrintable(name));
      }
    }
    QApplication::setStyle(original);
  }

  // Every list and text shows the four lines of its frame, also at a scale between whole
  // numbers, where its inside, rounded to whole pixels, could paint over one of them.
  void TheListsAndTextsShowTheirWholeFrame() {
    test::TFormFixture fixture;
    QVERIFY(fixture.Ready);
    auto* tabs = fixture.Find<QTabWidget>("MainPageControl");
    QStringList broken;
    for (int tab = 0; tab < tabs->count(); ++tab) {
      tabs->setCurrentIndex(tab);
      QApplication::processEvents();
      // The window as it is painted on the screen, where each place is rounded too.
      const QImage shot = fixture.Form.grab().toImage();
      const qreal ratio = shot.devicePixelRatio();
      for (auto* area : tabs->widget(tab)->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || area->frameShape() == QFrame::NoFrame) continue;
        const QRect logical(area->mapTo(&fixture.Form, QPoint(0, 0)), area->size());
        const QPoint topLeft(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
        const QPoint bottomRight(qRound((logical.right() + 1) * ratio) - 1, qRound((logical.bottom() + 1) * ratio) - 1);
        const QPoint middle = (topLeft + bottomRight) / 2;
        const std::pair<QPoint, QPoint> edges[] = {{QPoint(topLeft.x(), middle.y()), QPoint(1, 0)},
                                                   {QPoint(bottomRight.x(), middle.y()), QPoint(-1, 0)},
                                                   {QPoint(middle.x(), topLeft.y()), QPoint(0, 1)},
                                                   {QPoint(middle.x(), bottomRight.y()), QPoint(0, -1)}};
        for (const auto& [edge, inwards] : edges)
          if (!FrameLineAt(shot, edge, inwards, area->palette().color(QPalette::Base)))
            broken << QString("%1 at %2,%3").arg(area->objectName()).arg(edge.x()).arg(edge.y());
      }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join("; ")));
  }

  // At 1.5 and 2 times the size (QT_SCALE_FACTOR, which a program takes when it starts)
  // nothing is cut off either, and the lists keep their frames: the checks above again, in
  // this program started at each scale.
  void AtOneAndAHalfAndTwiceTheSizeNothingIsCutOff() {
    for (const char* scale : {"1.5", "2"}) {
      const test::TRunResult scaled =
          test::RunProgram(QCoreApplication::applicationFilePath().toStdString(),
                           {"NoStyleCutsAControlOff", "TheListsAndTextsShowTheirWholeFrame"}, "",
                           {std::string("QT_SCALE_FACTOR=") + scale});
      QVERIFY2(scaled.ExitStatus == 0,
               qPrintable(QString("at %1: %2").arg(scale, QString::fromStdString(scaled.Stdout))));
    }
  }
};

QTEST_MAIN(MainunitWindowTest)
#include "Mainunit_window_test.moc"
