// The port list's tool tips on Windows: in the open list, the entry under
// the mouse shows the tool tip made of its description, as the system's
// tool tips show; an entry without a description shows none.
#include "tests/support/FakeDevices.h"
#include "tests/ui/win32/WindowsFixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

using namespace ranvel;
using namespace ranvel::testing;

namespace {

struct ToolTips {
  HWND list;
  std::vector<HWND> found;
};

// The system's tool tip windows of this thread that have a tool on `list`.
std::vector<HWND> ToolTipsOn(HWND list) {
  ToolTips tips{list, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto& tips = *reinterpret_cast<ToolTips*>(data);
        if (ClassOf(window) != "tooltips_class32") return TRUE;
        const auto count = SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          TOOLINFOW tool{};
          tool.cbSize = sizeof tool;
          if (SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&tool)) &&
              tool.hwnd == tips.list)
            tips.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tips));
  return tips.found;
}

// The mouse is the desktop's: the tests after this one find it where it
// was before, not over the place where the port list opens (whose entry
// under the mouse the list would highlight).
class KeepMouse {
 public:
  KeepMouse() { GetCursorPos(&at_); }
  ~KeepMouse() { SetCursorPos(at_.x, at_.y); }
  KeepMouse(const KeepMouse&) = delete;
  KeepMouse& operator=(const KeepMouse&) = delete;

 private:
  POINT at_{};
};

class PortToolTipTest : public WindowsTest {
 protected:
  void SetUp() override {
    fake.descriptions = {
        {"COM4", "USB Serial Port (COM4)"},
        {"COM10", "/dev/pts/3\n\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB1\xD0\xBE\xD1\x80"},
        {"COM11", " \r\n "}};
    SetDevices(fake, {"COM3", "COM4", "COM10", "COM11"});
    ASSERT_TRUE(ShowMain());
    fRanvel->FocusControl(C("cbPort"));
    Pump();
  }

  // Opens the list by the keyboard and finds its tool tip.
  void OpenList() {
    Press(VK_F4);
    ASSERT_NE(SendMessageW(C("cbPort"), CB_GETDROPPEDSTATE, 0, 0), 0);
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(GetComboBoxInfo(C("cbPort"), &parts));
    list = parts.hwndList;
    const std::vector<HWND> tips = ToolTipsOn(list);
    ASSERT_EQ(tips.size(), 1u) << "one tool tip on the open list";
    tip = tips[0];
  }

  // The mouse comes to rest on entry `index` of the open list.
  void Hover(int index) {
    RECT entry{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&entry)),
              LB_ERR);
    POINT at{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2};
    const LPARAM client = MAKELPARAM(at.x, at.y);
    ClientToScreen(list, &at);
    SetCursorPos(at.x, at.y);
    PostMessageW(list, WM_MOUSEMOVE, 0, client);
    Pump();
  }

  bool TipShown() const { return IsWindowVisible(tip) != FALSE; }

  // The text of the tool that the tip shows now; empty when it shows none.
  std::string ShownText() const {
    wchar_t text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    if (!TipShown() || !SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
      return {};
    if (tool.hwnd != list) return "(a tool of another window)";
    std::string utf8(static_cast<std::size_t>(
                         WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                        nullptr);
    utf8.resize(utf8.find('\0'));
    return utf8;
  }

  KeepMouse mouse;
  HWND list = nullptr;
  HWND tip = nullptr;
};

}  // namespace

TEST_F(PortToolTipTest, EntryUnderTheMouseShowsItsDescription) {
  OpenList();
  Hover(1);
  ASSERT_TRUE(PumpUntil([this] { return TipShown(); }));
  EXPECT_EQ(ShownText(), "USB Serial Port (COM4)");

  // Another entry's tip is that entry's, on one line.
  Hover(2);
  ASSERT_TRUE(PumpUntil([this] { return TipShown(); }));
  EXPECT_EQ(ShownText(), "/dev/pts/3 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB1\xD0\xBE\xD1\x80");
}

TEST_F(PortToolTipTest, EntryWithoutDescriptionShowsNone) {
  OpenList();
  Hover(1);
  ASSERT_TRUE(PumpUntil([this] { return TipShown(); }));
  // Onto an entry without a description, or with nothing but white space:
  // the tip of the last one goes and none comes, however long the mouse rests.
  for (const int index : {0, 3}) {
    SCOPED_TRACE(index);
    Hover(index);
    EXPECT_FALSE(TipShown());
    const UINT delay = static_cast<UINT>(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    PumpUntil([] { return false; }, std::chrono::milliseconds(3 * delay + 200));
    EXPECT_FALSE(TipShown());
  }
}

TEST_F(PortToolTipTest, ClosingTheListTakesTheTipAway) {
  OpenList();
  Hover(1);
  ASSERT_TRUE(PumpUntil([this] { return TipShown(); }));
  Press(VK_ESCAPE);
  ASSERT_EQ(SendMessageW(C("cbPort"), CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_TRUE(PumpUntil([this] { return !TipShown(); }));
}

TEST_F(PortToolTipTest, ScrollingTakesTheTipOfAnEntryThatMovedAway) {
  std::vector<std::string> names;
  fake.descriptions.clear();
  for (int i = 1; i <= 12; ++i) {
    names.push_back("COM" + std::to_string(i));
    fake.descriptions[names.back()] = "Port " + std::to_string(i);
  }
  SetDevices(fake, names);
  OpenList();
  Hover(0);
  ASSERT_TRUE(PumpUntil([this] { return TipShown(); }));
  ASSERT_EQ(ShownText(), "Port 1");

  // The wheel brings other entries under the mouse, which has not moved.
  const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  POINT cursor{};
  GetCursorPos(&cursor);
  SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(cursor.x, cursor.y));
  Pump();
  ASSERT_GT(SendMessageW(list, LB_GETTOPINDEX, 0, 0), top) << "the list scrolled";
  EXPECT_FALSE(TipShown());
}
