// The error box: an error raised by an operation, shown as Windows shows
// an unhandled error of a window program: the error icon, one OK button,
// the application's title as its caption.
#pragma once

#include <windows.h>

#include <string_view>

namespace ranvel::ui::win32 {

// Shows the Windows-1251 `message` (with ErrorBoxText's full stop) over
// `owner`; while it is open the program's windows take no input. Returns
// when the operator has closed it.
void ShowErrorBox(HWND owner, std::string_view message);

}  // namespace ranvel::ui::win32
