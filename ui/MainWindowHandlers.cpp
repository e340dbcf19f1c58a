#include "ui/MainWindowHandlers.h"

#include <exception>
#include <utility>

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

// The six output texts, written onto the controls of the same names, each
// found once. A field that is emptied just before it is given its value, as
// extraction does on every poll, is drawn once, with that value: the
// emptying is held back until the next write or the end of the handler, and
// a write of the same control replaces it.
class MainWindowHandlers::ControlTexts final : public OutputTexts {
 public:
  explicit ControlTexts(MainWindowFrontEnd& frontEnd) : frontEnd_(frontEnd) {
    for (Target& target : targets_) target.control = frontEnd.TextControl(target.name);
  }

  void SetReady(std::string_view text) override { Write(targets_[0], text); }
  void SetReadCaption(std::string_view text) override { Write(targets_[1], text); }
  void SetBx(std::string_view text) override { Write(targets_[2], text); }
  void SetBy(std::string_view text) override { Write(targets_[3], text); }
  void SetBz(std::string_view text) override { Write(targets_[4], text); }
  void SetB(std::string_view text) override { Write(targets_[5], text); }

  // Shows an emptying that no write followed.
  void Flush() {
    if (held_ == nullptr) return;
    Target& target = *std::exchange(held_, nullptr);
    Apply(target, {});
  }

 private:
  struct Target {
    const char* name;
    WrittenText* control = nullptr;
  };

  void Write(Target& target, std::string_view text) {
    if (held_ != &target) Flush();
    if (text.empty()) {
      held_ = &target;
      return;
    }
    held_ = nullptr;
    Apply(target, text);
  }

  void Apply(Target& target, std::string_view text) {
    if (target.control != nullptr)
      target.control->Show(text);
    else
      frontEnd_.SetControlText(target.name, text);
  }

  MainWindowFrontEnd& frontEnd_;
  Target targets_[6] = {{"eReady"}, {"bRead"}, {"eBx"}, {"eBy"}, {"eBz"}, {"eB"}};
  Target* held_ = nullptr;
};

// Shows what the handler's writes held back when the handler ends.
class MainWindowHandlers::HeldWrites {
 public:
  explicit HeldWrites(ControlTexts& texts) : texts_(texts) {}
  ~HeldWrites() { texts_.Flush(); }
  HeldWrites(const HeldWrites&) = delete;
  HeldWrites& operator=(const HeldWrites&) = delete;

 private:
  ControlTexts& texts_;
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
  const HeldWrites shown(*texts_);
  ClosePort();
  PortName = frontEnd_.ShownPort();
  OpenPort();
}

void MainWindowHandlers::bReadClick() {
  const HeldWrites shown(*texts_);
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

void MainWindowHandlers::FormClose() {
  const HeldWrites shown(*texts_);
  ClosePort();
}

void MainWindowHandlers::tTimerTimer() {
  const HeldWrites shown(*texts_);
  ranvel::tTimerTimer();
}

}  // namespace ranvel::ui
