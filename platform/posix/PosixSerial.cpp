/*
 * Carries out the Windows serial calls on Linux terminals. CreateFileA turns a device name into an
 * open, raw, exclusively held device and files it under a new handle; the other handle calls look
 * it up through Find. ReadFile joins the port's time-outs, the current line state and the time of
 * the last byte into a plan, and leaves the waiting to ReadAsPlanned. Failures go through a last
 * error kept for each thread, which successful calls leave as it was. Device listings keep some
 * state between calls, for a retry with a larger buffer and for later description lookups.
 */
#include "platform/posix/PosixSerial.h"

#include <termios.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/PosixErrors.h"
#include "platform/posix/PosixLineState.h"
#include "platform/posix/PosixRead.h"

namespace ranvel::platform {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// A limit for SetupComm's check only; no buffer of this size is made.
constexpr DWORD kLargestQueue = 16u * 1024 * 1024;
constexpr DWORD kPurgeFlags = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kMessageFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
// What Windows sets when its message table has no text for a code.
constexpr DWORD kMessageNotFound = 317;

// One last error per thread, as the system keeps it.
thread_local DWORD lastError = ERROR_SUCCESS;

// FALSE is 0, so functions that return a length can use this too: there 0 characters means
// failure.
BOOL Fail(DWORD error) {
  lastError = error;
  return FALSE;
}

// Must come straight after the failed call, before anything else can overwrite errno.
BOOL FailWithErrno() { return Fail(ErrorFromErrno(errno)); }

}  // namespace

PosixSerial::PosixSerial(DeviceRoots roots, ReadWaiter& waiter)
    : names_(std::move(roots)), waiter_(waiter) {}

// Ports still open go with ports_, and each device's destructor gives its terminal back.
PosixSerial::~PosixSerial() = default;

// Sets the last error itself, so callers just return FALSE on null.
PosixSerial::Port* PosixSerial::Find(HANDLE handle) {
  const auto it = ports_.find(handle);
  if (it == ports_.end()) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return &it->second;
}

