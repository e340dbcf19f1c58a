// The information window on Windows: the order of work, the five error
// numbers in words, the maker's contact details and the program's name and
// version. Its button and its close box only hide it.
#pragma once

#include "ui/win32/Form.h"

namespace ranvel {

class TfInform final : public ui::win32::Form {
 public:
  // Stays above the main window, when there is one, and has no task-bar
  // button of its own.
  TfInform();
  ~TfInform() override;

 protected:
  void OnClose() override;
};

// The information window while the program runs.
extern TfInform* fInform;

}  // namespace ranvel
