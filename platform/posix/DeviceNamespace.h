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
// Run-time names are plain names whose link leads to a character device of
// the user's or root's, in a folder that counts (see RuntimeNames.h),
// checked when listed and again on the opened device. A run-time name that a present
// port already has is ignored: the port keeps its number. The folder is
// listed, its links read and their devices opened through its descriptor.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/SerialApi.h"
#include "platform/posix/RuntimeNames.h"
#include "platform/posix/UniqueFd.h"

namespace ranvel::platform {

// Where the namespace looks; the program uses the real roots, tests build a
// tree in a temporary folder.
struct DeviceRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path runtime;  // the run-time names' folder; empty: none
  // The first folder on the way to `runtime` that must be the user's own
  // (see RuntimeNames.h); empty: `runtime` itself.
  std::filesystem::path runtimeOwnFrom = {};
};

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
  // does not hold. Looks at that name alone.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;

  // Opens the device that `name` stands for, read-only, without becoming
  // its controlling terminal and without waiting; the caller checks what
  // it got. ERROR_FILE_NOT_FOUND for a name the namespace does not hold.
  std::variant<UniqueFd, DWORD> Open(std::string_view name) const;

 private:
  // The present port of that name, if there is one.
  std::optional<DosDevice> PresentPort(std::string_view name) const;
  // The folder of run-time names; a refusal is said on standard error, in
  // the simulator's words, once for each new reason.
  std::variant<UniqueFd, std::string> OpenNamesFolder() const;

  DeviceRoots roots_;
  mutable std::string toldProblem_;
};

}  // namespace ranvel::platform
