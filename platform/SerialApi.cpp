/*
 * Forwards each serial call with its arguments unchanged to one backend, looked up afresh every
 * time through CurrentSerial. UseSerialBackend swaps the shared pointer for its own lifetime,
 * which redirects callers without any change to them. A handle belongs to the backend that opened
 * it, so it has to be used and closed while that backend is still current.
 */
#include "platform/SerialApi.h"

#include "platform/SerialBackend.h"

namespace ranvel::platform {

namespace {
// Null selects the native backend. The pointer does not own its target, so an installed backend
// must outlive its guard.
SerialBackend* installed = nullptr;
}

SerialBackend& CurrentSerial() { return installed != nullptr ? *installed : NativeSerial(); }

UseSerialBackend::UseSerialBackend(SerialBackend& backend) : previous_(installed) {
  installed = &backend;
}

// Putting back the saved pointer rather than null lets guards nest: with A installed and then B,
// ending B brings back A. Guards must therefore end in the reverse order of their creation.
UseSerialBackend::~UseSerialBackend() { installed = previous_; }

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                   HANDLE templateFile) {
  return CurrentSerial().CreateFileA(fileName, desiredAccess, shareMode, securityAttributes,
                                     creationDisposition, flagsAndAttributes, templateFile);
}
BOOL GetCommState(HANDLE file, DCB* dcb) { return CurrentSerial().GetCommState(file, dcb); }
BOOL SetCommState(HANDLE file, DCB* dcb) { return CurrentSerial().SetCommState(file, dcb); }
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
  return CurrentSerial().SetupComm(file, inQueue, outQueue);
}
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  return CurrentSerial().GetCommTimeouts(file, timeouts);
}
BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  return CurrentSerial().SetCommTimeouts(file, timeouts);
}
BOOL PurgeComm(HANDLE file, DWORD flags) { return CurrentSerial().PurgeComm(file, flags); }
BOOL ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
              void* overlapped) {
  return CurrentSerial().ReadFile(file, buffer, numberOfBytesToRead, numberOfBytesRead, overlapped);
}
BOOL CloseHandle(HANDLE object) { return CurrentSerial().CloseHandle(object); }

DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) {
  return CurrentSerial().QueryDosDeviceA(deviceName, targetPath, max);
}
// The code comes from the current backend, so read it before another one is installed or restored.
DWORD GetLastError() { return CurrentSerial().GetLastError(); }
void SetLastError(DWORD errorCode) { CurrentSerial().SetLastError(errorCode); }
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments) {
  return CurrentSerial().FormatMessageA(flags, source, messageId, languageId, buffer, size,
                                        arguments);
}

std::string DescribeDosDevice(std::string_view name) {
  return CurrentSerial().DescribeDosDevice(name);
}

}  // namespace ranvel::platform
