#include "ui/qt/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QVariant>

#include "text/Cp1251.h"
#include "ui/TextFit.h"
#include "ui/qt/FormControls.h"
#include "ui/qt/PicturesOnDemand.h"

// Resources of a static library are not registered on their own.
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace ranvel::ui {

namespace {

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

bool ButtonTextFits(const QPushButton& button, const QString& text, const QFont& font) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = text;
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  const QRect contents =
      button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  const QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(text);
  // The style puts a few pixels between the glyph and the caption.
  if (!button.icon().isNull()) width += button.iconSize().width() + 4;
  return width <= contents.width() && metrics.height() <= contents.height();
}

// QLineEdit keeps this much room on each side of its text, inside its frame.
constexpr int kLineEditMargin = 2;

bool LineEditTextFits(const QLineEdit& field, const QString& text, const QFont& font) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  const QMargins margins = field.textMargins();
  const QSize room = field.style()
                         ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                         .marginsRemoved(margins)
                         .size() -
                     QSize(2 * kLineEditMargin, 0);
  return Fits(QFontMetrics(font), text, room);
}

QString TextShown(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  if (const auto* field = qobject_cast<const QLineEdit*>(&control)) return field->text();
  return {};
}

}  // namespace

QString FromCp1251(std::string_view text) {
  return QString::fromStdString(text::Cp1251ToUtf8(text));
}

QString FromControlText(const ControlText& text) {
  QString shown = FromCp1251(text.cp1251);
  if (text.utf8 != nullptr) shown += QString::fromUtf8(text.utf8);
  return shown;
}

std::string ToCp1251(const QString& text) {
  std::string cp1251;
  for (const char32_t c : text.toUcs4()) {
    const int byte = text::detail::Cp1251Byte(c);
    cp1251 += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return cp1251;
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

bool TextFits(const QWidget& control, const QString& text, const QFont& font) {
  if (const auto* label = qobject_cast<const QLabel*>(&control))
    return Fits(QFontMetrics(font), text, label->contentsRect().size());
  if (const auto* button = qobject_cast<const QPushButton*>(&control))
    return ButtonTextFits(*button, text, font);
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
    const QSize room(group->width() - 2 * FormGroupBox::kTitleLeft, group->height());
    return Fits(QFontMetrics(font), text, room);
  }
  if (const auto* field = qobject_cast<const QLineEdit*>(&control))
    return LineEditTextFits(*field, text, font);
  return true;
}

bool CaptionFits(const QWidget& control) {
  return TextFits(control, TextShown(control), control.font());
}

void FitFont(QWidget& form, const FormDescription& description) {
  QFont font = form.font();
  const double points = FittingPointSize(
      description, [&](const ControlDescription& control, const ControlText& text, double size) {
        const auto* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
        QFont tried = font;
        tried.setPointSizeF(size);
        return widget == nullptr || TextFits(*widget, FromControlText(text), tried);
      });
  font.setPointSizeF(points);
  form.setFont(font);
}

Form::Form(QWidget* parent, const FormDescription& description)
    : QDialog(parent, description.minimizeBox ? kBorderIcons | Qt::WindowMinimizeButtonHint
                                              : kBorderIcons) {
  setObjectName(QString::fromLatin1(description.name));
  setWindowTitle(FromCp1251(description.caption));
  // A top-level window is native all the same; asked for now, its QWindow
  // is made at once and takes the window icon before the system's window is
  // made, which would otherwise be made with the application's icon, every
  // size of it read and sent, only to have it replaced the moment after.
  setAttribute(Qt::WA_NativeWindow);
  setWindowIcon(WindowIcon());
  setFixedSize(description.clientWidth, description.clientHeight);
  setFont(FormFont());
  installEventFilter(new ButtonFaceBackground(*this));

  CreateControls(*this, description);
  FitFont(*this, description);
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
  // Drawn from its SVG at build time at the sizes an X window's icon
  // carries (ui/qt/CMakeLists.txt).
  PictureFiles files;
  for (const int size : {RANVEL_APPLICATION_ICON_SIZES})
    files.emplace_back(QStringLiteral(":/ranvel/ranvel-%1.png").arg(size), QSize(size, size));
  return PicturesOnDemand(std::move(files));
}

QIcon WindowIcon() {
  EnsurePictures();
  return PicturesOnDemand({{QStringLiteral(":/ranvel/window.xpm"), QSize(32, 32)}});
}

QIcon CloseGlyph(const QStyle& style) {
  // Without an icon theme of the desktop's own, the style's glyph is its
  // built-in picture, which it would take only after looking for
  // "window-close" in every folder of the fallback theme "hicolor" (a good
  // part of start-up; by convention that theme holds applications' icons
  // alone). Where a desktop names its theme, the glyph is the theme's, as
  // the style finds it, looked up once for both windows and kept with the
  // style, which goes with the application.
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
    static const QString kBuiltIn =
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png");
    if (QFile::exists(kBuiltIn.arg(16))) {
      PictureFiles files;
      for (const int size : {16, 32, 128})
        files.emplace_back(kBuiltIn.arg(size), QSize(size, size));
      return PicturesOnDemand(std::move(files));
    }
  }
  static constexpr char kKept[] = "ranvel.closeGlyph";
  const QVariant kept = style.property(kKept);
  if (kept.isValid()) return kept.value<QIcon>();
  const QIcon glyph = style.standardIcon(QStyle::SP_DialogCloseButton);
  const_cast<QStyle&>(style).setProperty(kKept, glyph);
  return glyph;
}

}  // namespace ranvel::ui
