// Placeholder until the POSIX backend lands.
#include "platform/DeviceNamespace.h"
#include "platform/FakeSerial.h"

namespace ranvel::platform {
SerialBackend& NativeSerial() {
  static FakeSerial none;
  return none;
}
std::string DescribeDosDevice(std::string_view) { return {}; }
}  // namespace ranvel::platform
