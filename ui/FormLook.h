// The common look of the program's windows: the button-face background, the
// forms' font, controls placed at their designed pixel rectangles, and
// captions that are never cut off.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <string_view>

namespace ranvel::ui {

// A text of the logic (Windows-1251) for the screen.
QString FromCp1251(std::string_view text);

// "MS Sans Serif" 8 pt where the system has it; elsewhere a face of much the
// same widths, and failing that the system's sans serif, at 8 pt.
QFont FormFont();

// Gives `form` its fixed client size, the forms' font and a background in
// the button-face colour, which follows later changes of the system palette.
void ApplyFormLook(QWidget& form, int clientWidth, int clientHeight);

// Names `control` and puts it at its rectangle in its parent's client area.
// Its accessible name stays what a user reads on it (a caption, a label's
// text), unless the window gives it another.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// Whether the caption of a label, button or group box fits its control
// whole; true for controls without a caption.
bool CaptionFits(const QWidget& control);

// Makes the font of `form` smaller in small steps until every caption of
// its controls fits: the designed rectangles hold "MS Sans Serif", and a
// wider face must not cut the captions off.
void FitCaptions(QWidget& form);

}  // namespace ranvel::ui
