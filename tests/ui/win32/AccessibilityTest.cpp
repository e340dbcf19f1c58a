// What assistive technology needs of the Windows windows beyond the names
// that the window contract (tests/ui/contract/) reads through oleacc: the
// label right before each field in the z-order (the dialog's Tab order),
// by which Windows' oleacc names the field, the group box right before the
// list, and the roles oleacc gives.
#include "tests/ui/win32/WindowsFixture.h"

#include <oleacc.h>


using namespace ranvel;
using namespace ranvel::testing;

namespace {

// IID_IAccessible, defined here: the two import libraries that define it
// would both be linked.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The role oleacc gives a control's client object; 0 when it answers
// nothing.
LONG RoleThroughOleacc(HWND control) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                        reinterpret_cast<void**>(&object))))
    return 0;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  VariantInit(&role);
  LONG read = 0;
  if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4) read = role.lVal;
  object->Release();
  return read;
}

class AccessibilityTest : public WindowsTest {};

}  // namespace

TEST_F(AccessibilityTest, EachFieldHasItsLabelRightBeforeIt) {
  // The list is named by its group box right before it; the status field,
  // after START/STOP, by the same caption through the system's annotation.
  // A group box's caption stands with a space after it (ui/win32/Form.cpp).
  EXPECT_EQ(TextOf(GetWindow(C("cbPort"), GW_HWNDPREV)), "COM-порт: ");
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

TEST_F(AccessibilityTest, OleaccGivesLabelsAndFieldsTheirRoles) {
  ASSERT_TRUE(ShowMain());
  const struct {
    const char* control;
    LONG role;
  } reads[] = {
      {"lBx", ROLE_SYSTEM_STATICTEXT},      {"eBx", ROLE_SYSTEM_TEXT},
      {"eBy", ROLE_SYSTEM_TEXT},            {"eBz", ROLE_SYSTEM_TEXT},
      {"eB", ROLE_SYSTEM_TEXT},             {"lBx_01", ROLE_SYSTEM_STATICTEXT},
      {"lError05", ROLE_SYSTEM_STATICTEXT}, {"lPr02", ROLE_SYSTEM_STATICTEXT},
  };
  for (const auto& expected : reads) {
    SCOPED_TRACE(expected.control);
    const LONG role = RoleThroughOleacc(C(expected.control));
    // Wine 8 gives labels the role of a client area; Windows that of text.
    if (expected.role == ROLE_SYSTEM_STATICTEXT)
      EXPECT_TRUE(role == ROLE_SYSTEM_STATICTEXT || role == ROLE_SYSTEM_CLIENT);
    else
      EXPECT_EQ(role, expected.role);
  }
}
