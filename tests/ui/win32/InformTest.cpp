// The information window on Windows: its settings and controls, where it
// stands, and that its button, Enter and Space and its close box only hide
// it.
#include "tests/ui/win32/WindowsFixture.h"

using namespace ranvel;
using namespace ranvel::testing;

namespace {

struct Line {
  const char* name;
  const char* group;  // nullptr: on the window itself
  RECT rect;          // left, top, right, bottom in its group, at 96 DPI
  const char* text;
};

// Turns a place and size into the edges a RECT holds: At(8, 136, 337, 105) gives 8, 136, 345, 241.
constexpr RECT At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

const Line kLines[] = {
    {"gbRules", nullptr, At(8, 8, 337, 121), "Порядок работы:"},
    {"lRules00", "gbRules", At(8, 16, 316, 13),
     "Подключить микротесламетр Ranvel к USB-порту компьютера"},
    {"lRules01", "gbRules", At(8, 32, 322, 13),
     "Выбрать COM-порт, через котороый работает микротесламетр"},
    {"lRules02", "gbRules", At(8, 48, 282, 13),
     "Для запуска считывания данных  нажать кнопку ПУСК"},
    {"lRules05", "gbRules", At(8, 64, 302, 13),
     "Показания прибора дублируются на мониторе компьютера"},
    {"lRules03", "gbRules", At(8, 80, 182, 13), "Для останова нажать кнопку СТОП"},
    {"lRules04", "gbRules", At(8, 96, 230, 13), "Для получения справки нажать кнопку Инфо"},
    {"gbErrors", nullptr, At(8, 136, 337, 105), "Коды ошибок:"},
    {"lError01", "gbErrors", At(8, 16, 201, 13), "Ошибка 1: Неверный дескриптор порта"},
    {"lError02", "gbErrors", At(8, 32, 225, 13), "Ошибка 2: Не считывается состояние порта"},
    {"lError03", "gbErrors", At(8, 48, 271, 13),
     "Ошибка 3: Не переустанавливается состояние порта"},
    {"lError04", "gbErrors", At(8, 64, 279, 13),
     "Ошибка 4: Не выполняется процедура чтения из порта"},
    {"lError05", "gbErrors", At(8, 80, 148, 13), "Ошибка 5: Неверные данные"},
    {"gbContact", nullptr, At(360, 8, 169, 121), "Контактная информация:"},
    {"gbProgram", nullptr, At(360, 136, 169, 57), "О программе:"},
    {"lPr01", "gbProgram", At(8, 16, 121, 13), "Микротесламетр Ranvel"},
    {"lPr02", "gbProgram", At(8, 32, 55, 13), "Версия 1.0"},
    {"BitBtn1", nullptr, At(448, 216, 75, 25), "Выход"},
};

// Finds the group's own row in kLines and gives its top left corner, {8, 136} for gbErrors. A
// control on the window itself gets {0, 0}, and so does a name that is not in the table, so a
// misspelt group shows up as a wrong place. Only one level is looked up: a group inside another
// group would need the origins added.
POINT GroupOrigin(const char* group) {
  for (const Line& line : kLines)
    if (group != nullptr && std::string_view(line.name) == group)
      return {line.rect.left, line.rect.top};
  return {0, 0};
}

// WindowsTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class InformLines : public WindowsTest, public ::testing::WithParamInterface<Line> {};

}  // namespace

TEST_P(InformLines, StandsAtItsRectangleWithItsText) {
  const Line& line = GetParam();
  const HWND control = C(line.name);
  ASSERT_NE(control, nullptr);
  // The controls are children of the window even when they stand in a group, which is why the
  // group's origin is added below. lError02 stands at 8 + 8 = 16 from the left and 136 + 32 = 168
  // from the top, before scaling.
  EXPECT_EQ(GetParent(control), Info());
  EXPECT_EQ(TextOf(control), line.text);
  const POINT origin = GroupOrigin(line.group);
  const RECT rect = RectInClient(control, Info());
  EXPECT_EQ(rect.left, Scaled(origin.x + line.rect.left));
  EXPECT_EQ(rect.top, Scaled(origin.y + line.rect.top));
  // A label grows to its text where the system's face is wider.
  int width = Scaled(line.rect.right - line.rect.left);
  if (ClassOf(control) == "Static") width = std::max(width, ui::win32::TextWidth(control));
  EXPECT_EQ(rect.right - rect.left, width);
  EXPECT_EQ(rect.bottom - rect.top, Scaled(line.rect.bottom - line.rect.top));
}

// The control's name becomes part of the test's name, so names in the table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Controls, InformLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Only the start of each text is held here, and `top` counts from the top of gbContact.
struct Contact {
  const char* name;
  const char* prefix;
  int top;
};

const Contact kContacts[] = {
    {"lContact01", "", 16},          {"lContact02", "", 32},
    {"lContact03", "E-mail: ", 48},  {"lContact04", "Сайт: ", 64},
    {"lContact05", "Тел./факс: ", 80}, {"lContact06", "Моб. тел.: ", 96},
};

