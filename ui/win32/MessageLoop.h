// The program's message loop: the dialog manager takes the keys of the
// program's forms (Tab, Enter, Space, Escape); every other message goes to
// its window.
#pragma once

#include <windows.h>

namespace ranvel::ui::win32 {

// One message of the queue, as the loop handles it.
void HandleMessage(MSG& message);

// Runs until the main window has gone (WM_QUIT); the program's exit code.
int RunMessageLoop();

}  // namespace ranvel::ui::win32
