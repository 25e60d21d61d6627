#pragma once
// The About dialog: the caller's texts painted in three sizes beside the logo, and a
// credit panel that Shift + right click on the dialog's own background shows for two
// seconds. Created once and reused; it keeps its last texts.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <array>

namespace qln {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // Keeps the six texts (the first is the caption) and shows the dialog modally.
  void ShowAbout(const QString& caption, const QString& topLine, const QString& title, const QString& thirdLine,
                 const QString& versionLine, const QString& noticeLine);

  // Caption, top line, title, third line, version line, notice line.
  std::array<QString, 6> Texts;

  QLabel* LogoImage = nullptr;
  QWidget* FrontPaintBox = nullptr;
  QFrame* HiddenPanel = nullptr;
  QLabel* AuthorLabel = nullptr;
  QFrame* Bevel1 = nullptr;
  QPushButton* OkBitBtn = nullptr;

  static constexpr int CreditMilliseconds = 2000;

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void FrontPaintBoxPaint();

  // Hides the credit panel again; a timer, so the dialog keeps repainting meanwhile.
  QTimer CreditTimer_;
};

}  // namespace qln
