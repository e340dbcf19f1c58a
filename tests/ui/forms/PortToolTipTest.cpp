// The tool tip of a port list entry, from the description that came with it.
#include "ui/PortToolTip.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace ranvel::ui {
namespace {

// The case names hold spaces and punctuation, which test names may not, so they are printed
// through PrintTo and the instantiation leaves the tests numbered.
struct Case {
  const char* what;
  std::string description;
  std::string tip;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }
};

class PortToolTipTest : public ::testing::TestWithParam<Case> {};

TEST_P(PortToolTipTest, IsOneLineOfTheDescription) {
  EXPECT_EQ(PortToolTip(GetParam().description), GetParam().tip);
}

// Each run of white space and control characters becomes one space, and none is left at either
// end. An escape character counts as a control, but the "[31m" after it stays as text. Malformed
// UTF-8 gives U+FFFD: the three surrogate bytes ED A0 80 give three, the lone D0 at the end gives
// one. The NUL case passes its length, 9, because a plain literal would stop at COM3. Some
// literals are split because a hex escape would take a following B or b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, PortToolTipTest,
    ::testing::Values(
        Case{"Device Manager's name", "USB Serial Port (COM3)", "USB Serial Port (COM3)"},
        Case{"kernel name", "\\Device\\Serial0", "\\Device\\Serial0"},
        Case{"device path and USB identity", "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)",
             "/dev/ttyUSB0 \u2014 FT232R USB UART (FTDI)"},
        Case{"Cyrillic", "\u041f\u0440\u0438\u0431\u043e\u0440 (COM5)",
             "\u041f\u0440\u0438\u0431\u043e\u0440 (COM5)"},
        Case{"markup stays text", "<b>FT232R</b> &amp; <a href=y>z</a>",
             "<b>FT232R</b> &amp; <a href=y>z</a>"},
        Case{"nothing", "", ""}, Case{"only white space and controls", " \t\r\n\x1b ", ""},
        Case{"line breaks and tabs", "/dev/pts/3\nCOM200\r\n\tlink", "/dev/pts/3 COM200 link"},
        Case{"runs of spaces, leading and trailing", "  FT232R    USB UART  ", "FT232R USB UART"},
        Case{"a NUL inside", std::string("COM3\0tail", 9), "COM3 tail"},
        Case{"escape sequence of a terminal", "Port\x1b[31mRed", "Port [31mRed"},
        Case{"C1 control and DEL",
             "A\xC2\x85"
             "B\x7F"
             "C",
             "A B C"},
        Case{"line separator", "A\u2028B", "A B"},
        Case{"stray byte of another code page", "COM\xC0 port", "COM\uFFFD port"},
        Case{"cut sequence at the end", "Port \xD0", "Port \uFFFD"},
        Case{"overlong slash",
             "a\xC0\xAF"
             "b",
             "a\uFFFD\uFFFDb"},
        Case{"surrogate",
             "a\xED\xA0\x80"
             "b",
             "a\uFFFD\uFFFD\uFFFDb"},
        Case{"four-byte letter", "\U0001D400", "\U0001D400"}));

}  // namespace
}  // namespace ranvel::ui
