/*
 * Looks up a serial port's display name in a device list by a linear, ASCII case-blind search.
 */
#include "platform/PortsClass.h"

#include <algorithm>

namespace ranvel::platform {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

std::string FriendlyNameOf(std::string_view name, const std::vector<PortsClassDevice>& devices) {
  // Devices without a port name hold an empty string, which an empty query would otherwise match.
  if (name.empty()) return {};
  for (const PortsClassDevice& device : devices)
    if (!device.friendlyName.empty() && SameName(device.portName, name)) return device.friendlyName;
  return {};
}

}  // namespace ranvel::platform
