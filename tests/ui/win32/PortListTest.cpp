// The port list on Windows: rebuilt just before it opens, and every change
// of the shown entry by the operator (a click, arrow keys with the list
// open or closed, type-ahead) is a pick that reopens the connection on that
// port; a list dismissed is none.
#include "acquisition/FrameReader.h"
#include "port/PortConnection.h"
#include "tests/ui/win32/WindowsFixture.h"
#include "text/StatusTexts.h"

#include <commctrl.h>

using namespace ranvel;
using namespace ranvel::testing;
using platform::Op;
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
  void SetUp() override {
    SetDevices({"COM3", "LPT1", "COM4", "COM10"});
    fRanvel->portList().typeAhead().SetClock(clock.Get());
    ASSERT_TRUE(ShowMain());
    fRanvel->FocusControl(List());
    Pump();
    ASSERT_EQ(FocusName(), "cbPort");
  }

  HWND List() const { return C("cbPort"); }
  bool Open() const { return SendMessageW(List(), CB_GETDROPPEDSTATE, 0, 0) != 0; }
  // Opens the list as the operator does, by the keyboard.
  void OpenList() {
    Press(VK_F4);
    ASSERT_TRUE(Open());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    const auto count = SendMessageW(List(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(List(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      std::string ascii;
      for (const wchar_t* c = text; *c != 0; ++c) ascii += static_cast<char>(*c);
      entries.push_back(ascii);
    }
    return entries;
  }
  std::string ShownText() const { return TextOf(List()); }
  int Shown() const { return static_cast<int>(SendMessageW(List(), CB_GETCURSEL, 0, 0)); }
  int Opens() const { return static_cast<int>(fake.CallsOf(Op::CreateFileA).size()); }

  ManualClock clock;
};

}  // namespace

TEST_F(PortListTest, DropDownRebuildsListAndShowsNoEntry) {
  OpenList();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COM3", "COM4", "COM10"}));
  EXPECT_EQ(Shown(), -1);
  EXPECT_EQ(Opens(), 0);  // opening the list picks nothing

  // The next drop-down lists the system's names as they are then, those
  // that begin with "COM" (CON does not, COMX does).
  Press(VK_ESCAPE);
  ASSERT_FALSE(Open());
  SetDevices({"CON", "COMX", "COM7", "CO", "com8"});
  OpenList();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COMX", "COM7"}));
}

TEST_F(PortListTest, DismissingListKeepsPickAndDevice) {
  OpenList();
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_FALSE(Open());
  EXPECT_EQ(PortName, "COM3");
  EXPECT_EQ(Running, 0);  // Enter in the open list is not START
  const platform::HANDLE handle = PortHandle;

  OpenList();
  Press(VK_ESCAPE);

  EXPECT_FALSE(Open());
  EXPECT_EQ(Shown(), -1);
  EXPECT_EQ(PortName, "COM3");
  EXPECT_EQ(PortHandle, handle);
  EXPECT_EQ(fake.OpenHandles(), 1);
  EXPECT_EQ(Opens(), 1);
  EXPECT_EQ(Running, 0);  // Escape in the open list is nothing else either
}

TEST_F(PortListTest, DismissingListAfterSteppingKeepsTheLastPick) {
  OpenList();
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(PortName, "COM4");
  Press(VK_ESCAPE);
  EXPECT_FALSE(Open());
  // Whatever the list shows after it, the pick and the device stand.
  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(fake.OpenHandles(), 1);
  EXPECT_EQ(Opens(), 2);
}

TEST_F(PortListTest, ClickOnEntryPicksIt) {
  OpenList();
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  ASSERT_TRUE(GetComboBoxInfo(List(), &parts));
  RECT entry{};
  ASSERT_NE(SendMessageW(parts.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry)),
            LB_ERR);
  const LPARAM at = MAKELPARAM((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
  PostMessageW(parts.hwndList, WM_MOUSEMOVE, 0, at);
  PostMessageW(parts.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(parts.hwndList, WM_LBUTTONUP, 0, at);
  Pump();

  EXPECT_FALSE(Open());
  EXPECT_EQ(ShownText(), "COM4");
  EXPECT_EQ(PortName, "COM4");
  EXPECT_EQ(Opens(), 1);
  EXPECT_EQ(fake.OpenHandles(), 1);
  EXPECT_EQ(TextOf(C("eReady")), Utf8(status::kReady));
}

namespace {

struct Step {
  UINT key;
  const char* shown;
  int opens;
};

}  // namespace

TEST_F(PortListTest, ArrowKeysWithListClosedPickEachStep) {
  OpenList();
  Press(VK_ESCAPE);
  ASSERT_FALSE(Open());

  const Step steps[] = {
      {VK_DOWN, "COM3", 1}, {VK_DOWN, "COM4", 2}, {VK_DOWN, "COM10", 3},
      {VK_DOWN, "COM10", 3},  // the last entry: nothing changes, no pick
      {VK_UP, "COM4", 4},   {VK_HOME, "COM3", 5}, {VK_END, "COM10", 6},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shown);
    Press(step.key);
    EXPECT_EQ(ShownText(), step.shown);
    EXPECT_EQ(PortName, step.shown);
    EXPECT_EQ(Opens(), step.opens);
    EXPECT_EQ(fake.OpenHandles(), 1);  // each pick closed the one before
  }
  EXPECT_FALSE(Open());
  EXPECT_EQ(Running, 0);
}

TEST_F(PortListTest, ArrowKeysWithListOpenPickEachStep) {
  OpenList();
  Press(VK_DOWN);
  EXPECT_EQ(PortName, "COM3");
  Press(VK_DOWN);
  EXPECT_EQ(PortName, "COM4");
  EXPECT_TRUE(Open());
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(Opens(), 2);
  EXPECT_EQ(fake.OpenHandles(), 1);

  // Enter closes the list on the entry already picked, without a new pick.
  Press(VK_RETURN);
  EXPECT_FALSE(Open());
  EXPECT_EQ(ShownText(), "COM4");
  EXPECT_EQ(Opens(), 2);
  EXPECT_EQ(Running, 0);
  EXPECT_EQ(TextOf(C("bRead")), Utf8(status::kStart));
}

class PortListTypeAhead : public PortListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PortListTypeAhead, TakesFirstMatch) {
  const bool listOpen = GetParam();
  OpenList();
  if (!listOpen) Press(VK_ESCAPE);

  const struct {
    std::chrono::milliseconds pause;  // before the letter
    wchar_t letter;
    const char* shown;
    int opens;
  } steps[] = {
      {0ms, L'c', "COM3", 1},     // the first entry that begins with "c"
      {100ms, L'O', "COM3", 1},   // "cO": case ignored, same entry, no pick
      {499ms, L'm', "COM3", 1},   // less than half a second: "cOm"
      {499ms, L'1', "COM10", 2},  // "cOm1"
      {500ms, L'c', "COM3", 3},   // half a second: "c" anew, the first match again
      {600ms, L'c', "COM3", 3},   // "c" again: still the first, not the next match
      {100ms, L'x', "COM3", 3},   // "cx" matches nothing: nothing changes
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.opens);
    clock.now += step.pause;
    Type(step.letter);
    EXPECT_EQ(ShownText(), step.shown);
    EXPECT_EQ(PortName, step.shown);
    EXPECT_EQ(Opens(), step.opens);
  }
  EXPECT_EQ(Open(), listOpen);
}

INSTANTIATE_TEST_SUITE_P(List, PortListTypeAhead, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Open" : "Closed"; });

TEST_F(PortListTest, OpenListShowsEightRowsOf13PixelsAndScrolls) {
  std::vector<std::string> many;
  for (int i = 1; i <= 12; ++i) many.push_back("COM" + std::to_string(i));
  SetDevices(many);
  OpenList();
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  ASSERT_TRUE(GetComboBoxInfo(List(), &parts));
  EXPECT_EQ(SendMessageW(parts.hwndList, LB_GETITEMHEIGHT, 0, 0), Scaled(13));
  RECT rows{};
  GetClientRect(parts.hwndList, &rows);
  EXPECT_EQ(rows.bottom / Scaled(13), 8);
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(parts.hwndList, SB_VERT, &scroll));
  EXPECT_GT(scroll.nMax - scroll.nMin + 1, static_cast<int>(scroll.nPage));
  Press(VK_ESCAPE);
}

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
