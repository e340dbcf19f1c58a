// The Windows program as an operator uses it, on Windows serial ports that
// are real to it: Wine maps two COM names to pseudo-terminals on which the
// simulated instrument runs (tests/windows/wine-lane.sh sets them up), one
// sending frames, one silent. The real windows, the Win32 serial backend,
// the system's port list and the program's message loop.
#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/support/LogicFixture.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "ui/win32/Inform.h"
#include "ui/win32/MessageLoop.h"
#include "ui/win32/Ranvel_1.h"

#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace ranvel {
namespace {

using testing::Press;
using testing::Pump;
using testing::PumpUntil;
using testing::TextOf;

using namespace std::chrono_literals;

// Generous bounds for a loaded machine: the frames come twice a second.
constexpr auto kShowsWithin = 15s;
constexpr auto kGivesUpWithin = 20s;

std::string PortFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(-1); }

class ComPortSession : public ::testing::Test {
 protected:
  void SetUp() override {
    framesPort_ = PortFromEnvironment("RANVEL_E2E_FRAMES_PORT");
    silentPort_ = PortFromEnvironment("RANVEL_E2E_SILENT_PORT");
    ASSERT_FALSE(framesPort_.empty() || silentPort_.empty())
        << "RANVEL_E2E_FRAMES_PORT and RANVEL_E2E_SILENT_PORT name the COM ports of the "
           "simulated instrument (tests/windows/wine-lane.sh sets them)";
    testing::ResetLogicState();
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  void TearDown() override { testing::ResetLogicState(); }

  // Opens the port list as the operator does (F4, so that the system lists
  // its ports anew), steps down to `name` and closes the list on it.
  static bool PickPort(const std::string& name) {
    const HWND list = fRanvel->Control("cbPort");
    fRanvel->FocusControl(list);
    Pump();
    Press(VK_F4);
    if (SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) == 0) return false;
    const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int step = 0; step < count && TextOf(list) != name; ++step) Press(VK_DOWN);
    Press(VK_RETURN);
    return TextOf(list) == name && PortName == name;
  }

  std::string framesPort_;
  std::string silentPort_;
};

}  // namespace

TEST_F(ComPortSession, ReadingsStopSilenceAndOff) {
  const testing::DesktopHold desktop;
  // As the program's entry makes them.
  ui::FormObject<TfRanvel> window(fRanvel);
  ui::FormObject<TfInform> information(fInform);
  window->ShowAndActivate();
  const auto control = [&](const char* name) { return window->Control(name); };

  ASSERT_TRUE(PickPort(framesPort_));
  EXPECT_EQ(TextOf(control("eReady")), "Готов ...");
  SendMessageW(control("bRead"), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(control("bRead")), "СТОП");
  EXPECT_TRUE(PumpUntil([&] { return TextOf(control("eB")) == "13.07"; }, kShowsWithin));
  EXPECT_EQ(TextOf(control("eBx")), "12.34");
  EXPECT_EQ(TextOf(control("eBy")), "-5.678");
  EXPECT_EQ(TextOf(control("eBz")), "+0.005");
  EXPECT_EQ(TextOf(control("eReady")), "Готов ...");

  SendMessageW(control("bRead"), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(control("bRead")), "ПУСК");
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);

  // A port that opens but on which nothing comes.
  ASSERT_TRUE(PickPort(silentPort_));
  EXPECT_EQ(TextOf(control("eReady")), "Готов ...");
  SendMessageW(control("bRead"), BM_CLICK, 0, 0);
  EXPECT_TRUE(
      PumpUntil([&] { return TextOf(control("eReady")) == "Ошибка 4"; }, kGivesUpWithin));
  EXPECT_EQ(TextOf(control("bRead")), "ПУСК");
  EXPECT_EQ(TextOf(control("eBx")), "12.34");  // the last readings stay on show

  // Off, inside the message loop as the entry runs it.
  PostMessageW(control("bbExit"), BM_CLICK, 0, 0);
  const UINT_PTR deadline = SetTimer(nullptr, 0, 60000, GiveUp);
  EXPECT_EQ(ui::win32::RunMessageLoop(), 0);
  KillTimer(nullptr, deadline);
  EXPECT_FALSE(IsWindow(window->Handle()));
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
}

}  // namespace ranvel
