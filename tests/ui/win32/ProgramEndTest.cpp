// How the program ends on Windows beyond Off and the close box (the window
// contract, tests/ui/contract/): Alt+F4, with the information window open
// or hidden, and Enter on Off release the device and end the message loop
// with 0; the end of the session releases the device too.
#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "ui/win32/MessageLoop.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

struct EndCase {
  const char* what;
  const char* how;
  bool informShown;
};

const EndCase kEnds[] = {
    {"AltF4InformationHidden", "Alt+F4", false},
    {"AltF4InformationShown", "Alt+F4", true},
    // Enter on Off, which has the focus when the window first is active.
    {"EnterOnOffInformationHidden", "Enter", false},
};

class ProgramEnd : public WindowsTest, public ::testing::WithParamInterface<EndCase> {};

// A loop that does not end by itself ends the test instead of hanging it.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(-1); }

}  // namespace

TEST_P(ProgramEnd, ClosingTheMainWindowEndsTheLoopAndReleasesTheDevice) {
  const EndCase& end = GetParam();
  fake.AddDevice("COM3");
  PortName = "COM3";
  // Idle with the device open: ticks on the silent device would otherwise
  // close it themselves.
  OpenPort();
  ASSERT_TRUE(ShowMain());
  if (end.informShown) {
    fInform->ShowAndActivate();
    Pump();
    fRanvel->ShowAndActivate();
    Pump();
  }
  ASSERT_EQ(fake.OpenHandles(), 1);

  const std::string how = end.how;
  if (how == "Alt+F4") {
    // The system turns Alt+F4 into SC_CLOSE by way of WM_SYSKEYDOWN.
    PostMessageW(Main(), WM_SYSKEYDOWN, VK_F4, 1 | (1u << 29));
  }
  if (how == "Enter") {
    ASSERT_EQ(FocusName(), "bbExit");
    const UINT scan = MapVirtualKeyW(VK_RETURN, 0);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1 | (scan << 16));
    PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 1 | (scan << 16) | (3u << 30));
  }
  const UINT_PTR deadline = SetTimer(nullptr, 0, 60000, GiveUp);
  const int code = ui::win32::RunMessageLoop();
  KillTimer(nullptr, deadline);

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(Main()));
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnd, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.what); });

class ProgramEndTest : public WindowsTest {};

TEST_F(ProgramEndTest, EndOfTheSessionReleasesTheDevice) {
  fake.AddDevice("COM3");
  PortName = "COM3";
  OpenPort();
  ASSERT_TRUE(ShowMain());
  EXPECT_TRUE(SendMessageW(Main(), WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(fake.OpenHandles(), 1);  // asked only: the session may go on
  SendMessageW(Main(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_EQ(PortHandle, platform::NO_HANDLE);
}
