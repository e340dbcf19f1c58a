// How the program shows an error that an operation raised: the way the
// platform shows an unhandled one, in a box with the error icon and one OK
// button, captioned with the application's title (also the text of its
// task-bar button), which the entry sets at start.
#pragma once

#include <QString>
#include <string_view>

#include "text/Cp1251.h"

class QWidget;

namespace ranvel::ui {

inline constexpr std::string_view kApplicationTitle = "Микротесламетр Ranvel V1.0"_cp1251;

// `title` is Windows-1251 text.
void SetApplicationTitle(std::string_view title);
QString ApplicationTitle();

// The box's text for a Windows-1251 message: the message with a full stop
// added, unless it is empty or its last character's code is that of the
// full stop (0x2E) or lower.
QString ErrorBoxText(std::string_view message);

// Shows the box and waits until it is closed; meanwhile no window of the
// program takes input, but timers go on ticking.
void ShowErrorBox(QWidget* parent, std::string_view message);

}  // namespace ranvel::ui
