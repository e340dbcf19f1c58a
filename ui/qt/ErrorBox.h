// How the program shows an error that an operation raised: the way the
// platform shows an unhandled one, in a box with the error icon and one OK
// button, captioned with the application's title (also the text of its
// task-bar button), which the entry sets at start.
#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace ranvel::ui {

// `title` is Windows-1251 text.
void SetApplicationTitle(std::string_view title);
QString ApplicationTitle();

// Shows the box with ErrorBoxText (ui/MainWindowHandlers.h) of the
// Windows-1251 `message` and waits until it is closed; meanwhile no window
// of the program takes input, but timers go on ticking.
void ShowErrorBox(QWidget* parent, std::string_view message);

}  // namespace ranvel::ui