// Arguments are checked before the device is touched. From then on the descriptor has an owner at
// each step, so an early return closes it.
HANDLE PosixSerial::CreateFileA(const char* fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                                void* /*securityAttributes*/, DWORD creationDisposition,
                                DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING ||
      (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The program never writes to the instrument, so this layer cannot.
  if ((desiredAccess & GENERIC_WRITE) != 0 || (desiredAccess & GENERIC_READ) == 0) {
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view path(fileName);
  // The prefix is four characters long: \\.\COM33 leaves COM33, while a bare COM33 is reported as
  // not found.
  if (!path.starts_with(kDevicePrefix)) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view name = path.substr(kDevicePrefix.size());
  // Comes before the lookup so that a malformed name gets its own error rather than that of an
  // absent device.
  if (!IsPlainDeviceName(name)) {
    Fail(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  auto device = names_.Open(name);
  if (const DWORD* error = std::get_if<DWORD>(&device)) {
    Fail(*error);
    return INVALID_HANDLE_VALUE;
  }

  auto opened = PosixDevice::Open(std::move(std::get<UniqueFd>(device)));
  if (const DWORD* error = std::get_if<DWORD>(&opened)) {
    Fail(*error);
    return INVALID_HANDLE_VALUE;
  }
  PosixDevice& held = std::get<PosixDevice>(opened);
  termios t{};
  // Read after the device was made raw, so the kept state starts with eight data bits and no
  // parity, at the rate the terminal already had. If this fails, `opened` puts the terminal back.
  if (::tcgetattr(held.fd(), &t) != 0) {
    FailWithErrno();
    return INVALID_HANDLE_VALUE;
  }
  // Numbers are not handed back on close, so a stale handle fails in Find instead of reaching a
  // port opened later.
  const HANDLE handle = nextHandle_++;
  // With no last byte yet, the first read does not take the line to be flowing already.
  ports_.emplace(handle, Port{std::move(held), LineStateOf(t, FreshLineState()), {}, std::nullopt});
  return handle;
}

BOOL PosixSerial::GetCommState(HANDLE file, DCB* dcb) {
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  termios t{};
  if (::tcgetattr(port->device.fd(), &t) != 0) return FailWithErrno();
  *dcb = LineStateOf(t, port->kept);
  return TRUE;
}

BOOL PosixSerial::SetCommState(HANDLE file, DCB* dcb) {
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if (dcb == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const int fd = port->device.fd();
  termios before{};
  if (::tcgetattr(fd, &before) != 0) return FailWithErrno();
  // Built on the terminal's present state, so the raw mode set at open is kept.
  const auto wanted = ApplyLineState(before, *dcb);
  if (!wanted) return Fail(ERROR_INVALID_PARAMETER);
  if (::tcsetattr(fd, TCSANOW, &*wanted) != 0) return FailWithErrno();
  // tcsetattr succeeds when any part was taken; a driver that cannot do the
  // rest (a rate or mark parity) is put back as it was.
  termios after{};
  // If 115200 with mark parity was asked for and the driver took only the rate, the parity bits
  // differ here and the old rate returns too.
  if (::tcgetattr(fd, &after) != 0 || !SameLineState(*wanted, after)) {
    ::tcsetattr(fd, TCSANOW, &before);
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Stored only once the terminal has confirmed the change, so a refused DCB leaves no trace in
  // later GetCommState calls.
  port->kept = *dcb;
  return TRUE;
}

// Only checks the sizes, since the kernel does the buffering: 1 to 16777216 bytes pass for each
// queue.
BOOL PosixSerial::SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
  if (Find(file) == nullptr) return FALSE;
  if (inQueue == 0 || outQueue == 0 || inQueue > kLargestQueue || outQueue > kLargestQueue)
    return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL PosixSerial::GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  *timeouts = port->timeouts;
  return TRUE;
}

BOOL PosixSerial::SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Windows refuses the one combination that would mean "wait for ever for
  // the first byte, then return at once".
  if (timeouts->ReadIntervalTimeout == MAXDWORD &&
      timeouts->ReadTotalTimeoutMultiplier == MAXDWORD &&
      timeouts->ReadTotalTimeoutConstant == MAXDWORD)
    return Fail(ERROR_INVALID_PARAMETER);
  // Takes effect with the next ReadFile, which makes its plan afresh from these.
  port->timeouts = *timeouts;
  return TRUE;
}

BOOL PosixSerial::PurgeComm(HANDLE file, DWORD flags) {
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if ((flags & ~kPurgeFlags) != 0) return Fail(ERROR_INVALID_PARAMETER);
  // Reads and writes here are synchronous, so the abort flags find nothing
  // pending; only the queues' contents are discarded.
  const bool input = (flags & PURGE_RXCLEAR) != 0;
  const bool output = (flags & PURGE_TXCLEAR) != 0;
  if (!input && !output) return TRUE;
  const int queues = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  if (::tcflush(port->device.fd(), queues) != 0) return FailWithErrno();
  return TRUE;
}

BOOL PosixSerial::ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead,
                           DWORD* numberOfBytesRead, void* overlapped) {
  // Cleared before any check, so a caller that ignores the result does not see an old count.
  if (numberOfBytesRead != nullptr) *numberOfBytesRead = 0;
  Port* port = Find(file);
  if (port == nullptr) return FALSE;
  if (overlapped != nullptr || numberOfBytesRead == nullptr ||
      (buffer == nullptr && numberOfBytesToRead > 0))
    return Fail(ERROR_INVALID_PARAMETER);
  // Leaves the line and the last-byte time untouched.
  if (numberOfBytesToRead == 0) return TRUE;
  const int fd = port->device.fd();
  ReadPlan plan = PlanRead(port->timeouts, numberOfBytesToRead);
  // The line as it is now, even if changed behind the handle's back; a read
  // that cannot tell waits for each byte.
  termios t{};
  if (::tcgetattr(fd, &t) == 0) plan.characterTime = CharacterTime(LineStateOf(t, port->kept));
  plan.lastByte = port->lastByte;
  const ReadOutcome outcome = ReadAsPlanned(fd, buffer, numberOfBytesToRead, plan, waiter_);
  // Stored before the error check: a read that failed or took nothing clears the time, so the next
  // one does not expect bytes under way.
  port->lastByte = outcome.lastByte;
  if (outcome.error != ERROR_SUCCESS) return Fail(outcome.error);
  *numberOfBytesRead = outcome.bytes;
  return TRUE;
}

BOOL PosixSerial::CloseHandle(HANDLE object) {
  if (Find(object) == nullptr) return FALSE;
  // Destroys the device, which restores the terminal and closes the descriptor.
  ports_.erase(object);
  return TRUE;
}

// `text` brings its own terminating nulls, so a text of exactly `max` bytes fits. The result
// counts those nulls.
DWORD PosixSerial::CopyOut(const std::string& text, char* target, DWORD max) {
  if (target == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (text.size() > max) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(target, text.data(), text.size());
  return static_cast<DWORD>(text.size());
}

DWORD PosixSerial::QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) {
  // Taken out by every call, even one for a single name, so a saved listing serves only the query
  // right after the failed one.
  std::string text = std::exchange(pendingListing_, {});
  if (deviceName != nullptr) {
    const auto device = names_.Resolve(deviceName);
    if (!device) return Fail(ERROR_FILE_NOT_FOUND);
    // A double null ends the answer: /dev/ttyUSB0 has 12 characters and returns 14.
    text = device->string() + std::string(2, '\0');
    return CopyOut(text, targetPath, max);
  }
  // A retry with a larger buffer: the names as the failed query found them.
  if (text.empty() || max <= pendingTooSmall_) {
    text.clear();
    // Renewed together with the names, so descriptions match the latest listing made.
    descriptions_.clear();
    for (DosDevice& device : names_.List()) {
      text += device.name;
      text += '\0';
      descriptions_[device.name] = std::move(device.description);
    }
    // Ends the list: COM1 and COM33 take 5 + 6 + 1 = 12 bytes, and no devices at all give a single
    // null.
    text += '\0';
  }
  // A null target is not a buffer to enlarge, so nothing is saved and CopyOut refuses it.
  if (targetPath != nullptr && text.size() > max) {
    pendingListing_ = std::move(text);
    pendingTooSmall_ = max;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  return CopyOut(text, targetPath, max);
}

DWORD PosixSerial::GetLastError() { return lastError; }

void PosixSerial::SetLastError(DWORD errorCode) { lastError = errorCode; }

DWORD PosixSerial::FormatMessageA(DWORD flags, const void* /*source*/, DWORD messageId,
                                  DWORD /*languageId*/, char* buffer, DWORD size,
                                  void* /*arguments*/) {
  // The texts are Russian whatever language is asked for, and have no
  // inserts to fill.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~kMessageFlags) != 0 ||
      buffer == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  const auto text = SystemMessageText(messageId);
  if (!text) return Fail(kMessageNotFound);
  // Here `size` must also hold the null, which the returned length leaves out: the 22-byte text
  // for ERROR_INVALID_HANDLE needs 23.
  if (text->size() >= size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text->data(), text->size());
  buffer[text->size()] = '\0';
  return static_cast<DWORD>(text->size());
}

// Knows only names from the latest listing; resolving or opening a single name adds nothing, and
// an unknown name gives an empty string.
std::string PosixSerial::DescribeDosDevice(std::string_view name) {
  const auto it = descriptions_.find(name);
  return it != descriptions_.end() ? it->second : std::string();
}

SerialBackend& NativeSerial() {
  // Built on first use and shared by all callers, so handles and the saved listing are common to
  // the whole process.
  static PosixSerial native(DefaultDeviceRoots());
  return native;
}

}  // namespace ranvel::platform
