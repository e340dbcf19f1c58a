// The six output texts of the logic, written onto the main window's
// controls: the status field, the START/STOP caption and the four value
// fields.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "text/OutputTexts.h"

namespace ranvel::ui {

class ControlTexts final : public OutputTexts {
 public:
  struct Controls {
    QLineEdit* eReady;
    QPushButton* bRead;
    QLineEdit* eBx;
    QLineEdit* eBy;
    QLineEdit* eBz;
    QLineEdit* eB;
  };

  explicit ControlTexts(Controls controls) : c_(controls) {}

  void SetReady(std::string_view text) override;
  void SetReadCaption(std::string_view text) override;
  void SetBx(std::string_view text) override;
  void SetBy(std::string_view text) override;
  void SetBz(std::string_view text) override;
  void SetB(std::string_view text) override;

 private:
  Controls c_;
};

}  // namespace ranvel::ui
