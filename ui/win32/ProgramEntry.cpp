// The program's run on Windows: the windows of the system's own controls.
#include "ui/ProgramEntry.h"

#include "ui/win32/Dpi.h"
#include "ui/win32/Inform.h"
#include "ui/win32/MessageLoop.h"
#include "ui/win32/Ranvel_1.h"

#include <commctrl.h>

namespace ranvel::ui {

int RunProgram(int, char*[]) {
  using namespace win32;
  BecomeDpiAware();
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  int code = 0;
  {
    // The application's title is the main window's caption, and with it
    // the text of its task-bar button; the error box takes it too.
    FormObject<TfRanvel> mainWindow(fRanvel);
    FormObject<TfInform> informationWindow(fInform);
    mainWindow->ShowAndActivate();
    code = RunMessageLoop();
  }
  EndAccessibility();
  return code;
}

}  // namespace ranvel::ui
