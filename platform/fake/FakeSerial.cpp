/*
 * Stands in for a serial driver by keeping its whole state in ordinary members. An override first
 * appends its arguments to `calls`, so refused attempts show up there too. The device operations
 * that can be scripted then ask `Scripted`, next check the handle and the arguments, and only
 * after that touch the shared state. Test methods such as `AddDevice`, `FailCall` and `QueueRead`
 * fill that state beforehand. Failures leave their code in `lastError_`, which successful device
 * calls do not reset, so it means something only right after a failed call.
 */
#include "platform/fake/FakeSerial.h"

#include <algorithm>
#include <cstring>

namespace ranvel::platform {

FakeSerial::FakeSerial() {
  // A driver's typical state: 1200 baud 7E1 with some flow control set, so
  // that tests see which fields the logic wrote and which it kept.
  driverDcb.BaudRate = 1200;
  driverDcb.ByteSize = 7;
  driverDcb.Parity = EVENPARITY;
  driverDcb.StopBits = TWOSTOPBITS;
  driverDcb.fBinary = 1;
  driverDcb.fOutxCtsFlow = 1;
  driverDcb.fDtrControl = DTR_CONTROL_ENABLE;
  driverDcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  driverDcb.XonLim = 2048;
  driverDcb.XoffLim = 512;
  driverDcb.XonChar = 0x11;
  driverDcb.XoffChar = 0x13;
  driverDcb.EofChar = 0x1A;
  driverDcb.EvtChar = 0x00;
  // Interval, read multiplier, read constant, write multiplier, write constant: five different
  // values, so two mixed-up fields show in a comparison.
  driverTimeouts = {10, 20, 30, 40, 50};
}

// Takes the bare name, such as COM3, because `CreateFileA` strips the device prefix before it
// compares.
void FakeSerial::AddDevice(const std::string& name) { devices_.push_back(name); }

// `nth` counts from now, but the stored number is absolute. After two calls of `op`, `nth` = 1
// stores 3, which is what `Scripted` counts on the next call.
void FakeSerial::FailCall(Op op, DWORD error, int nth) {
  failures_[op].emplace_back(counts_[op] + nth, error);
}

void FakeSerial::QueueRead(std::string bytes) { reads_.push_back(std::move(bytes)); }

// Successive calls run together into one stream, so one read can take bytes from several of them;
// texts given to `QueueRead` stay separate.
void FakeSerial::Receive(std::string bytes) { received_ += bytes; }

// Open handles stay in `open_`, so the holder can still close them after the device has gone.
void FakeSerial::Unplug(const std::string& name) {
  std::erase(devices_, name);
  unplugged_.push_back(name);
}

void FakeSerial::QueueQuery(QueryAnswer answer) { queries_.push_back(std::move(answer)); }

// Returns copies, so the result stays as it is when later calls extend `calls`.
std::vector<FakeSerial::Call> FakeSerial::CallsOf(Op op) const {
  std::vector<Call> out;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
               [op](const Call& c) { return c.op == op; });
  return out;
}

std::vector<Op> FakeSerial::Ops() const {
  std::vector<Op> out;
  for (const Call& c : calls) out.push_back(c.op);
  return out;
}

bool FakeSerial::Scripted(Op op) {
  // Counted even when nothing is scripted, since `FailCall` builds on this number. The count only
  // grows, so an entry matches once and can stay in the list.
  const int n = ++counts_[op];
  for (const auto& [at, error] : failures_[op]) {
    if (at == n) {
      lastError_ = error;
      return true;
    }
  }
  return false;
}

bool FakeSerial::IsOpen(HANDLE h) const { return open_.count(h) != 0; }

namespace {
constexpr DWORD kLargestQueue = 16u * 1024 * 1024;
}  // namespace

bool FakeSerial::Known(HANDLE h) {
  if (IsOpen(h)) return true;
  lastError_ = ERROR_INVALID_HANDLE;
  return false;
}

