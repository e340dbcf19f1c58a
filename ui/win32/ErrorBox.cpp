#include "ui/win32/ErrorBox.h"

#include "ui/MainWindowHandlers.h"
#include "ui/win32/WideText.h"

#include <vector>

namespace ranvel::ui::win32 {

namespace {

// The box disables its owner; the program's other windows are disabled
// here for as long as it is open.
BOOL CALLBACK CollectEnabled(HWND window, LPARAM windows) {
  if (IsWindowVisible(window) && IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

}  // namespace

void ShowErrorBox(HWND owner, std::string_view message) {
  std::vector<HWND> others;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&others));
  std::erase(others, owner);
  for (HWND window : others) EnableWindow(window, FALSE);
  MessageBoxW(owner, WideFromCp1251(ErrorBoxText(message)).c_str(),
              WideFromCp1251(kApplicationTitle).c_str(), MB_ICONERROR | MB_OK);
  for (HWND window : others)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

}  // namespace ranvel::ui::win32
