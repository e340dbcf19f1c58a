/*
 * Takes messages off the thread's queue one at a time and offers each to the forms' dialog keys
 * before translating and dispatching it.
 */
#include "ui/win32/MessageLoop.h"

#include "ui/win32/Form.h"

namespace ranvel::ui::win32 {

void HandleMessage(MSG& message) {
  if (Form::TakeDialogKey(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int RunMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    // GetMessageW returns -1 on failure, when there is no message to dispatch.
    if (got == -1) return 1;
    HandleMessage(message);
  }
}

}  // namespace ranvel::ui::win32
