// Finding a port's friendly name among the devices of the system's ports
// class, as the Win32 backend reads them.
#include "platform/PortsClass.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ranvel::platform {
namespace {

// As a machine with a printer port, a device installed without a friendly
// name, and two USB adapters may list them.
const std::vector<PortsClassDevice> kDevices = {
    {"LPT1", "ECP Printer Port (LPT1)"},
    {"", "Bluetooth device without a port"},
    {"COM1", "Communications Port (COM1)"},
    {"COM7", ""},
    {"COM7", "Standard Serial over Bluetooth link (COM7)"},
    {"COM10", "Silicon Labs CP210x USB to UART Bridge (COM10)"},
    {"com3", "USB Serial Port (COM3)"},
};

struct Case {
  const char* name;
  const char* friendlyName;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

class FriendlyNameTest : public ::testing::TestWithParam<Case> {};

TEST_P(FriendlyNameTest, IsThatOfTheDeviceWithThePortName) {
  EXPECT_EQ(FriendlyNameOf(GetParam().name, kDevices), GetParam().friendlyName);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FriendlyNameTest,
    ::testing::Values(Case{"COM1", "Communications Port (COM1)"},
                      // The whole name: COM1 is not COM10, nor COM10 COM1.
                      Case{"COM10", "Silicon Labs CP210x USB to UART Bridge (COM10)"},
                      Case{"COM100", ""}, Case{"COM", ""},
                      // Device names are the same in any case.
                      Case{"COM3", "USB Serial Port (COM3)"},
                      Case{"Com1", "Communications Port (COM1)"},
                      // A device without a friendly name gives way to one with it.
                      Case{"COM7", "Standard Serial over Bluetooth link (COM7)"},
                      // No name matches a device without one.
                      Case{"", ""}, Case{"COM2", ""}, Case{"LPT1", "ECP Printer Port (LPT1)"}));

TEST(FriendlyName, NoneWithoutDevices) { EXPECT_EQ(FriendlyNameOf("COM1", {}), ""); }

}  // namespace
}  // namespace ranvel::platform
