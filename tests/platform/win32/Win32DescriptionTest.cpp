// The Win32 backend's descriptions of ports, for the port list's tool tips:
// the friendly name of the port's device in the system's device information
// (Device Manager's name), else the kernel's name of the device.
#include <gmock/gmock.h>

#include "platform/SerialApi.h"
#include "tests/platform/win32/TestLineFixture.h"
#include "tests/platform/win32/WineHost.h"

// After the layer's header, whose names <windows.h> makes macros of.
#include <windows.h>
// After <windows.h>, which it needs.
#include <setupapi.h>

#include <string>

namespace ranvel::testing {
namespace {

// GUID_DEVCLASS_PORTS.
constexpr ::GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

// A present device of the ports class with a port name and a friendly
// name, as a driver's installation leaves one; removed when it goes.
class RegisteredPort {
 public:
  RegisteredPort(const std::string& portName, const std::string& friendlyName) {
    set_ = SetupDiCreateDeviceInfoList(&kPortsClass, nullptr);
    if (set_ == reinterpret_cast<HDEVINFO>(static_cast<LONG_PTR>(-1))) return;
    device_.cbSize = sizeof device_;
    if (!SetupDiCreateDeviceInfoW(set_, L"RanvelTestPort", &kPortsClass, nullptr, nullptr,
                                  DICD_GENERATE_ID, &device_) ||
        !SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr))
      return;
    registered_ = true;
    const HKEY key =
        SetupDiCreateDevRegKeyW(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (key == reinterpret_cast<HKEY>(static_cast<LONG_PTR>(-1))) return;
    const std::wstring port = Wide(portName);
    const std::wstring friendly = Wide(friendlyName);
    const auto bytes = [](const std::wstring& text) {
      return static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    };
    const bool named =
        RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                       bytes(port)) == ERROR_SUCCESS;
    RegCloseKey(key);
    ready_ = named && SetupDiSetDeviceRegistryPropertyW(
                          set_, &device_, SPDRP_FRIENDLYNAME,
                          reinterpret_cast<const BYTE*>(friendly.c_str()), bytes(friendly));
  }

  ~RegisteredPort() {
    if (registered_) SetupDiRemoveDevice(set_, &device_);
    if (set_ != reinterpret_cast<HDEVINFO>(static_cast<LONG_PTR>(-1)))
      SetupDiDestroyDeviceInfoList(set_);
  }

  RegisteredPort(const RegisteredPort&) = delete;
  RegisteredPort& operator=(const RegisteredPort&) = delete;

  bool ready() const { return ready_; }

 private:
  HDEVINFO set_ = reinterpret_cast<HDEVINFO>(static_cast<LONG_PTR>(-1));
  SP_DEVINFO_DATA device_{};
  bool registered_ = false;
  bool ready_ = false;
};

// Lists every device name through the layer, as discovery does.
void ListAll() {
  std::string buffer(1 << 16, '\0');
  ASSERT_GT(platform::QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())),
            0u);
}

std::string TargetOf(const std::string& name) {
  std::string target(1024, '\0');
  if (::QueryDosDeviceA(name.c_str(), target.data(), static_cast<DWORD>(target.size())) == 0)
    return {};
  target.resize(target.find('\0'));
  return target;
}

class Win32DescriptionTest : public TestLineFixture {};

// Device Manager's name of a port ends with the port's name in brackets
// ("USB Serial Port (COM3)"); where the device information has no device
// for the line (Wine maps its lines without one), the kernel's name of the
// device ("\Device\Serial0") stands in.
TEST_F(Win32DescriptionTest, LineIsDescribedByDeviceManagerNameElseItsTarget) {
  ListAll();
  for (const std::string& line : {framesLine, silentLine}) {
    SCOPED_TRACE(line);
    const std::string description = platform::DescribeDosDevice(line);
    ASSERT_FALSE(description.empty());
    if (description != TargetOf(line)) {
      EXPECT_THAT(description, ::testing::EndsWith("(" + line + ")"));
    }
  }
  EXPECT_EQ(platform::DescribeDosDevice("COM250"), "");
  EXPECT_EQ(platform::DescribeDosDevice(""), "");
}

// Describing reads the system's device information, whose calls set the
// last error; the caller's stays.
TEST_F(Win32DescriptionTest, DescribingKeepsTheLastError) {
  ListAll();
  for (const std::string& name : {framesLine, std::string("COM250")}) {
    ::SetLastError(ERROR_GEN_FAILURE);
    platform::DescribeDosDevice(name);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE)) << name;
  }
}

// A device of the ports class registered for a test line names that line
// by its friendly name. Registering a device changes the machine and needs
// an administrator on Windows, so this runs under Wine only, in the lane's
// own prefix, and removes the device again.
TEST_F(Win32DescriptionTest, LineIsDescribedByTheFriendlyNameOfItsDevice) {
  if (!RunningUnderWine()) GTEST_SKIP() << "registers a device: under Wine's prefix only";
  // Read from the device information, not the system's code page.
  const std::string friendly = "\xD0\x90\xD0\xB4\xD0\xB0\xD0\xBF\xD1\x82\xD0\xB5\xD1\x80 USB (" +
                               framesLine + ")";  // "Адаптер USB (COM37)"
  ListAll();
  ASSERT_EQ(platform::DescribeDosDevice(framesLine), TargetOf(framesLine));

  const RegisteredPort port(framesLine, friendly);
  ASSERT_TRUE(port.ready());
  // The device information is read once for each listing.
  EXPECT_EQ(platform::DescribeDosDevice(framesLine), TargetOf(framesLine));
  ListAll();
  EXPECT_EQ(platform::DescribeDosDevice(framesLine), friendly);
  // Another line has no device there: its kernel name stands in.
  EXPECT_EQ(platform::DescribeDosDevice(silentLine), TargetOf(silentLine));
}

}  // namespace
}  // namespace ranvel::testing
