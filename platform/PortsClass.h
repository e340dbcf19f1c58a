// What Windows' device information says of its serial ports: each device of
// the ports class ("Ports (COM & LPT)" in Device Manager) with the port name
// it was given and the name Device Manager shows for it. The Win32 backend
// reads it from SetupAPI; the matching is plain code, tested on every build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ranvel::platform {

struct PortsClassDevice {
  std::string portName;      // the device's "PortName" ("COM3"); empty when it has none
  std::string friendlyName;  // UTF-8 ("USB Serial Port (COM3)"); empty when it has none
};

// The friendly name of the device whose port name is `name`, compared
// without case as the system compares device names; of several such
// devices the first that has one. Empty when no device answers.
std::string FriendlyNameOf(std::string_view name, const std::vector<PortsClassDevice>& devices);

}  // namespace ranvel::platform
