/*
 * Both tests share taken_, so a repeated click counts while a repeated key does not.
 */
#include "ui/PortListPicks.h"

namespace ranvel::ui {

bool PortListPicks::Clicked(int index) {
  if (index < 0) return false;
  taken_ = index;
  return true;
}

bool PortListPicks::Moved(int index) {
  if (index < 0 || index == taken_) return false;
  taken_ = index;
  return true;
}

}  // namespace ranvel::ui