class InformContacts : public WindowsTest, public ::testing::WithParamInterface<Contact> {};

}  // namespace

TEST_P(InformContacts, LineKeepsItsPrefixInsideItsGroup) {
  const Contact& contact = GetParam();
  const HWND line = C(contact.name);
  ASSERT_NE(line, nullptr);
  const RECT rect = RectInClient(line, Info());
  const RECT group = RectInClient(C("gbContact"), Info());
  // 360 and 8 repeat the left and top of gbContact in kLines; if the group moves, these change
  // with it.
  EXPECT_EQ(rect.left, Scaled(360 + 8));
  EXPECT_EQ(rect.top, Scaled(8 + contact.top));
  EXPECT_EQ(rect.bottom - rect.top, Scaled(13));
  // The width is not fixed, as it follows the text; the line must only end before the group's
  // right edge.
  EXPECT_LT(rect.right, group.right);
  const std::string text = TextOf(line);
  // Searching back from position 0 can match only at the start, so 0 means the text begins with
  // the prefix. An empty prefix matches any text, and the next check then asks only that the text
  // is not empty.
  EXPECT_EQ(text.rfind(contact.prefix, 0), 0u) << text;
  EXPECT_GT(text.size(), std::string_view(contact.prefix).size());
}

INSTANTIATE_TEST_SUITE_P(Lines, InformContacts, ::testing::ValuesIn(kContacts),
                         [](const auto& info) { return std::string(info.param.name); });

class InformTest : public WindowsTest {
 protected:
  // Waits until the window is active, because the tests that follow send keys or read the focus.
  // They assert the result, so a window that did not come up stops the test there.
  bool ShowInform() {
    fInform->ShowAndActivate();
    return PumpUntil([this] { return GetActiveWindow() == Info(); });
  }
};

TEST_F(InformTest, WindowSettings) {
  const LONG_PTR style = GetWindowLongPtrW(Info(), GWL_STYLE);
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a test
  // for nonzero would pass with a border alone.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(TextOf(Info()), "Информация");
  RECT client{};
  GetClientRect(Info(), &client);
  EXPECT_EQ(client.right, Scaled(537));
  EXPECT_EQ(client.bottom, Scaled(248));
  EXPECT_NE(SendMessageW(Info(), WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_NE(SendMessageW(C("BitBtn1"), BM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_TRUE(GetWindowLongPtrW(C("BitBtn1"), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(InformTest, NoCaptionIsCutOff) {
  // Comparing with an empty list makes a failure print the captions that are cut off.
  EXPECT_EQ(CutCaptions(*fInform), std::vector<std::string>{});
}

TEST_F(InformTest, CreatedHiddenAndShownAtItsPlace) {
  EXPECT_FALSE(IsWindowVisible(Info()));
  ASSERT_TRUE(ShowInform());
  RECT frame{};
  GetWindowRect(Info(), &frame);
  EXPECT_EQ(frame.left, Scaled(20));
  EXPECT_EQ(frame.top, Scaled(22));
  EXPECT_EQ(FocusName(), "BitBtn1");
}

namespace {

struct KeyCase {
  const char* what;
  UINT key;
  bool hides;
};

const KeyCase kKeys[] = {
    {"Enter", VK_RETURN, true},
    {"Space", VK_SPACE, true},
    {"Escape", VK_ESCAPE, false},
};

// Built on InformTest rather than WindowsTest to have ShowInform.
class InformKeys : public InformTest, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

// The button has the focus once the window is shown, so the key reaches it without a click.
TEST_P(InformKeys, KeyOnTheButton) {
  ASSERT_TRUE(ShowInform());
  Press(GetParam().key);
  EXPECT_EQ(IsWindowVisible(Info()) == FALSE, GetParam().hides);
  // Hidden, not destroyed: the handle must stay valid for the window to be shown again.
  EXPECT_TRUE(IsWindow(Info()));
}

INSTANTIATE_TEST_SUITE_P(Keys, InformKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(InformTest, ClosingHidesAndKeepsThePlace) {
  ASSERT_TRUE(ShowInform());
  // A place other than the starting one, so a window that went back to its start would be noticed.
  // The zeros are not a size, as SWP_NOSIZE leaves the size alone.
  SetWindowPos(Info(), nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(Info(), WM_SYSCOMMAND, SC_CLOSE, 0);  // as the close box does
  Pump();
  EXPECT_FALSE(IsWindowVisible(Info()));
  EXPECT_TRUE(IsWindow(Info()));
  ASSERT_TRUE(ShowInform());
  RECT frame{};
  GetWindowRect(Info(), &frame);
  // Not scaled, since SetWindowPos was given these same pixels.
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 120);
  EXPECT_EQ(FocusName(), "BitBtn1");
}
