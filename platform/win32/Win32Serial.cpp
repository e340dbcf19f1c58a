// The serial layer on Windows: every operation is the kernel32 call of the
// same name with the caller's arguments; only handles and records are turned
// between the layer's types and the system's. Two additions: the bound on
// every read (ReadFile below), by the rules of ReadTimeouts.h; and the
// layer's own limits, as every backend keeps them: it opens for reading only
// and reads synchronously, and a read needs a byte count.
//
// The description of a port (DescribeDosDevice) comes from the system's
// device information, SetupAPI's ports class, which is what Device Manager
// shows; the kernel's name of the device stands in where it has none.
//
// The layer's headers come first. They name constants as the system does
// (TRUE, ERROR_SUCCESS, INVALID_HANDLE_VALUE, ...), which <windows.h> then
// defines as macros; so after it this file names nothing of the layer's by
// those words, and the system's own types are written with a leading ::.
#include "platform/PortsClass.h"
#include "platform/ReadTimeouts.h"
#include "platform/SerialBackend.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // libstdc++ may have defined it already
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <setupapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ranvel::platform {

namespace {

// The layer's handle is the system's, held as an integer: 0 is none and -1
// is the invalid-handle value on both sides.
::HANDLE ToSystem(HANDLE h) { return reinterpret_cast<::HANDLE>(h); }
HANDLE FromSystem(::HANDLE h) { return reinterpret_cast<HANDLE>(h); }

// The layer's records and the system's have the same fields under the same
// names, so one copy serves both ways.
template <class To, class From>
To CopyDcb(const From& f) {
  To t{};
  t.DCBlength = f.DCBlength;
  t.BaudRate = f.BaudRate;
  t.fBinary = f.fBinary;
  t.fParity = f.fParity;
  t.fOutxCtsFlow = f.fOutxCtsFlow;
  t.fOutxDsrFlow = f.fOutxDsrFlow;
  t.fDtrControl = f.fDtrControl;
  t.fDsrSensitivity = f.fDsrSensitivity;
  t.fTXContinueOnXoff = f.fTXContinueOnXoff;
  t.fOutX = f.fOutX;
  t.fInX = f.fInX;
  t.fErrorChar = f.fErrorChar;
  t.fNull = f.fNull;
  t.fRtsControl = f.fRtsControl;
  t.fAbortOnError = f.fAbortOnError;
  t.fDummy2 = f.fDummy2;
  t.wReserved = f.wReserved;
  t.XonLim = f.XonLim;
  t.XoffLim = f.XoffLim;
  t.ByteSize = f.ByteSize;
  t.Parity = f.Parity;
  t.StopBits = f.StopBits;
  t.XonChar = f.XonChar;
  t.XoffChar = f.XoffChar;
  t.ErrorChar = f.ErrorChar;
  t.EofChar = f.EofChar;
  t.EvtChar = f.EvtChar;
  t.wReserved1 = f.wReserved1;
  return t;
}

template <class To, class From>
To CopyTimeouts(const From& f) {
  To t{};
  t.ReadIntervalTimeout = f.ReadIntervalTimeout;
  t.ReadTotalTimeoutMultiplier = f.ReadTotalTimeoutMultiplier;
  t.ReadTotalTimeoutConstant = f.ReadTotalTimeoutConstant;
  t.WriteTotalTimeoutMultiplier = f.WriteTotalTimeoutMultiplier;
  t.WriteTotalTimeoutConstant = f.WriteTotalTimeoutConstant;
  return t;
}

::DCB ToSystem(const DCB& d) { return CopyDcb<::DCB>(d); }
DCB FromSystem(const ::DCB& s) { return CopyDcb<DCB>(s); }
::COMMTIMEOUTS ToSystem(const COMMTIMEOUTS& t) { return CopyTimeouts<::COMMTIMEOUTS>(t); }
COMMTIMEOUTS FromSystem(const ::COMMTIMEOUTS& s) { return CopyTimeouts<COMMTIMEOUTS>(s); }

// The handle's read time-outs, cut for one read when they would let it wait
// longer than kReadWaitLimitMs, and put back as they were afterwards.
// Reading them before every read (rather than remembering what was set)
// also bounds a handle whose time-outs were never set through this layer.
class BoundedRead {
 public:
  BoundedRead(::HANDLE file, DWORD count) : file_(file) {
    if (!::GetCommTimeouts(file_, &own_)) return;
    const COMMTIMEOUTS bounded = BoundedReadTimeouts(FromSystem(own_), count);
    if (bounded == FromSystem(own_)) {
      bounded_ = true;
      return;
    }
    ::COMMTIMEOUTS cut = ToSystem(bounded);
    changed_ = ::SetCommTimeouts(file_, &cut) != 0;
    bounded_ = changed_;
  }

  ~BoundedRead() {
    if (!changed_) return;
    // The caller asks GetLastError about the read, not about the restore.
    const ::DWORD error = ::GetLastError();
    ::SetCommTimeouts(file_, &own_);
    ::SetLastError(error);
  }

  BoundedRead(const BoundedRead&) = delete;
  BoundedRead& operator=(const BoundedRead&) = delete;

  // False when the time-outs could be neither read nor cut: the read must
  // not be started, since nothing would stop it.
  bool bounded() const { return bounded_; }

 private:
  ::HANDLE file_;
  ::COMMTIMEOUTS own_{};
  bool bounded_ = false;
  bool changed_ = false;
};

// Sets the last error for a call that the layer refuses itself (the codes
// here are the system's own) and gives the invalid-handle value.
HANDLE Refuse(::DWORD error) {
  ::SetLastError(error);
  return FromSystem(reinterpret_cast<::HANDLE>(std::intptr_t{-1}));
}

// The same for a call that gives a BOOL.
BOOL RefuseCall(::DWORD error) {
  ::SetLastError(error);
  return FALSE;
}

// The device setup class "Ports (COM & LPT)", GUID_DEVCLASS_PORTS, spelled
// out here so that no GUID library or INITGUID is needed for it.
constexpr ::GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The system's invalid-handle value (INVALID_HANDLE_VALUE would name the
// layer's type here), which SetupAPI gives on failure.
::HANDLE SystemInvalidHandle() { return reinterpret_cast<::HANDLE>(std::intptr_t{-1}); }

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

// A string value of `bytes` bytes as the registry gives it: not always
// ended by a NUL, and ending at the first one.
std::string StringValue(const std::vector<::WCHAR>& buffer, ::DWORD bytes) {
  const std::wstring_view value(buffer.data(),
                                std::min<std::size_t>(bytes / sizeof(::WCHAR), buffer.size()));
  return Utf8FromWide(value.substr(0, value.find(L'\0')));
}

// SetupAPI serves only the ports' descriptions, which a port list asks for
// when it opens, never at start: it is loaded then, by its full name in the
// system folder, rather than with the program.
struct SetupApi {
  decltype(&::SetupDiGetClassDevsW) getClassDevs = nullptr;
  decltype(&::SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
  decltype(&::SetupDiOpenDevRegKey) openDevRegKey = nullptr;
  decltype(&::SetupDiGetDeviceRegistryPropertyW) getDeviceRegistryProperty = nullptr;
  decltype(&::SetupDiDestroyDeviceInfoList) destroyDeviceInfoList = nullptr;

  bool loaded() const {
    return getClassDevs != nullptr && enumDeviceInfo != nullptr && openDevRegKey != nullptr &&
           getDeviceRegistryProperty != nullptr && destroyDeviceInfoList != nullptr;
  }
};

template <typename Function>
void FindFunction(::HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The functions, or none where the library cannot be loaded.
const SetupApi& LoadedSetupApi() {
  static const SetupApi api = [] {
    SetupApi found;
    std::vector<::WCHAR> folder(MAX_PATH);
    const ::UINT length = ::GetSystemDirectoryW(folder.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return found;
    std::wstring path(folder.data(), length);
    path += L"\\setupapi.dll";
    const ::HMODULE module = ::LoadLibraryW(path.c_str());
    if (module == nullptr) return found;
    FindFunction(module, "SetupDiGetClassDevsW", found.getClassDevs);
    FindFunction(module, "SetupDiEnumDeviceInfo", found.enumDeviceInfo);
    FindFunction(module, "SetupDiOpenDevRegKey", found.openDevRegKey);
    FindFunction(module, "SetupDiGetDeviceRegistryPropertyW", found.getDeviceRegistryProperty);
    FindFunction(module, "SetupDiDestroyDeviceInfoList", found.destroyDeviceInfoList);
    return found;
  }();
  return api;
}

// The device's "PortName" from its hardware key; empty when it has none.
std::string DevicePortName(const SetupApi& setup, ::HDEVINFO set, ::SP_DEVINFO_DATA& device) {
  const ::HKEY key =
      setup.openDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == nullptr || key == static_cast<::HKEY>(SystemInvalidHandle())) return {};
  std::vector<::WCHAR> buffer(64);
  ::DWORD type = 0;
  auto bytes = static_cast<::DWORD>(buffer.size() * sizeof(::WCHAR));
  const ::LONG result = ::RegQueryValueExW(key, L"PortName", nullptr, &type,
                                           reinterpret_cast<::BYTE*>(buffer.data()), &bytes);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return {};
  return StringValue(buffer, bytes);
}

// The device's friendly name ("USB Serial Port (COM3)"); empty when it has
// none.
std::string DeviceFriendlyName(const SetupApi& setup, ::HDEVINFO set, ::SP_DEVINFO_DATA& device) {
  std::vector<::WCHAR> buffer(256);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ::DWORD type = 0;
    ::DWORD needed = 0;
    const auto bytes = static_cast<::DWORD>(buffer.size() * sizeof(::WCHAR));
    if (setup.getDeviceRegistryProperty(set, &device, SPDRP_FRIENDLYNAME, &type,
                                        reinterpret_cast<::BYTE*>(buffer.data()), bytes,
                                        &needed))
      return type == REG_SZ ? StringValue(buffer, std::min(needed, bytes)) : std::string();
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= bytes) return {};
    buffer.resize(needed / sizeof(::WCHAR) + 1);
  }
  return {};
}

// Every present device of the ports class, in the system's order.
std::vector<PortsClassDevice> ReadPortsClass() {
  std::vector<PortsClassDevice> devices;
  const SetupApi& setup = LoadedSetupApi();
  if (!setup.loaded()) return devices;
  const ::HDEVINFO set = setup.getClassDevs(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == static_cast<::HDEVINFO>(SystemInvalidHandle())) return devices;
  ::SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (::DWORD i = 0; setup.enumDeviceInfo(set, i, &device); ++i)
    devices.push_back({DevicePortName(setup, set, device), DeviceFriendlyName(setup, set, device)});
  setup.destroyDeviceInfoList(set);
  return devices;
}

// The largest queue that SetupComm takes, as on POSIX.
constexpr DWORD kLargestQueue = 16u * 1024 * 1024;

class Win32Serial final : public SerialBackend {
 public:
  HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                     void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                     HANDLE templateFile) override {
    // The program never writes to the instrument, so this layer cannot.
    if ((desiredAccess & GENERIC_WRITE) != 0) return Refuse(ERROR_ACCESS_DENIED);
    if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) return Refuse(ERROR_INVALID_PARAMETER);
    return FromSystem(::CreateFileA(fileName, desiredAccess, shareMode,
                                    static_cast<::LPSECURITY_ATTRIBUTES>(securityAttributes),
                                    creationDisposition, flagsAndAttributes,
                                    ToSystem(templateFile)));
  }

  BOOL GetCommState(HANDLE file, DCB* dcb) override {
    ::DCB s{};
    s.DCBlength = sizeof(s);
    const ::BOOL ok = ::GetCommState(ToSystem(file), &s);
    if (ok) *dcb = FromSystem(s);
    return ok;
  }

  BOOL SetCommState(HANDLE file, DCB* dcb) override {
    ::DCB s = ToSystem(*dcb);
    return ::SetCommState(ToSystem(file), &s);
  }

  // Queues of nothing or past any driver's, flags that name no queue, and
  // time-outs that would wait for ever for the first byte are refused here,
  // whatever the driver would say: drivers differ on them (Wine's takes all
  // three), and every backend answers them alike.
  BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) override {
    if (inQueue == 0 || outQueue == 0 || inQueue > kLargestQueue || outQueue > kLargestQueue)
      return RefuseCall(ERROR_INVALID_PARAMETER);
    return ::SetupComm(ToSystem(file), inQueue, outQueue);
  }

  BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override {
    ::COMMTIMEOUTS s{};
    const ::BOOL ok = ::GetCommTimeouts(ToSystem(file), &s);
    if (ok) *timeouts = FromSystem(s);
    return ok;
  }

  BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override {
    if (timeouts != nullptr && timeouts->ReadIntervalTimeout == MAXDWORD &&
        timeouts->ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts->ReadTotalTimeoutConstant == MAXDWORD)
      return RefuseCall(ERROR_INVALID_PARAMETER);
    ::COMMTIMEOUTS s = ToSystem(*timeouts);
    return ::SetCommTimeouts(ToSystem(file), &s);
  }

  BOOL PurgeComm(HANDLE file, DWORD flags) override {
    if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0)
      return RefuseCall(ERROR_INVALID_PARAMETER);
    return ::PurgeComm(ToSystem(file), flags);
  }

  // A read that cannot be bounded fails with 0 bytes and the error of the
  // time-out call that failed, instead of waiting perhaps for ever.
  BOOL ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
                void* overlapped) override {
    if (numberOfBytesRead != nullptr) *numberOfBytesRead = 0;
    if (numberOfBytesRead == nullptr || overlapped != nullptr) {
      // The system would write the count through a null pointer.
      Refuse(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const BoundedRead bound(ToSystem(file), numberOfBytesToRead);
    if (!bound.bounded()) return 0;
    ::DWORD count = 0;
    const ::BOOL ok = ::ReadFile(ToSystem(file), buffer, numberOfBytesToRead, &count, nullptr);
    *numberOfBytesRead = count;
    return ok;
  }

  BOOL CloseHandle(HANDLE object) override { return ::CloseHandle(ToSystem(object)); }

  // A listing of all names also makes the ports class be read anew at the
  // next description: describing the entries of one list reads it once.
  DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) override {
    const ::DWORD count = ::QueryDosDeviceA(deviceName, targetPath, max);
    if (deviceName == nullptr && count != 0) portsClass_.reset();
    return count;
  }

  DWORD GetLastError() override { return ::GetLastError(); }

  void SetLastError(DWORD errorCode) override { ::SetLastError(errorCode); }

  DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       char* buffer, DWORD size, void* arguments) override {
    return ::FormatMessageA(flags, source, messageId, languageId, buffer, size,
                            static_cast<va_list*>(arguments));
  }

  // The friendly name of the ports-class device of `name`; else the first
  // target that the system gives for it ("\Device\Serial0"). Not a system
  // call: it leaves the last error as it found it.
  std::string DescribeDosDevice(std::string_view name) override {
    if (name.empty()) return {};
    const ::DWORD error = ::GetLastError();
    if (!portsClass_) portsClass_ = ReadPortsClass();
    std::string description = FriendlyNameOf(name, *portsClass_);
    if (description.empty()) description = KernelNameOf(name);
    ::SetLastError(error);
    return description;
  }

 private:
  static std::string KernelNameOf(std::string_view name) {
    constexpr ::DWORD kTargetSize = 1024;
    const std::string device(name);
    std::string target(kTargetSize, '\0');
    if (::QueryDosDeviceA(device.c_str(), target.data(), kTargetSize) == 0) return {};
    target.resize(target.find('\0'));
    return target;
  }

  // The ports class as read at the first description after the latest
  // listing; none before.
  std::optional<std::vector<PortsClassDevice>> portsClass_;
};

}  // namespace

SerialBackend& NativeSerial() {
  static Win32Serial backend;
  return backend;
}

}  // namespace ranvel::platform