HANDLE FakeSerial::CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                               void* securityAttributes, DWORD creationDisposition,
                               DWORD flagsAndAttributes, HANDLE templateFile) {
  const std::string path = fileName != nullptr ? fileName : "";
  calls.push_back({Op::CreateFileA,
                   templateFile,
                   path,
                   {desiredAccess, shareMode, securityAttributes != nullptr ? 1u : 0u,
                    creationDisposition, flagsAndAttributes},
                   {},
                   {}});
  if (Scripted(Op::CreateFileA)) return INVALID_HANDLE_VALUE;
  const auto fail = [this](DWORD error) {
    lastError_ = error;
    return INVALID_HANDLE_VALUE;
  };
  // The order of these checks decides the error when several apply: a path that names no device
  // still gives ERROR_ACCESS_DENIED if write access was asked for.
  if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0) return fail(ERROR_INVALID_PARAMETER);
  if ((desiredAccess & GENERIC_WRITE) != 0) return fail(ERROR_ACCESS_DENIED);
  const std::string prefix = "\\\\.\\";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (path.rfind(prefix, 0) != 0) return fail(ERROR_FILE_NOT_FOUND);
  const std::string name = path.substr(prefix.size());
  if (std::find(devices_.begin(), devices_.end(), name) == devices_.end())
    return fail(ERROR_FILE_NOT_FOUND);
  for (const auto& [handle, held] : open_)
    if (held == name) return fail(ERROR_ACCESS_DENIED);
  // Numbers are not reused after a close, so a stale handle is refused even when its device has
  // been opened again.
  const HANDLE h = nextHandle_++;
  open_.emplace(h, name);
  return h;
}

// There is one line state for the whole fake, not one per handle: what was set through one handle
// is read back through another.
BOOL FakeSerial::GetCommState(HANDLE file, DCB* dcb) {
  calls.push_back({Op::GetCommState, file, {}, {}, {}, {}});
  if (Scripted(Op::GetCommState)) return FALSE;
  if (!IsOpen(file)) {
    lastError_ = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  *dcb = driverDcb;
  return TRUE;
}

BOOL FakeSerial::SetCommState(HANDLE file, DCB* dcb) {
  // The record is copied before the script is asked, so a test can see what a failed call tried to
  // set. `dcb` must therefore point to a record even then.
  calls.push_back({Op::SetCommState, file, {}, {}, *dcb, {}});
  if (Scripted(Op::SetCommState)) return FALSE;
  if (!IsOpen(file)) {
    lastError_ = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  driverDcb = *dcb;
  return TRUE;
}

BOOL FakeSerial::SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
  calls.push_back({Op::SetupComm, file, {}, {inQueue, outQueue}, {}, {}});
  if (Scripted(Op::SetupComm)) return FALSE;
  if (!Known(file)) return FALSE;
  // As the POSIX backend: a queue of nothing, or past anything a driver
  // offers, is refused.
  if (inQueue == 0 || outQueue == 0 || inQueue > kLargestQueue || outQueue > kLargestQueue) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  return TRUE;
}

BOOL FakeSerial::GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  calls.push_back({Op::GetCommTimeouts, file, {}, {}, {}, {}});
  if (Scripted(Op::GetCommTimeouts)) return FALSE;
  if (!Known(file)) return FALSE;
  *timeouts = driverTimeouts;
  return TRUE;
}

BOOL FakeSerial::SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  calls.push_back({Op::SetCommTimeouts, file, {}, {}, {}, *timeouts});
  if (Scripted(Op::SetCommTimeouts)) return FALSE;
  if (!Known(file)) return FALSE;
  // Wait for ever for the first byte, then return at once: refused.
  if (timeouts->ReadIntervalTimeout == MAXDWORD &&
      timeouts->ReadTotalTimeoutMultiplier == MAXDWORD &&
      timeouts->ReadTotalTimeoutConstant == MAXDWORD) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  driverTimeouts = *timeouts;
  return TRUE;
}

BOOL FakeSerial::PurgeComm(HANDLE file, DWORD flags) {
  calls.push_back({Op::PurgeComm, file, {}, {flags}, {}, {}});
  if (Scripted(Op::PurgeComm)) return FALSE;
  if (!Known(file)) return FALSE;
  // Any bit outside the four known flags refuses the whole call, and nothing is cleared.
  if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  // Only bytes that have already arrived are dropped; texts from `QueueRead` stand for later input
  // and survive a purge.
  if ((flags & PURGE_RXCLEAR) != 0) received_.clear();
  return TRUE;
}

