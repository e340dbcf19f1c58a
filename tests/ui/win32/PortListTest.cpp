// The port list on Windows: what only its own list shows (the window
// contract, tests/ui/contract/, holds the picks both front ends make
// alike): the entries' Windows-1251 names and descriptions, and the
// type-ahead search on its own.
#include "tests/ui/win32/WindowsFixture.h"

#include <commctrl.h>

using namespace ranvel;
using namespace ranvel::testing;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when told to.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ui::TypeAhead::Clock Get() {
    return [this] { return now; };
  }
};

class PortListTest : public WindowsTest {
 protected:
  HWND List() const { return C("cbPort"); }
  std::string ShownText() const { return TextOf(List()); }
  int Shown() const { return static_cast<int>(SendMessageW(List(), CB_GETCURSEL, 0, 0)); }
};

}  // namespace

TEST_F(PortListTest, EntriesKeepTheirWindows1251Names) {
  ui::win32::PortList& list = fRanvel->portList();
  list.BeginUpdate();
  list.Clear();
  list.Append("COM3", "\\Device\\Serial2");
  list.Append("COM\xC0", "");  // a Windows-1251 letter
  list.EndUpdate();
  EXPECT_EQ(Shown(), -1);
  SendMessageW(List(), CB_SETCURSEL, 1, 0);
  EXPECT_EQ(ShownText(), "COMА");
  EXPECT_EQ(list.Shown(), "COM\xC0");
  EXPECT_EQ(list.DescriptionOf(0), "\\Device\\Serial2");
  EXPECT_EQ(list.DescriptionOf(1), "");
}
