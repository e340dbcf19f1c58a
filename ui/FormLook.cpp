/*
 * Gives a window its fixed size, font and background, then shrinks the font where captions would
 * be cut. ApplyFormLook has to run before FitCaptions, which starts from the font set there.
 * FitCaptions also needs the controls created, placed and captioned, since CaptionFits measures
 * them as they stand.
 */
#include "ui/FormLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "text/Cp1251.h"
#include "ui/FormGroupBox.h"

namespace ranvel::ui {

namespace {

constexpr qreal kFormPointSize = 8.0;
constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kPointStep = 0.25;

// The faces to try in order: the designed one, then faces with nearly its
// widths (the system's own sans serif is often a good deal wider).
constexpr const char* kFaces[] = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                  "Arial"};

// Keeps the window background in the button-face colour of the system's
// palette, now and after the palette changes.
class ButtonFaceBackground final : public QObject {
 public:
  // The form is the filter's QObject parent and deletes it, so the filter needs no other owner.
  explicit ButtonFaceBackground(QWidget& form) : QObject(&form), form_(form) { Apply(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Apply's own setPalette sends PaletteChange, a different event, so the filter does not set
    // itself off.
    if (watched == &form_ && event->type() == QEvent::ApplicationPaletteChange) Apply();
    return false;
  }

 private:
  void Apply() {
    // Starts from the application's palette, not the form's, which would still hold the colours of
    // the last call.
    QPalette palette = QApplication::palette(&form_);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
    form_.setPalette(palette);
  }

  QWidget& form_;
};

bool Fits(const QFontMetrics& metrics, const QString& text, QSize room) {
  return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

// The frame and margins differ between styles, so the style is asked for the room inside the
// button.
bool ButtonCaptionFits(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  const QRect contents =
      button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  int width = button.fontMetrics().horizontalAdvance(button.text());
  // The style puts a few pixels between the glyph and the caption.
  if (!button.icon().isNull()) width += button.iconSize().width() + 4;
  return width <= contents.width() && button.fontMetrics().height() <= contents.height();
}

}  // namespace

QString FromCp1251(std::string_view text) {
  return QString::fromStdString(text::Cp1251ToUtf8(text));
}

QFont FormFont() {
  const QStringList families = QFontDatabase::families();
  QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  // The first installed face wins; the system's family remains only when none of them is found.
  for (const char* face : kFaces) {
    if (families.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) {
      family = QString::fromLatin1(face);
      break;
    }
  }
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(kFormPointSize);
  return font;
}

void ApplyFormLook(QWidget& form, int clientWidth, int clientHeight) {
  form.setFixedSize(clientWidth, clientHeight);
  form.setFont(FormFont());
  form.installEventFilter(new ButtonFaceBackground(form));
}

bool CaptionFits(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control))
    return Fits(label->fontMetrics(), label->text(), label->contentsRect().size());
  if (const auto* button = qobject_cast<const QPushButton*>(&control))
    return ButtonCaptionFits(*button);
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
    // Keeps the caption's left distance free on the right as well: a box 169 wide leaves 153 for
    // its title.
    const QSize room(group->width() - 2 * FormGroupBox::kTitleLeft, group->height());
    return Fits(group->fontMetrics(), group->title(), room);
  }
  return true;
}

void FitCaptions(QWidget& form) {
  const auto allFit = [&form] {
    for (const QWidget* control : form.findChildren<QWidget*>())
      if (!CaptionFits(*control)) return false;
    return true;
  };
  QFont font = form.font();
  // The size is tested before the step is taken, so it does not fall below the smallest. From 8 pt
  // that allows eight steps, down to 6 pt, where the loop ends even if a caption is still too
  // wide. Controls take the new size by inheriting the form's font.
  while (!allFit() && font.pointSizeF() - kPointStep >= kSmallestPointSize) {
    font.setPointSizeF(font.pointSizeF() - kPointStep);
    form.setFont(font);
  }
}

}  // namespace ranvel::ui
