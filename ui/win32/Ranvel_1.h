// The main window on Windows: the four readings and the link status, and
// the operator's commands: pick a port, START/STOP, Info and Off. It
// forwards its controls' events and its timer to the handlers of
// ui/MainWindowHandlers.h.
#pragma once

#include <memory>
#include <vector>

#include "ui/MainWindowHandlers.h"
#include "ui/win32/Form.h"
#include "ui/win32/PortList.h"

namespace ranvel {

class TfRanvel final : public ui::win32::Form, private ui::MainWindowFrontEnd {
 public:
  TfRanvel();
  ~TfRanvel() override;

  ui::MainWindowHandlers& handlers() { return *handlers_; }
  ui::win32::PortList& portList() { return *portList_; }

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnControlCommand(std::string_view name, UINT code, HWND control) override;
  // Off, the close box, the system menu and Alt+F4: FormClose, then the
  // window goes and with it the program's message loop.
  void OnClose() override;

 private:
  void SetControlText(std::string_view control, std::string_view text) override;
  ui::WrittenText* TextControl(std::string_view control) override;
  TextList& PortEntries() override;
  std::string ShownPort() const override;
  void ShowInformation() override;
  void ShowErrorBox(std::string_view message) override;

  std::unique_ptr<ui::win32::PortList> portList_;
  std::vector<std::unique_ptr<ui::WrittenText>> controlTexts_;
  std::unique_ptr<ui::MainWindowHandlers> handlers_;
};

// The main window while the program runs.
extern TfRanvel* fRanvel;

}  // namespace ranvel
