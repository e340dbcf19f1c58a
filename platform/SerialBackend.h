// What a backend of the serial layer implements. The free functions of
// SerialApi.h forward to the backend in use; the program uses the native one,
// tests install a fake or a particular backend for a while.
#pragma once

#include <string>
#include <string_view>

#include "platform/SerialApi.h"

namespace ranvel::platform {

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;

  virtual HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                             void* securityAttributes, DWORD creationDisposition,
                             DWORD flagsAndAttributes, HANDLE templateFile) = 0;
  virtual BOOL GetCommState(HANDLE file, DCB* dcb) = 0;
  virtual BOOL SetCommState(HANDLE file, DCB* dcb) = 0;
  virtual BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) = 0;
  virtual BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) = 0;
  virtual BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) = 0;
  virtual BOOL PurgeComm(HANDLE file, DWORD flags) = 0;
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead,
                        DWORD* numberOfBytesRead, void* overlapped) = 0;
  virtual BOOL CloseHandle(HANDLE object) = 0;

  virtual DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) = 0;
  virtual DWORD GetLastError() = 0;
  virtual void SetLastError(DWORD errorCode) = 0;
  virtual DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                               char* buffer, DWORD size, void* arguments) = 0;

  // See DescribeDosDevice in SerialApi.h.
  virtual std::string DescribeDosDevice(std::string_view name) = 0;
};

// The backend of this build: Win32 on Windows, POSIX elsewhere (chosen by the
// build, one definition in the backend's own file).
SerialBackend& NativeSerial();

// The backend that the free functions use now; the native one unless a
// UseSerialBackend is in force.
SerialBackend& CurrentSerial();

// Makes the free functions use another backend while it lives (tests).
class UseSerialBackend {
 public:
  explicit UseSerialBackend(SerialBackend& backend);
  ~UseSerialBackend();
  UseSerialBackend(const UseSerialBackend&) = delete;
  UseSerialBackend& operator=(const UseSerialBackend&) = delete;

 private:
  SerialBackend* previous_;
};

}  // namespace ranvel::platform
