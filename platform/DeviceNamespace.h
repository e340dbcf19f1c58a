// The device namespace on Linux: which MS-DOS device names (COM1, COM33, ...)
// exist and which device each stands for. Names of serial ports that are
// present come from one fixed numbering; names defined at run time are
// symbolic links NAME -> device in a per-user runtime folder.
//
// Numbering: COM1-COM32 = /dev/ttyS0-31, COM33-COM64 = /dev/ttyUSB0-31,
// COM65-COM96 = /dev/ttyACM0-31 (see the README for the full table).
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
  std::string name;             // "COM33"
  std::filesystem::path path;   // "/dev/ttyUSB0"
  std::string description;      // "/dev/ttyUSB0 (FT232R USB UART, FTDI)"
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

// What the device `name` stands for, for a tool tip; empty when unknown.
// Asks the native platform (each backend has its own definition).
std::string DescribeDosDevice(std::string_view name);

}  // namespace ranvel::platform
