// The serial layer on Linux and other POSIX systems: terminals opened by
// their MS-DOS device names (see DeviceNamespace.h), read with the Windows
// meaning of the read time-outs, and failures told by Windows error codes
// and Russian message texts.
//
// A backend is used from one thread at a time, as the program does; the
// last error is kept per thread, shared by every PosixSerial.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/SerialBackend.h"
#include "platform/posix/DeviceNamespace.h"
#include "platform/posix/PosixDevice.h"
#include "platform/posix/ReadWaiter.h"

namespace ranvel::platform {

class PosixSerial final : public SerialBackend {
 public:
  // Reads wait with `waiter`, which outlives the backend.
  explicit PosixSerial(DeviceRoots roots, ReadWaiter& waiter = SystemReadWaiter());
  ~PosixSerial() override;

  // Opens "\\.\NAME" for reading only; GENERIC_WRITE, overlapped I/O and
  // any creation but OPEN_EXISTING are refused. The device is exclusive
  // whatever the sharing mode: a second open, from here or elsewhere, fails
  // with ERROR_ACCESS_DENIED while it is held.
  HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                     void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                     HANDLE templateFile) override;
  BOOL GetCommState(HANDLE file, DCB* dcb) override;
  // Applies the whole DCB or, with ERROR_INVALID_PARAMETER, nothing.
  BOOL SetCommState(HANDLE file, DCB* dcb) override;
  // The kernel sizes a terminal's queues itself; sizes from 1 byte to 16 MiB
  // are accepted and change nothing.
  BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) override;
  BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override;
  BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override;
  BOOL PurgeComm(HANDLE file, DWORD flags) override;
  // Waits at most kReadWaitLimitMs whatever the time-outs. A device that has
  // gone fails the read at once with 0 bytes and ERROR_DEVICE_NOT_CONNECTED,
  // also when some bytes came before it went.
  BOOL ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
                void* overlapped) override;
  BOOL CloseHandle(HANDLE object) override;

  // With no name: every name. A query that failed for too small a buffer
  // keeps its listing, and the next one with a larger buffer is answered
  // from it, so that a caller growing its buffer step by step walks the
  // namespace once; any other query lists anew.
  DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) override;
  DWORD GetLastError() override;
  void SetLastError(DWORD errorCode) override;
  DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       char* buffer, DWORD size, void* arguments) override;
  // From the latest listing of all names; empty for a name it did not hold.
  std::string DescribeDosDevice(std::string_view name) override;

 private:
  struct Port {
    PosixDevice device;
    DCB kept;  // what termios cannot hold, as the last SetCommState gave it
    COMMTIMEOUTS timeouts;
    // When the last read took a byte, for the next read to know that the
    // line is carrying more.
    std::optional<ReadWaiter::Clock::time_point> lastByte;
  };

  // The open port of `handle`; nothing, with ERROR_INVALID_HANDLE, for
  // another value.
  Port* Find(HANDLE handle);
  // Stores `text` and a closing NUL if `max` holds them.
  DWORD CopyOut(const std::string& text, char* target, DWORD max);

  DeviceNamespace names_;
  // Name -> description, as the latest listing of all names found them.
  std::map<std::string, std::string, std::less<>> descriptions_;
  // The listing of the last query of all names, while its caller's buffer
  // was too small for it; empty otherwise.
  std::string pendingListing_;
  DWORD pendingTooSmall_ = 0;
  std::map<HANDLE, Port> ports_;
  HANDLE nextHandle_ = 1;
  ReadWaiter& waiter_;
};

}  // namespace ranvel::platform
