/*
 * Connects the main window's system events to the program's handlers and gives those handlers
 * their way back to the controls. Timer ticks, button clicks and combo box notifications go in
 * through OnMessage and OnControlCommand; texts, port entries and boxes come back through the
 * MainWindowFrontEnd overrides. Closing the window runs FormClose, stops the timer, destroys the
 * window and ends the message loop, in that order.
 */
#include "ui/win32/Ranvel_1.h"

#include <iterator>
#include <string>

#include "ui/MainWindowDescription.h"
#include "ui/win32/ErrorBox.h"
#include "ui/win32/Inform.h"
#include "ui/win32/WideText.h"

namespace ranvel {

TfRanvel* fRanvel = nullptr;

namespace {

constexpr UINT_PTR kTimerId = 1;

// A control's text, set only when it changes: every WM_SETTEXT repaints the
// control, also with the text it shows.
class WindowText final : public ui::WrittenText {
 public:
  explicit WindowText(HWND window) : window_(window) {}
  void Show(std::string_view text) override {
    const std::wstring wide = ui::win32::WideFromCp1251(text);
    // A text as long as the buffer or longer is always written.
    wchar_t shown[80];
    const int length = GetWindowTextW(window_, shown, static_cast<int>(std::size(shown)));
    // GetWindowTextW stores at most 79 characters here, so 79 read may be the start of a longer
    // text. Only texts of up to 78 characters can be proved equal and skipped.
    if (wide.size() < std::size(shown) - 1 &&
        std::wstring_view(shown, static_cast<std::size_t>(length)) == wide)
      return;
    SetWindowTextW(window_, wide.c_str());
  }

 private:
  HWND window_;
};

}  // namespace

// The handlers receive this object as their front end, so portList_ and controlTexts_ are declared
// before handlers_: they exist when it is built and outlive it on destruction.
TfRanvel::TfRanvel()
    : Form(ui::MainWindowForm(), nullptr),
      portList_(std::make_unique<ui::win32::PortList>(Control("cbPort"))),
      handlers_(std::make_unique<ui::MainWindowHandlers>(static_cast<ui::MainWindowFrontEnd&>(*this))) {
  SetTimer(Handle(), kTimerId, ui::kTimerIntervalMs, nullptr);
  MarkReady();
}

TfRanvel::~TfRanvel() {
  MarkGoing();
  if (Handle() != nullptr) KillTimer(Handle(), kTimerId);
}

bool TfRanvel::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kTimerId) return false;
      handlers_->tTimerTimer();
      result = 0;
      return true;
    case WM_QUERYENDSESSION:
      // This only agrees to the session's end, which can still be called off; the port is left
      // alone until WM_ENDSESSION comes with a nonzero wParam.
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      // The system ends the program right after this: the port goes first.
      if (wParam) handlers_->FormClose();
      result = 0;
      return true;
    default:
      return false;
  }
}

void TfRanvel::OnControlCommand(std::string_view name, UINT code, HWND) {
  if (name == "cbPort") {
    if (code == CBN_DROPDOWN) handlers_->cbPortDropDown();
    const bool change = code == CBN_SELCHANGE || code == CBN_SELENDOK;
    // One pick can send both notifications, so TakeChange decides whether cbPortSelect runs.
    if (change && portList_->TakeChange()) handlers_->cbPortSelect();
    if (code == CBN_CLOSEUP) portList_->Closed();
    return;
  }
  if (code != BN_CLICKED) return;
  if (name == "bRead") handlers_->bReadClick();
  if (name == "bInfo") handlers_->bInfoClick();
}

void TfRanvel::OnClose() {
  handlers_->FormClose();
  MarkGoing();
  KillTimer(Handle(), kTimerId);
  DestroyWindow(Handle());
  PostQuitMessage(0);
}

void TfRanvel::SetControlText(std::string_view control, std::string_view text) {
  if (const HWND window = Control(control))
    SetWindowTextW(window, ui::win32::WideFromCp1251(text).c_str());
}

ui::WrittenText* TfRanvel::TextControl(std::string_view control) {
  const HWND window = Control(control);
  if (window == nullptr) return nullptr;
  // The form owns the writer. Growth of the vector moves only the unique_ptrs, so pointers handed
  // out earlier stay valid for as long as the form keeps them.
  controlTexts_.push_back(std::make_unique<WindowText>(window));
  return controlTexts_.back().get();
}

TextList& TfRanvel::PortEntries() { return *portList_; }

std::string TfRanvel::ShownPort() const { return portList_->Shown(); }

void TfRanvel::ShowInformation() {
  if (fInform != nullptr) fInform->ShowAndActivate();
}

void TfRanvel::ShowErrorBox(std::string_view message) {
  ui::win32::ShowErrorBox(Handle(), message);
}

}  // namespace ranvel
