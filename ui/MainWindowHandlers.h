// What the main window does when the operator acts and the timer ticks,
// with no toolkit: each front end forwards its controls' events here and
// gives the handlers the few things they need of its window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "port/PortDiscovery.h"
#include "text/Cp1251.h"

namespace ranvel {

class BindOutputTexts;

namespace ui {

// The application's title: the text of its task-bar button and the
// caption of the error box.
inline constexpr std::string_view kApplicationTitle = "Микротесламетр Ranvel V1.0"_cp1251;

// The error box's text for a Windows-1251 message: the message with a full
// stop added, unless it is empty or its last character's code is that of
// the full stop (0x2E) or lower.
std::string ErrorBoxText(std::string_view message);

// A control whose text the handlers write: an edit field's text or a
// button's caption.
class WrittenText {
 public:
  virtual ~WrittenText() = default;
  // Shows the Windows-1251 `text`; a text the control already shows changes
  // nothing on screen.
  virtual void Show(std::string_view text) = 0;
};

// What the handlers need of a front end's main window.
class MainWindowFrontEnd {
 public:
  virtual ~MainWindowFrontEnd() = default;
  // Sets the text of the control named `control` (an edit field's text or
  // a button's caption) to the Windows-1251 `text`.
  virtual void SetControlText(std::string_view control, std::string_view text) = 0;
  // The control named `control`, found once when the handlers are made, so
  // that a tick writes to it with no lookup; nullptr sends its writes through
  // SetControlText.
  virtual WrittenText* TextControl(std::string_view /*control*/) { return nullptr; }
  // The entries of cbPort, which discovery fills.
  virtual TextList& PortEntries() = 0;
  // The Windows-1251 name of the entry that cbPort shows; empty for none.
  virtual std::string ShownPort() const = 0;
  // Makes the information window visible, raises and activates it.
  virtual void ShowInformation() = 0;
  // Shows an error raised by an operation in the error box, captioned with
  // the application's title, its text ErrorBoxText(message); returns when
  // the operator has closed it.
  virtual void ShowErrorBox(std::string_view message) = 0;
};

// The main window's handlers. While they live, the six output texts of the
// logic are the front end's controls eReady, bRead, eBx, eBy, eBz and eB.
class MainWindowHandlers {
 public:
  explicit MainWindowHandlers(MainWindowFrontEnd& frontEnd);
  ~MainWindowHandlers();
  MainWindowHandlers(const MainWindowHandlers&) = delete;
  MainWindowHandlers& operator=(const MainWindowHandlers&) = delete;

  // The port list is about to open: rebuild its entries. An error of the
  // discovery goes to the error box, and the list keeps its entries.
  void cbPortDropDown();
  // The operator changed the shown port: reopen the connection on it.
  void cbPortSelect();
  // START/STOP.
  void bReadClick();
  // Show the information window.
  void bInfoClick();
  // The window is closing, by Off, the close box, the system menu or Alt+F4.
  void FormClose();
  // The timer's tick.
  void tTimerTimer();

 private:
  class ControlTexts;
  class HeldWrites;

  MainWindowFrontEnd& frontEnd_;
  std::unique_ptr<ControlTexts> texts_;
  std::unique_ptr<BindOutputTexts> binding_;
};

}  // namespace ui
}  // namespace ranvel
