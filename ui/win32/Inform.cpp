/*
 * Closing only hides the window, so the same object and its controls can be shown again later.
 */
#include "ui/win32/Inform.h"

#include "ui/InformDescription.h"
#include "ui/win32/Ranvel_1.h"

namespace ranvel {

TfInform* fInform = nullptr;

TfInform::TfInform()
    : Form(ui::InformForm(), fRanvel != nullptr ? fRanvel->Handle() : nullptr) {
  MarkReady();
}

TfInform::~TfInform() { MarkGoing(); }

void TfInform::OnClose() { ShowWindow(Handle(), SW_HIDE); }

}  // namespace ranvel
