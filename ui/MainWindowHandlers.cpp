#include "ui/MainWindowHandlers.h"

#include <exception>

#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "text/OutputTexts.h"
#include "text/StatusTexts.h"

namespace ranvel::ui {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += '.';
  return text;
}

// The six output texts, written onto the controls of the same names.
class MainWindowHandlers::ControlTexts final : public OutputTexts {
 public:
  explicit ControlTexts(MainWindowFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

  void SetReady(std::string_view text) override { frontEnd_.SetControlText("eReady", text); }
  void SetReadCaption(std::string_view text) override { frontEnd_.SetControlText("bRead", text); }
  void SetBx(std::string_view text) override { frontEnd_.SetControlText("eBx", text); }
  void SetBy(std::string_view text) override { frontEnd_.SetControlText("eBy", text); }
  void SetBz(std::string_view text) override { frontEnd_.SetControlText("eBz", text); }
  void SetB(std::string_view text) override { frontEnd_.SetControlText("eB", text); }

 private:
  MainWindowFrontEnd& frontEnd_;
};

MainWindowHandlers::MainWindowHandlers(MainWindowFrontEnd& frontEnd)
    : frontEnd_(frontEnd),
      texts_(std::make_unique<ControlTexts>(frontEnd)),
      binding_(std::make_unique<BindOutputTexts>(*texts_)) {}

MainWindowHandlers::~MainWindowHandlers() = default;

void MainWindowHandlers::cbPortDropDown() {
  // Nothing may leave a handler towards the message loop.
  try {
    ListDosDevices(frontEnd_.PortEntries(), "COM");
  } catch (const std::exception& error) {
    frontEnd_.ShowErrorBox(error.what());
  }
}

void MainWindowHandlers::cbPortSelect() {
  ClosePort();
  PortName = frontEnd_.ShownPort();
  OpenPort();
}

void MainWindowHandlers::bReadClick() {
  Running = Running == 0 ? 1 : 0;
  if (Running == 0) {
    ClosePort();
    Output().SetReadCaption(status::kStart);
  } else {
    OpenPort();
    Output().SetReadCaption(status::kStop);
  }
}

void MainWindowHandlers::bInfoClick() { frontEnd_.ShowInformation(); }

void MainWindowHandlers::FormClose() { ClosePort(); }

void MainWindowHandlers::tTimerTimer() { ranvel::tTimerTimer(); }

}  // namespace ranvel::ui
