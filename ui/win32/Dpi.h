// The screen's DPI as the windows scale by it: the rectangles and fonts of
// the forms are designed at 96 DPI. Functions that Windows 7 lacks are
// looked up at run time.
#pragma once

#include <windows.h>

namespace ranvel::ui::win32 {

inline constexpr UINT kDesignDpi = 96;

// The process's DPI awareness when the manifest did not give it one.
void BecomeDpiAware();

// The DPI of the monitor that `window` is on (the system's DPI where
// Windows has no other); the system's DPI for no window.
UINT DpiOf(HWND window);

// A length in pixels at 96 DPI, at `dpi`.
int Scaled(int pixels, UINT dpi);

// The window rectangle around the client rectangle `rect`, at `dpi`.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

// A system metric at `dpi`.
int SystemMetricForDpi(int index, UINT dpi);

}  // namespace ranvel::ui::win32
