// Ports on the fake serial layer as the system would list them.
#pragma once

#include <string>
#include <vector>

#include "platform/fake/FakeSerial.h"

namespace ranvel::testing {

// The names the system lists (NUL-separated, as QueryDosDeviceA gives
// them), each of them also a device that opens.
inline void SetDevices(platform::FakeSerial& fake, const std::vector<std::string>& names) {
  fake.names.clear();
  for (const std::string& name : names) {
    fake.names += name + '\0';
    fake.AddDevice(name);
  }
  fake.names += '\0';
}

}  // namespace ranvel::testing
