/*
 * Gives the forms their DPI, scaled lengths, frame sizes and system metrics. Each function that
 * only newer systems have is looked up in user32.dll on first use, and the pointer, null included,
 * is kept in a static for later calls. Where it is null, the older system-wide call answers
 * instead. BecomeDpiAware belongs before the first window, because the awareness decides which DPI
 * the other calls see.
 */
#include "ui/win32/Dpi.h"

namespace ranvel::ui::win32 {

namespace {

// Windows 10's functions, absent on Windows 7.
template <class Function>
Function FromUser32(const char* name) {
  static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, which Windows 7's headers lack.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));

// Falls back to 96, a scale of one, so no caller gets a DPI of 0.
UINT SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

}  // namespace

void BecomeDpiAware() {
  if (IsProcessDPIAware()) return;
  static const auto setContext =
      FromUser32<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext");
  if (setContext != nullptr && setContext(kPerMonitorAwareV2)) return;
  SetProcessDPIAware();
}

UINT DpiOf(HWND window) {
  static const auto forWindow = FromUser32<GetDpiForWindowFunction>("GetDpiForWindow");
  if (window != nullptr && forWindow != nullptr) {
    const UINT dpi = forWindow(window);
    // Zero is the answer for an invalid window handle.
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

// MulDiv rounds to the nearest pixel: 3 at 120 DPI is 3.75 and gives 4.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kDesignDpi); }

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  static const auto forDpi =
      FromUser32<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  if (forDpi != nullptr && forDpi(&rect, style, FALSE, exStyle, dpi)) return;
  // This call takes no DPI: the frame comes out at the system's, whatever `dpi` says.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto forDpi = FromUser32<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  if (forDpi != nullptr) return forDpi(index, dpi);
  return GetSystemMetrics(index);
}

}  // namespace ranvel::ui::win32
