// The main window: the four readings and the link status, and the
// operator's commands: pick a port, START/STOP, Info and Off. It is drawn
// from its description (ui/MainWindowDescription.h) and forwards every
// event to the handlers (ui/MainWindowHandlers.h), where the operator's
// actions enter the program's logic.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/MainWindowHandlers.h"
#include "ui/qt/Form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ranvel {

namespace ui {
class PortComboBox;
class PortListEntries;
}  // namespace ui

// A dialog, for its keyboard: Enter presses the focused button, or the
// default button while the port list has the focus.
class TfRanvel final : public ui::Form, private ui::MainWindowFrontEnd {
  Q_OBJECT

 public:
  explicit TfRanvel(QWidget* parent = nullptr);
  ~TfRanvel() override;

  // The controls, owned by the window.
  QGroupBox* gbIndicator;
  QLabel* lBx;
  QLabel* lBy;
  QLabel* lBz;
  QLabel* lB;
  QLineEdit* eBx;
  QLineEdit* eBy;
  QLineEdit* eBz;
  QLineEdit* eB;
  QLabel* lBx_01;
  QLabel* lBy_01;
  QLabel* lBz_01;
  QLabel* lB_01;
  QGroupBox* gbCOMport;
  ui::PortComboBox* cbPort;
  QPushButton* bRead;
  QLineEdit* eReady;
  QPushButton* bInfo;
  QPushButton* bbExit;
  QTimer* tTimer;

  // The handlers, as the controls call them.
  void cbPortDropDown();
  void cbPortSelect();
  void bReadClick();
  void bInfoClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormClose();
  void tTimerTimer();

  // What the handlers need of the window.
  void SetControlText(std::string_view control, std::string_view text) override;
  ui::WrittenText* TextControl(std::string_view control) override;
  TextList& PortEntries() override;
  std::string ShownPort() const override;
  void ShowInformation() override;
  void ShowErrorBox(std::string_view message) override;

  std::unique_ptr<ui::PortListEntries> portEntries_;
  std::vector<std::unique_ptr<ui::WrittenText>> controlTexts_;
  std::unique_ptr<ui::MainWindowHandlers> handlers_;
};

// The main window while the program runs.
extern TfRanvel* fRanvel;

}  // namespace ranvel
