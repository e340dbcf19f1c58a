// Keeps Wine's desktop up for a whole lane of window tests: Wine's desktop
// process ends a moment after the last window on it has gone and starts
// anew for the next program's first window, once for every test program,
// and under load a start now and then fails. A hidden window of this
// program's own, which never shows and takes no focus, holds the desktop
// until the lane's Wine server ends. Says "holding" once it has the window.
#include <windows.h>

#include <cstdio>

int main() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"RanvelLaneDesktopHold";
  const ATOM kind = RegisterClassW(&windowClass);
  HWND window = nullptr;
  // As long as a lane's set-up may take; the desktop answers in well under a second.
  for (int attempt = 0; attempt < 600 && window == nullptr; ++attempt) {
    window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                             reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kind)), L"",
                             WS_POPUP | WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
    if (window == nullptr) Sleep(100);
  }
  if (window == nullptr) {
    std::printf("no window could be made on the desktop (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
