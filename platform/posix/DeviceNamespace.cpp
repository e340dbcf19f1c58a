#include "platform/posix/DeviceNamespace.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <system_error>

namespace ranvel::platform {

namespace fs = std::filesystem;

namespace {

// The fixed numbering of present ports: kind by kind, 32 numbers each.
struct PortKind {
  std::string_view kernelPrefix;
  int firstCom;
  // The 8250 driver registers placeholder ports that have no hardware
  // behind them; those hang on the `platform` bus.
  bool dropPlaceholders;
};
constexpr int kPortsPerKind = 32;
constexpr std::array<PortKind, 4> kKinds = {{
    {"ttyS", 1, true},
    {"ttyUSB", 33, false},
    {"ttyACM", 65, false},
    {"ttyAMA", 97, false},
}};
// sysfs attributes are short; a longer one is not worth showing.
constexpr std::size_t kLongestAttribute = 128;

bool IsCharacterDevice(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsSymbolicLink(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  if (line.size() > kLongestAttribute) line.resize(kLongestAttribute);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
  return line;
}

// The bus of the controller behind a tty. Since Linux 6.5 serial ports hang
// on `serial-base` devices below their controller; look past those.
std::string ControllerBus(const fs::path& ttyClassEntry) {
  std::error_code ec;
  fs::path device = fs::canonical(ttyClassEntry / "device", ec);
  if (ec) return {};
  for (int level = 0; level < 3; ++level, device = device.parent_path()) {
    const fs::path subsystem = fs::read_symlink(device / "subsystem", ec);
    if (ec) return {};
    if (subsystem.filename() != "serial-base") return subsystem.filename().string();
  }
  return {};
}

// A placeholder sits on the platform bus and has no UART type (0 is
// "unknown"); a real UART of a board on that bus has one and stays.
bool IsPlaceholder(const fs::path& ttyClassEntry) {
  if (ControllerBus(ttyClassEntry) != "platform") return false;
  const std::string type = FirstLine(ttyClassEntry / "type");
  return type.empty() || type == "0";
}

// "FT232R USB UART (FTDI)" from the USB device above a tty; empty when the
// tty does not hang on USB.
std::string UsbIdentity(const fs::path& sys, const std::string& kernelName) {
  std::error_code deviceError, sysError, ec;
  fs::path dir = fs::canonical(sys / "class" / "tty" / kernelName / "device", deviceError);
  const fs::path top = fs::canonical(sys, sysError);
  if (deviceError || sysError) return {};
  // A USB serial port sits below its interface, which sits below the device.
  for (int level = 0; level < 4 && dir != top && dir.has_parent_path();
       ++level, dir = dir.parent_path()) {
    if (!fs::exists(dir / "idVendor", ec)) continue;
    const std::string product = FirstLine(dir / "product");
    const std::string maker = FirstLine(dir / "manufacturer");
    if (product.empty()) return maker;
    return maker.empty() ? product : product + " (" + maker + ")";
  }
  return {};
}

// `kernelName` is the tty's name in sysfs ("ttyUSB0").
std::string Describe(const fs::path& sys, const fs::path& device, const std::string& kernelName) {
  const std::string identity = UsbIdentity(sys, kernelName);
  // UTF-8: the em dash, and sysfs strings are UTF-8 or ASCII.
  return identity.empty() ? device.string() : device.string() + " \u2014 " + identity;
}

}  // namespace

DeviceRoots DefaultDeviceRoots() {
  DeviceRoots roots;
  roots.runtime = DefaultRuntimeFolder();
  return roots;
}

DeviceNamespace::DeviceNamespace(DeviceRoots roots) : roots_(std::move(roots)) {}

std::vector<DosDevice> DeviceNamespace::List() const {
  std::vector<DosDevice> devices;
  std::set<std::string> names;
  const fs::path ttyClass = roots_.sys / "class" / "tty";
  std::error_code ec;
  for (const PortKind& kind : kKinds) {
    for (int number = 0; number < kPortsPerKind; ++number) {
      const std::string kernelName = std::string(kind.kernelPrefix) + std::to_string(number);
      const fs::path entry = ttyClass / kernelName;
      if (!fs::exists(entry / "device", ec)) continue;
      if (kind.dropPlaceholders && IsPlaceholder(entry)) continue;
      const fs::path node = roots_.dev / kernelName;
      if (!IsCharacterDevice(node)) continue;
      std::string name = "COM" + std::to_string(kind.firstCom + number);
      names.insert(name);
      devices.push_back({std::move(name), node, Describe(roots_.sys, node, kernelName)});
    }
  }

  if (roots_.runtime.empty() || !RuntimeFolderProblem(roots_.runtime).empty()) return devices;
  std::vector<DosDevice> defined;
  // Stepped with an error code: a folder that fails half-way through its
  // listing must not throw into the window's event handlers.
  for (fs::directory_iterator it(roots_.runtime, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& link = *it;
    const std::string name = link.path().filename().string();
    // A name that a present port has keeps standing for that port: the
    // hardware numbering is fixed, a stale link must not hide a real port.
    if (!IsPlainDeviceName(name) || names.count(name) != 0) continue;
    if (!IsSymbolicLink(link.path()) || !IsCharacterDevice(link.path())) continue;
    std::error_code linkError;
    fs::path target = fs::canonical(link.path(), linkError);
    if (linkError) continue;
    const std::string kernelName = target.filename().string();
    defined.push_back({name, target, Describe(roots_.sys, target, kernelName)});
  }
  std::sort(defined.begin(), defined.end(),
            [](const DosDevice& a, const DosDevice& b) { return a.name < b.name; });
  devices.insert(devices.end(), defined.begin(), defined.end());
  return devices;
}

std::optional<fs::path> DeviceNamespace::Resolve(std::string_view name) const {
  if (!IsPlainDeviceName(name)) return std::nullopt;
  for (DosDevice& device : List())
    if (device.name == name) return std::move(device.path);
  return std::nullopt;
}

}  // namespace ranvel::platform
