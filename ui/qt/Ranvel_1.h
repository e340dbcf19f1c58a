// The main window: the four readings and the link status, and the
// operator's commands: pick a port, START/STOP, Info and Off. Its handlers
// are where the operator's actions enter the program's logic.
#pragma once

#include <memory>

#include "ui/qt/Form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ranvel {

class BindOutputTexts;

namespace ui {
class ControlTexts;
class PortComboBox;
class PortListEntries;
}  // namespace ui

// A dialog, for its keyboard: Enter presses the focused button, or the
// default button while the port list has the focus.
class TfRanvel final : public ui::Form {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 252;
  static constexpr int kClientHeight = 183;
  static constexpr int kTimerIntervalMs = 100;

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

  // The port list is about to open: rebuild its entries.
  void cbPortDropDown();
  // The operator changed the shown port: reopen the connection on it.
  void cbPortSelect();
  // START/STOP.
  void bReadClick();
  // Show the information window.
  void bInfoClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateIndicator();
  void CreatePortGroup();
  void CreateCommands();
  // The window is closing, by Off, the close box, the system menu or Alt+F4.
  void FormClose();

  std::unique_ptr<ui::PortListEntries> portEntries_;
  std::unique_ptr<ui::ControlTexts> texts_;
  std::unique_ptr<BindOutputTexts> bindTexts_;
};

// The main window while the program runs.
extern TfRanvel* fRanvel;

}  // namespace ranvel
