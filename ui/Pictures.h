// The program's pictures, built into its resources.
#pragma once

#include <QIcon>

class QStyle;

namespace ranvel::ui {

// The application's icon: the instrument's front panel beneath its model
// name (empty where the platform cannot draw SVG).
QIcon ApplicationIcon();

// The icon in the caption bars of both windows: a blue B on light grey.
QIcon WindowIcon();

// The glyph of the close-kind buttons, in the platform's style.
QIcon CloseGlyph(const QStyle& style);

}  // namespace ranvel::ui
