/*
 * Builds a fixed-size dialog once and refills it for each showing. ShowAbout stores the texts and
 * runs the dialog through TDialogSeam; showEvent then resets the credit panel, sets the title and
 * asks for a repaint, and the paint box calls back into the dialog to draw the texts. The credit
 * panel covers the same rectangle as the paint box, and a single-shot timer hides it again.
 */
#include "ui/Aboutformunit.h"

#include <QMouseEvent>
#include <QPainter>

#include <functional>

#include "ui/Controlnames.h"
#include "ui/Dialogseam.h"
#include "ui/Formlook.h"
#include "ui/Glyphs.h"

namespace qln {

namespace {

// A surface that draws itself through the dialog.
class TPaintBox : public QWidget {
 public:
  // The callback runs inside paintEvent, the only time a QPainter may be opened on a widget.
  TPaintBox(QWidget* parent, std::function<void()> paint) : QWidget(parent), Paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override { Paint_(); }

 private:
  std::function<void()> Paint_;
};

// These values index Texts, so their order must match the list ShowAbout fills, from Caption at 0
// to NoticeLine at 5.
enum TText { Caption, TopLine, Title, ThirdLine, VersionLine, NoticeLine };

// Where each painted text goes inside the surface, and its size in pixels (15, 24 and 8
// points on the 96 dots per inch the window's pixel layout assumes).
struct TPaintedText {
  TText Text;
  QPoint At;
  int PixelSize;
  bool Bold;
};
// Points become pixels by 96/72: 15 gives 20, 24 gives 32, and 8 gives 10.67, rounded to 11.
// Caption has no entry because it goes to the window title.
constexpr TPaintedText PaintedTexts[] = {{TopLine, {5, 10}, 20, false},
                                         {Title, {5, 32}, 32, true},
                                         {ThirdLine, {5, 70}, 11, false},
                                         {VersionLine, {5, 85}, 11, false},
                                         {NoticeLine, {5, 100}, 11, false}};

const char* const CreditText = "Quillon: for all who make the same line edits in many text files, again and again.";

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  SetUpDialog(*this, "AboutForm", "About QLN");
  setFixedSize(328, 177);

  LogoImage = Named(new QLabel(this), "LogoImage", "Quillon logo");
  LogoImage->setPixmap(LogoPicture());
  LogoImage->setScaledContents(true);
  LogoImage->setGeometry(8, 8, 64, 64);
  FrontPaintBox = Named(new TPaintBox(this, [this] { FrontPaintBoxPaint(); }), "FrontPaintBox", "About texts");
  FrontPaintBox->setGeometry(88, 8, 230, 122);
  HiddenPanel = Named(new QFrame(this), "HiddenPanel", "Credits");
  HiddenPanel->setGeometry(88, 8, 230, 122);
  // A child widget paints no background of its own by default, so without this the texts
  // underneath would show through the credit.
  HiddenPanel->setAutoFillBackground(true);
  AuthorLabel = Named(new QLabel(CreditText, HiddenPanel), "AuthorLabel", "Credits");
  AuthorLabel->setFont(PixelFont(font(), 16));
  AuthorLabel->setWordWrap(true);
  AuthorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AuthorLabel->setGeometry(16, 16, 209, 97);
  HiddenPanel->hide();
  Bevel1 = Named(new QFrame(this), "Bevel1", "Separator");
  Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Bevel1->setGeometry(88, 136, 230, 2);
  OkBitBtn = Named(new QPushButton(QIcon::fromTheme("dialog-ok"), "OK", this), "OkBitBtn", "OK");
  OkBitBtn->setGeometry(245, 144, 75, 25);
  OkBitBtn->setDefault(true);
  connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);

  CreditTimer_.setSingleShot(true);
  CreditTimer_.setInterval(CreditMilliseconds);
  // A coarse timer may fire up to 5 % early; the credit stays its full two seconds.
  CreditTimer_.setTimerType(Qt::PreciseTimer);
  connect(&CreditTimer_, &QTimer::timeout, HiddenPanel, &QWidget::hide);
}

void TAboutForm::ShowAbout(const QString& caption, const QString& topLine, const QString& title,
                           const QString& thirdLine, const QString& versionLine, const QString& noticeLine) {
  // Stored before Exec, because showEvent and the painting read them while the dialog runs.
  Texts = {caption, topLine, title, thirdLine, versionLine, noticeLine};
  TDialogSeam::Exec(*this);
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog closed while the credit shows leaves the timer running; if it were not stopped, it
  // could cut short a credit opened in the next showing.
  CreditTimer_.stop();
  HiddenPanel->hide();
  setWindowTitle(Texts[Caption]);
  CentreOnScreen(*this);
  FrontPaintBox->update();
}

void TAboutForm::FrontPaintBoxPaint() {
  QPainter painter(FrontPaintBox);
  // Opaque mode fills the area behind each text with the button colour set below.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(palette().button());
  painter.setPen(palette().color(QPalette::ButtonText));
  for (const TPaintedText& painted : PaintedTexts) {
    const QFont font = PixelFont(this->font(), painted.PixelSize, painted.Bold);
    painter.setFont(font);
    // The given point is the text's top left corner.
    painter.drawText(painted.At + QPoint(0, QFontMetrics(font).ascent()), Texts[painted.Text]);
  }
}

// A child that ignores a press, as a plain label does, passes it on to the dialog, so arriving
// here does not prove that the background was hit; childAt decides that.
void TAboutForm::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  // Only the dialog's own background: not the logo, the texts, the line or the button.
  if (childAt(event->position().toPoint()) != nullptr) return;
  if (event->button() != Qt::RightButton || !(event->modifiers() & Qt::ShiftModifier)) return;
  HiddenPanel->show();
  HiddenPanel->raise();
  // Starting a running timer restarts it, so another such click gives the credit a full 2000 ms
  // again.
  CreditTimer_.start();
}

}  // namespace qln
