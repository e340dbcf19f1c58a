#include "ui/qt/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariant>

#include "text/Cp1251.h"
#include "ui/qt/FormControls.h"

// Resources of a static library are not registered on their own.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace ranvel::ui {

namespace {

constexpr qreal kFormPointSize = 8.0;
constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kPointStep = 0.25;

// The faces to try in order: the forms' own, then faces with nearly its
// widths (the system's own sans serif is often a good deal wider).
constexpr const char* kFaces[] = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                  "Arial"};

// Keeps the window background in the button-face colour of the system's
// palette, now and after the palette changes.
class ButtonFaceBackground final : public QObject {
 public:
  explicit ButtonFaceBackground(QWidget& form) : QObject(&form), form_(form) { Apply(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ && event->type() == QEvent::ApplicationPaletteChange) Apply();
    return false;
  }

 private:
  void Apply() {
    QPalette palette = QApplication::palette(&form_);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
    form_.setPalette(palette);
  }

  QWidget& form_;
};

void EnsurePictures() {
  static const bool registered = (RegisterPictures(), true);
  (void)registered;
}

void PlaceOnScreen(QWidget& form, const FormDescription& description) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  switch (description.placement) {
    case Placement::kScreenCentre: {
      QRect frame(QPoint(), form.size());
      frame.moveCenter(screen->geometry().center());
      form.move(frame.topLeft());
      break;
    }
    case Placement::kDesigned:
      form.move(screen->geometry().topLeft() + QPoint(description.left, description.top));
      break;
  }
}

bool Fits(const QFontMetrics& metrics, const QString& text, QSize room) {
  return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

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

bool CaptionFits(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control))
    return Fits(label->fontMetrics(), label->text(), label->contentsRect().size());
  if (const auto* button = qobject_cast<const QPushButton*>(&control))
    return ButtonCaptionFits(*button);
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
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
  while (!allFit() && font.pointSizeF() - kPointStep >= kSmallestPointSize) {
    font.setPointSizeF(font.pointSizeF() - kPointStep);
    form.setFont(font);
  }
}

Form::Form(QWidget* parent, const FormDescription& description)
    : QDialog(parent, description.minimizeBox ? kBorderIcons | Qt::WindowMinimizeButtonHint
                                              : kBorderIcons) {
  setObjectName(QString::fromLatin1(description.name));
  setWindowTitle(FromCp1251(description.caption));
  setWindowIcon(WindowIcon());
  setFixedSize(description.clientWidth, description.clientHeight);
  setFont(FormFont());
  installEventFilter(new ButtonFaceBackground(*this));

  CreateControls(*this, description);
  FitCaptions(*this);
  // Set before the window shows: a dialog would give the first focus to
  // its default button.
  ControlNamed<QWidget>(description.firstFocus)->setFocus();
  PlaceOnScreen(*this, description);
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FormGroupBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  const QFontMetrics metrics = fontMetrics();

  // An etched line in the palette's colours; the style's own group frame
  // would keep its distance below the caption.
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));

  if (title().isEmpty()) return;
  const QRect caption(kTitleLeft - kTitleGap, 0, metrics.horizontalAdvance(title()) + 2 * kTitleGap,
                      metrics.height());
  painter.fillRect(caption, palette().brush(backgroundRole()));
  painter.drawItemText(caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                       QPalette::WindowText);
}

QIcon ApplicationIcon() {
  EnsurePictures();
  return QIcon(QStringLiteral(":/ranvel/ranvel.svg"));
}

QIcon WindowIcon() {
  EnsurePictures();
  return QIcon(QStringLiteral(":/ranvel/window.xpm"));
}

QIcon CloseGlyph(const QStyle& style) {
  // The style finds the glyph in the icon theme by walking its folders,
  // which is a good part of start-up: once serves both windows. The glyph
  // is kept with the style, which goes with the application.
  static constexpr char kKept[] = "ranvel.closeGlyph";
  const QVariant kept = style.property(kKept);
  if (kept.isValid()) return kept.value<QIcon>();
  const QIcon glyph = style.standardIcon(QStyle::SP_DialogCloseButton);
  const_cast<QStyle&>(style).setProperty(kKept, glyph);
  return glyph;
}

}  // namespace ranvel::ui
