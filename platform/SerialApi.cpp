#include "platform/SerialApi.h"

#include "platform/SerialBackend.h"

namespace ranvel::platform {

namespace {
SerialBackend* installed = nullptr;
}

SerialBackend& CurrentSerial() { return installed != nullptr ? *installed : NativeSerial(); }

UseSerialBackend::UseSerialBackend(SerialBackend& backend) : previous_(installed) {
  installed = &backend;
}

UseSerialBackend::~UseSerialBackend() { installed = previous_; }

bool operator==(const DCB& a, const DCB& b) {
  return a.DCBlength == b.DCBlength && a.BaudRate == b.BaudRate && a.fBinary == b.fBinary &&
         a.fParity == b.fParity && a.fOutxCtsFlow == b.fOutxCtsFlow &&
         a.fOutxDsrFlow == b.fOutxDsrFlow && a.fDtrControl == b.fDtrControl &&
         a.fDsrSensitivity == b.fDsrSensitivity && a.fTXContinueOnXoff == b.fTXContinueOnXoff &&
         a.fOutX == b.fOutX && a.fInX == b.fInX && a.fErrorChar == b.fErrorChar &&
         a.fNull == b.fNull && a.fRtsControl == b.fRtsControl &&
         a.fAbortOnError == b.fAbortOnError && a.fDummy2 == b.fDummy2 &&
         a.wReserved == b.wReserved && a.XonLim == b.XonLim && a.XoffLim == b.XoffLim &&
         a.ByteSize == b.ByteSize && a.Parity == b.Parity && a.StopBits == b.StopBits &&
         a.XonChar == b.XonChar && a.XoffChar == b.XoffChar && a.ErrorChar == b.ErrorChar &&
         a.EofChar == b.EofChar && a.EvtChar == b.EvtChar && a.wReserved1 == b.wReserved1;
}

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
DWORD GetLastError() { return CurrentSerial().GetLastError(); }
void SetLastError(DWORD errorCode) { CurrentSerial().SetLastError(errorCode); }
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments) {
  return CurrentSerial().FormatMessageA(flags, source, messageId, languageId, buffer, size,
                                        arguments);
}

}  // namespace ranvel::platform
