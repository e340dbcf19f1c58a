// The program's two windows as at start, on a fake serial layer, for one
// test function; and the operator's keyboard and mouse, delivered the way a
// user's reach the windows (through the focus, blocked by modal boxes).
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/fake/FakeSerial.h"
#include "ui/qt/Form.h"
#include "ui/qt/Inform.h"
#include "ui/qt/Ranvel_1.h"

namespace ranvel::testing {

// Puts the module-level state back as at start when made and when gone.
struct StartState {
  StartState();
  ~StartState();
};

struct Windows {
  StartState start;
  platform::FakeSerial fake;
  platform::UseSerialBackend useFake{fake};
  ui::FormObject<TfRanvel> main{fRanvel};
  ui::FormObject<TfInform> inform{fInform};

  // Shows the main window and waits until it is active.
  bool ShowMain();
  // The names the system lists (NUL-separated, as QueryDosDeviceA gives
  // them), each of them also a device that opens.
  void SetDevices(const std::vector<std::string>& names);
};

// A key press and release to the window of `widget`, whatever has its focus
// (or the open list, while one is open).
void Press(QWidget& widget, Qt::Key key);
// Typing one letter there.
void Type(QWidget& widget, char letter);
// A left click in the middle of `widget`, through its window.
void Click(QWidget& widget);

// Windows-1251 to the text a control shows.
QString Shown(std::string_view cp1251);

}  // namespace ranvel::testing
