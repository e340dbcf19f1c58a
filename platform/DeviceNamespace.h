// The device namespace on Linux: which MS-DOS device names (COM1, COM33, ...)
// exist and which device each stands for. Names of serial ports that are
// present come from one fixed numbering; names defined at run time are
// symbolic links NAME -> device in a per-user runtime folder.
//
// Numbering: COM1-COM32 = /dev/ttyS0-31, COM33-COM64 = /dev/ttyUSB0-31,
// COM65-COM96 = /dev/ttyACM0-31, COM97-COM128 = /dev/ttyAMA0-31. A port is
// present when sysfs knows it (ttyS placeholders on the platform bus left
// out) and its device node exists; nothing is opened to find out.
//
// Run-time names are plain names (ASCII letters and digits, at most 16)
// whose link leads to a character device; the folder counts only when it
// belongs to the user and is writable by nobody else. A run-time name that
// a present port already has is ignored: the port keeps its number.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ranvel::platform {

// Where the namespace looks; the program uses the real roots, tests build a
// tree in a temporary folder.
struct DeviceRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path runtime;  // the run-time names' folder; empty: none
};

// The per-user folder of run-time names: $XDG_RUNTIME_DIR/ranvel/dosdevices,
// or /tmp/ranvel-UID/dosdevices when XDG_RUNTIME_DIR is not set. It is used
// only when it belongs to the user and nobody else may write to it.
std::filesystem::path DefaultRuntimeFolder();

// The real roots with the default runtime folder.
DeviceRoots DefaultDeviceRoots();

struct DosDevice {
  std::string name;            // "COM33"
  std::filesystem::path path;  // "/dev/ttyUSB0"
  std::string description;     // "/dev/ttyUSB0 — FT232R USB UART (FTDI)", UTF-8
};

class DeviceNamespace {
 public:
  explicit DeviceNamespace(DeviceRoots roots);

  // Every name, present serial ports by kind and number, then run-time
  // names in name order.
  std::vector<DosDevice> List() const;

  // The device that `name` stands for; nothing for a name the namespace
  // does not hold.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;

  const DeviceRoots& roots() const { return roots_; }

 private:
  DeviceRoots roots_;
};

// Whether `name` can be a device name: ASCII letters and digits, 1 to 16.
bool IsPlainDeviceName(std::string_view name);

// What the device `name` stands for, for a tool tip, in UTF-8 (the path, and
// for a USB device its product and maker); empty when unknown. Asks the
// native platform (each backend has its own definition).
std::string DescribeDosDevice(std::string_view name);

}  // namespace ranvel::platform
