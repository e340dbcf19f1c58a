// A group box as the designed layout has it: the frame's top line at half
// the caption's height and the caption standing over that line near the
// left. (The style's own group box puts the caption above the frame, where
// the first row of controls would cover the frame's top line.)
#pragma once

#include <QGroupBox>

namespace ranvel::ui {

class FormGroupBox final : public QGroupBox {
  Q_OBJECT

 public:
  // The caption's distance from the left edge, and the space on each side
  // of it where the frame's line stops.
  static constexpr int kTitleLeft = 8;
  static constexpr int kTitleGap = 2;

  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ranvel::ui
