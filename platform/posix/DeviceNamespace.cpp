#include "platform/posix/DeviceNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>

#include "platform/posix/PosixErrors.h"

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
  if (deviceError) return {};
  const fs::path top = fs::canonical(sys, sysError);
  if (sysError) return {};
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

// The present port number `number` of `kind`, if sysfs knows it (and it is
// no placeholder) and its node is a character device.
std::optional<DosDevice> PresentAt(const DeviceRoots& roots, const PortKind& kind, int number) {
  const std::string kernelName = std::string(kind.kernelPrefix) + std::to_string(number);
  const fs::path entry = roots.sys / "class" / "tty" / kernelName;
  std::error_code ec;
  if (!fs::exists(entry / "device", ec)) return std::nullopt;
  if (kind.dropPlaceholders && IsPlaceholder(entry)) return std::nullopt;
  const fs::path node = roots.dev / kernelName;
  if (!IsCharacterDevice(node)) return std::nullopt;
  return DosDevice{"COM" + std::to_string(kind.firstCom + number), node,
                   Describe(roots.sys, node, kernelName)};
}

// The COM number of `name` in the fixed numbering, or 0: "COM" and the
// number as the numbering writes it, 1 to 128.
int FixedNumber(std::string_view name) {
  constexpr std::string_view kCom = "COM";
  if (!name.starts_with(kCom) || name.size() == kCom.size() || name.size() > kCom.size() + 3 ||
      name[kCom.size()] == '0')
    return 0;
  int number = 0;
  for (const char c : name.substr(kCom.size())) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= static_cast<int>(kKinds.size()) * kPortsPerKind ? number : 0;
}

// The device that the link `name` in the open folder `folder` leads to,
// when it is a link and leads to a character device of the user's or root's.
// The check is made on a descriptor of the device itself (O_PATH: the device
// is not opened).
std::optional<fs::path> LinkedDevice(int folder, const char* name) {
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
    return std::nullopt;
  const UniqueFd device(::openat(folder, name, O_PATH | O_CLOEXEC));
  if (!device.valid() || ::fstat(device.get(), &st) != 0 || !IsDeviceOfTheUser(st))
    return std::nullopt;
  // Where the device is, as the system found it.
  char where[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(device.get());
  ssize_t length = ::readlink(self.c_str(), where, sizeof where);
  if (length <= 0) length = ::readlinkat(folder, name, where, sizeof where);
  if (length <= 0) return std::nullopt;
  return fs::path(std::string(where, static_cast<std::size_t>(length)));
}

}  // namespace

DeviceRoots DefaultDeviceRoots() {
  DeviceRoots roots;
  const RuntimeFolder folder = DefaultRuntimeFolder();
  roots.runtime = folder.path;
  roots.runtimeOwnFrom = folder.ownFrom;
  return roots;
}

DeviceNamespace::DeviceNamespace(DeviceRoots roots) : roots_(std::move(roots)) {}

std::variant<UniqueFd, std::string> DeviceNamespace::OpenNamesFolder() const {
  if (roots_.runtime.empty()) return std::string("no folder of run-time names");
  bool missing = false;
  auto opened = OpenRuntimeFolder({roots_.runtime, roots_.runtimeOwnFrom}, false, &missing);
  const std::string* problem = std::get_if<std::string>(&opened);
  // A folder that is not there yet is the usual case; one that is refused
  // would leave the user with no run-time names and no word why.
  if (problem != nullptr && !missing && *problem != toldProblem_) {
    toldProblem_ = *problem;
    std::cerr << "ranvel: " << *problem << std::endl;
  }
  return opened;
}

std::optional<DosDevice> DeviceNamespace::PresentPort(std::string_view name) const {
  const int number = FixedNumber(name);
  if (number == 0) return std::nullopt;
  const PortKind& kind = kKinds[static_cast<std::size_t>((number - 1) / kPortsPerKind)];
  return PresentAt(roots_, kind, (number - 1) % kPortsPerKind);
}

std::vector<DosDevice> DeviceNamespace::List() const {
  std::vector<DosDevice> devices;
  std::set<std::string, std::less<>> names;
  for (const PortKind& kind : kKinds) {
    for (int number = 0; number < kPortsPerKind; ++number) {
      auto port = PresentAt(roots_, kind, number);
      if (!port) continue;
      names.insert(port->name);
      devices.push_back(std::move(*port));
    }
  }

  auto folder = OpenNamesFolder();
  UniqueFd* fd = std::get_if<UniqueFd>(&folder);
  if (fd == nullptr) return devices;
  DIR* dir = ::fdopendir(fd->get());
  if (dir == nullptr) return devices;
  fd->Release();
  std::vector<DosDevice> defined;
  // A folder that fails half-way through its listing ends the listing.
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // A name that a present port has keeps standing for that port: the
    // hardware numbering is fixed, a stale link must not hide a real port.
    if (!IsPlainDeviceName(name) || names.count(name) != 0) continue;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
    auto device = LinkedDevice(::dirfd(dir), entry->d_name);
    if (!device) continue;
    const std::string kernelName = device->filename().string();
    defined.push_back({std::string(name), *device, Describe(roots_.sys, *device, kernelName)});
  }
  ::closedir(dir);
  std::sort(defined.begin(), defined.end(),
            [](const DosDevice& a, const DosDevice& b) { return a.name < b.name; });
  devices.insert(devices.end(), std::make_move_iterator(defined.begin()),
                 std::make_move_iterator(defined.end()));
  return devices;
}

std::optional<fs::path> DeviceNamespace::Resolve(std::string_view name) const {
  if (!IsPlainDeviceName(name)) return std::nullopt;
  if (auto port = PresentPort(name)) return std::move(port->path);
  const auto folder = OpenNamesFolder();
  const UniqueFd* fd = std::get_if<UniqueFd>(&folder);
  if (fd == nullptr) return std::nullopt;
  return LinkedDevice(fd->get(), std::string(name).c_str());
}

std::variant<UniqueFd, DWORD> DeviceNamespace::Open(std::string_view name) const {
  constexpr int kFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (!IsPlainDeviceName(name)) return ERROR_FILE_NOT_FOUND;
  if (const auto port = PresentPort(name)) {
    UniqueFd fd(::open(port->path.c_str(), kFlags));
    if (!fd.valid()) return ErrorFromErrno(errno);
    return fd;
  }
  const auto folder = OpenNamesFolder();
  const UniqueFd* fd = std::get_if<UniqueFd>(&folder);
  if (fd == nullptr) return ERROR_FILE_NOT_FOUND;
  const std::string link(name);
  if (!LinkedDevice(fd->get(), link.c_str())) return ERROR_FILE_NOT_FOUND;
  // Through the folder's descriptor: the folder checked is the one opened
  // from; what the link leads to is checked again on the opened device.
  UniqueFd device(::openat(fd->get(), link.c_str(), kFlags));
  if (!device.valid()) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  // The link may have been pointed elsewhere, or its terminal handed to
  // someone else, since it was looked at.
  struct stat st {};
  if (::fstat(device.get(), &st) != 0 || !IsDeviceOfTheUser(st)) return ERROR_FILE_NOT_FOUND;
  return device;
}

}  // namespace ranvel::platform
