// What the program's two windows share: a form is a fixed-size dialog drawn
// from its description (ui/FormDescription.h), with the button-face
// background, the forms' font, the window icon and its border icons, its
// controls at their pixel rectangles, its font fitted to its texts
// (ui/TextFit.h), and Escape that closes nothing. Also the group box, the pictures and the
// window objects of both.
#pragma once

#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QString>
#include <string>
#include <string_view>

#include "ui/FormDescription.h"
#include "ui/FormObject.h"

class QStyle;

namespace ranvel::ui {

// A text of the logic (Windows-1251) for the screen.
QString FromCp1251(std::string_view text);
// A text of the windows' description for the screen.
QString FromControlText(const ControlText& text);
// A text of the screen in Windows-1251; characters it lacks become '?'.
std::string ToCp1251(const QString& text);

// "MS Sans Serif" 8 pt where the system has it; elsewhere a face of much the
// same widths, and failing that the system's sans serif, at 8 pt.
QFont FormFont();

// Whether `text` fits whole in `control` (a label, button, group box or
// line edit) in `font`; true for other controls.
bool TextFits(const QWidget& control, const QString& text, const QFont& font);

// Whether the text that a label, button, group box or line edit shows now
// fits it whole.
bool CaptionFits(const QWidget& control);

// Gives `form` the size of its font at which every text of `description`
// that must show whole fits (ui/TextFit.h).
void FitFont(QWidget& form, const FormDescription& description);

class Form : public QDialog {
 public:
  // The caption bar's buttons of both forms; the main window adds minimise.
  static constexpr Qt::WindowFlags kBorderIcons = Qt::Window | Qt::CustomizeWindowHint |
                                                  Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                  Qt::WindowCloseButtonHint;

  // The form that `description` describes, with all its controls, placed
  // on the screen, the focus on its first control.
  Form(QWidget* parent, const FormDescription& description);

 protected:
  // The control named `name`, which the description gives as a `Control`.
  template <class Control>
  Control* ControlNamed(const char* name) {
    auto* control = findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr)
      qFatal("%s has no control %s of that kind", metaObject()->className(), name);
    return control;
  }

  // No button answers Escape, and Escape closes no form.
  void keyPressEvent(QKeyEvent* event) override;
};

// A group box with the frame's top line at half the caption's height and
// the caption standing over that line near the left. (The style's own group
// box puts the caption above the frame, where the first row of controls
// would cover the frame's top line.)
class FormGroupBox final : public QGroupBox {
  Q_OBJECT

 public:
  // The caption's distance from the left edge, and the space on each side
  // of it where the frame's line stops.
  static constexpr int kTitleLeft = 8;
  static constexpr int kTitleGap = 2;

  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The application's icon: the instrument's front panel beneath its model
// name.
QIcon ApplicationIcon();

// The icon in the caption bars of both windows: a blue B on light grey.
QIcon WindowIcon();

// The glyph of the close-kind buttons, in the platform's style.
QIcon CloseGlyph(const QStyle& style);

}  // namespace ranvel::ui
