// What assistive technology reads of the Windows windows: a button by its
// caption, a field by the label right before it in the Tab order (which is
// the z-order of the dialog's controls), a label by its text. Through
// oleacc, what Wine's oleacc answers too: labels and fields.
#include "tests/ui/win32/WindowsFixture.h"

#include <oleacc.h>

#include <algorithm>
#include <cstring>

using namespace ranvel;
using namespace ranvel::testing;

namespace {

// IID_IAccessible, defined here: the two import libraries that define it
// would both be linked.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::vector<std::string> ZOrder(const ui::win32::Form& form) {
  std::vector<std::string> names;
  for (HWND child = GetWindow(form.Handle(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT))
    names.emplace_back(form.NameOf(child));
  return names;
}

struct Read {
  std::string name;
  LONG role = 0;
};

// What oleacc reads of a control's client object; role 0 when it answers
// nothing.
Read ReadThroughOleacc(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                        reinterpret_cast<void**>(&object))))
    return {};
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  Read read;
  BSTR name = nullptr;
  if (object->get_accName(self, &name) == S_OK && name != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
    read.name = utf8;
    SysFreeString(name);
  }
  VARIANT role;
  VariantInit(&role);
  if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) read.role = role.lVal;
  object->Release();
  return read;
}

class AccessibilityTest : public WindowsTest {};

}  // namespace

TEST_F(AccessibilityTest, MainWindowZOrderIsTabOrderWithEachLabelBeforeItsField) {
  EXPECT_EQ(ZOrder(*fRanvel),
            (std::vector<std::string>{"bbExit", "bInfo", "gbCOMport", "cbPort", "bRead",
                                      "eReady", "gbIndicator", "lBx", "eBx", "lBx_01", "lBy",
                                      "eBy", "lBy_01", "lBz", "eBz", "lBz_01", "lB", "eB",
                                      "lB_01"}));
  // The list is named by its group box right before it; the status field,
  // after START/STOP, by the same caption through the system's annotation.
  EXPECT_EQ(TextOf(GetWindow(C("cbPort"), GW_HWNDPREV)), "COM-порт:");
  const struct {
    const char* field;
    const char* label;
  } fields[] = {{"eBx", "Bx"}, {"eBy", "By"}, {"eBz", "Bz"}, {"eB", "B"}};
  for (const auto& field : fields) {
    const HWND before = GetWindow(C(field.field), GW_HWNDPREV);
    wchar_t kind[16] = {};
    GetClassNameW(before, kind, 16);
    EXPECT_EQ(std::wstring(kind), L"Static") << field.field;
    EXPECT_EQ(TextOf(before), field.label) << field.field;
  }
}

TEST_F(AccessibilityTest, InformationWindowZOrderIsItsTabOrder) {
  const std::vector<std::string> order = ZOrder(*fInform);
  ASSERT_EQ(order.size(), 24u);  // the button, four groups and their 19 lines
  EXPECT_EQ(order.front(), "BitBtn1");
  const auto at = [&](const char* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(at("gbErrors"), at("gbContact"));
  EXPECT_LT(at("gbContact"), at("gbRules"));
  EXPECT_LT(at("gbRules"), at("gbProgram"));
  // The rules are read top to bottom, whatever their names.
  EXPECT_LT(at("lRules02"), at("lRules05"));
  EXPECT_LT(at("lRules05"), at("lRules03"));
}

TEST_F(AccessibilityTest, ButtonsAreReadByTheirCaptions) {
  const struct {
    const char* button;
    const char* caption;
  } buttons[] = {{"bbExit", "Выкл"}, {"bInfo", "Инфо"}, {"bRead", "ПУСК"}, {"BitBtn1", "Выход"}};
  for (const auto& button : buttons) EXPECT_EQ(TextOf(C(button.button)), button.caption);
  // START/STOP is read as its caption now.
  SendMessageW(C("bRead"), BM_CLICK, 0, 0);
  EXPECT_EQ(TextOf(C("bRead")), "СТОП");
}

TEST_F(AccessibilityTest, OleaccReadsLabelsAndFieldsByTheirLabels) {
  ASSERT_TRUE(ShowMain());
  const struct {
    const char* control;
    const char* name;
    LONG role;
  } reads[] = {
      {"lBx", "Bx", ROLE_SYSTEM_STATICTEXT},     {"eBx", "Bx", ROLE_SYSTEM_TEXT},
      {"eBy", "By", ROLE_SYSTEM_TEXT},           {"eBz", "Bz", ROLE_SYSTEM_TEXT},
      {"eB", "B", ROLE_SYSTEM_TEXT},             {"lBx_01", "мкТл", ROLE_SYSTEM_STATICTEXT},
      {"lError05", "Ошибка 5: Неверные данные", ROLE_SYSTEM_STATICTEXT},
      {"lPr02", "Версия 1.0", ROLE_SYSTEM_STATICTEXT},
  };
  for (const auto& expected : reads) {
    SCOPED_TRACE(expected.control);
    const Read read = ReadThroughOleacc(C(expected.control));
    EXPECT_EQ(read.name, expected.name);
    // Wine 8 gives labels the role of a client area; Windows that of text.
    if (expected.role == ROLE_SYSTEM_STATICTEXT)
      EXPECT_TRUE(read.role == ROLE_SYSTEM_STATICTEXT || read.role == ROLE_SYSTEM_CLIENT);
    else
      EXPECT_EQ(read.role, expected.role);
  }
}