BOOL FakeSerial::ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead,
                          DWORD* numberOfBytesRead, void* overlapped) {
  calls.push_back(
      {Op::ReadFile, file, {}, {numberOfBytesToRead, overlapped != nullptr ? 1u : 0u}, {}, {}});
  // Cleared before any check, so a failed read also reports 0 bytes.
  if (numberOfBytesRead != nullptr) *numberOfBytesRead = 0;
  if (Scripted(Op::ReadFile)) return FALSE;
  if (!Known(file)) return FALSE;
  if (numberOfBytesRead == nullptr || overlapped != nullptr) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  const std::string& device = open_.at(file);
  if (std::find(unplugged_.begin(), unplugged_.end(), device) != unplugged_.end()) {
    lastError_ = ERROR_DEVICE_NOT_CONNECTED;
    return FALSE;
  }
  // Arrived bytes go first and are not topped up from `reads_`: with 2 bytes waiting, a read of 5
  // returns 2.
  if (!received_.empty()) {
    const DWORD n = std::min<DWORD>(numberOfBytesToRead, static_cast<DWORD>(received_.size()));
    std::memcpy(buffer, received_.data(), n);
    received_.erase(0, n);
    *numberOfBytesRead = n;
    return TRUE;
  }
  if (reads_.empty()) return TRUE;
  std::string& next = reads_.front();
  const DWORD n = std::min<DWORD>(numberOfBytesToRead, static_cast<DWORD>(next.size()));
  std::memcpy(buffer, next.data(), n);
  *numberOfBytesRead = n;
  // With "ABCDE" queued, a read of 3 gives "ABC" and leaves "DE" for the next one. An empty queued
  // text gives one read of 0 bytes and is then removed.
  next.erase(0, n);
  if (next.empty()) reads_.pop_front();
  return TRUE;
}

BOOL FakeSerial::CloseHandle(HANDLE object) {
  calls.push_back({Op::CloseHandle, object, {}, {}, {}, {}});
  if (!Known(object)) return FALSE;
  open_.erase(object);
  return TRUE;
}

DWORD FakeSerial::QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) {
  calls.push_back(
      {Op::QueryDosDeviceA, NO_HANDLE, deviceName != nullptr ? deviceName : "", {max}, {}, {}});
  QueryAnswer answer;
  if (!queries_.empty()) {
    answer = queries_.front();
    queries_.pop_front();
  } else if (names.size() > max) {
    answer = {0, ERROR_INSUFFICIENT_BUFFER, {}};
  } else {
    answer = {static_cast<DWORD>(names.size()), 0, names};
  }
  // Only the copy is cut to `max`; `answer.result` is returned as scripted, even if it claims more
  // than was written.
  std::memcpy(targetPath, answer.contents.data(),
              std::min<std::size_t>(answer.contents.size(), max));
  if (answer.error != 0) lastError_ = answer.error;
  return answer.result;
}

DWORD FakeSerial::GetLastError() {
  calls.push_back({Op::GetLastError, NO_HANDLE, {}, {}, {}, {}});
  return lastError_;
}

void FakeSerial::SetLastError(DWORD errorCode) {
  calls.push_back({Op::SetLastError, NO_HANDLE, {}, {errorCode}, {}, {}});
  lastError_ = errorCode;
}

DWORD FakeSerial::FormatMessageA(DWORD flags, const void* /*source*/, DWORD messageId,
                                 DWORD languageId, char* buffer, DWORD size, void* /*arguments*/) {
  calls.push_back(
      {Op::FormatMessageA, NO_HANDLE, {}, {flags, messageId, languageId, size}, {}, {}});
  const auto it = messages.find(messageId);
  // The terminating NUL needs room as well: a text of 5 characters needs `size` 6, and the return
  // value is 5. A text that does not fit is not cut but treated as missing.
  if (it == messages.end() || it->second.size() + 1 > size) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
  return static_cast<DWORD>(it->second.size());
}

std::string FakeSerial::DescribeDosDevice(std::string_view name) {
  calls.push_back({Op::DescribeDosDevice, NO_HANDLE, std::string(name), {}, {}, {}});
  const auto it = descriptions.find(name);
  return it != descriptions.end() ? it->second : std::string();
}

}  // namespace ranvel::platform
