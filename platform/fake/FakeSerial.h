// An in-memory serial layer for tests: it records every call with its
// arguments and answers as the test scripted it (which call fails with which
// error, what each read delivers, what the device-name query gives). Where
// the script says nothing it answers as the real backends do (the serial
// contract holds it to them), except that its reads take no time.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SerialBackend.h"

namespace ranvel::platform {

enum class Op {
  CreateFileA,
  GetCommState,
  SetCommState,
  SetupComm,
  GetCommTimeouts,
  SetCommTimeouts,
  PurgeComm,
  ReadFile,
  CloseHandle,
  QueryDosDeviceA,
  SetLastError,
  GetLastError,
  FormatMessageA,
  DescribeDosDevice,
};

class FakeSerial final : public SerialBackend {
 public:
  struct Call {
    Op op;
    HANDLE handle = NO_HANDLE;
    std::string text;                      // CreateFileA's path, the name described
    std::vector<DWORD> args;               // the call's numeric arguments, in order
    std::optional<DCB> dcb;                // what SetCommState was given
    std::optional<COMMTIMEOUTS> timeouts;  // what SetCommTimeouts was given
  };

  // What a scripted query of the device names answers.
  struct QueryAnswer {
    DWORD result = 0;
    DWORD error = 0;
    std::string contents;  // written into the caller's buffer, cut to its size
  };

  FakeSerial();

  // Devices that CreateFileA("\\.\NAME") opens, one handle at a time; any
  // other path fails with ERROR_FILE_NOT_FOUND, a held device with
  // ERROR_ACCESS_DENIED.
  void AddDevice(const std::string& name);

  // The n-th future call of `op` (1 = the next one) fails with `error`.
  void FailCall(Op op, DWORD error = ERROR_GEN_FAILURE, int nth = 1);

  // Bytes that have come in already and wait in the input queue: the next
  // read takes them, a purge of the input discards them.
  void Receive(std::string bytes);
  // The device `name` goes as an unplugged one does: reads through its
  // handles fail with ERROR_DEVICE_NOT_CONNECTED, and it opens no more.
  void Unplug(const std::string& name);

  // What comes in while a read waits: each ReadFile with an empty input
  // queue delivers the next queued text (at most what it asks for, the rest
  // stays queued); with nothing queued a read delivers 0 bytes.
  void QueueRead(std::string bytes);

  // Each QueryDosDeviceA takes the next answer; with none left it answers
  // `names` (NUL-separated, one more NUL at the end) as the system would.
  void QueueQuery(QueryAnswer answer);
  std::string names;

  // What FormatMessageA gives for a code; codes without a text give 0.
  std::map<DWORD, std::string> messages;

  // What DescribeDosDevice gives for a name; other names give "".
  std::map<std::string, std::string, std::less<>> descriptions;

  // The driver's line state and time-outs as GetCommState / GetCommTimeouts
  // report them; SetCommState / SetCommTimeouts change them.
  DCB driverDcb;
  COMMTIMEOUTS driverTimeouts;

  std::vector<Call> calls;
  std::vector<Call> CallsOf(Op op) const;
  std::vector<Op> Ops() const;  // the calls' operations in order
  int OpenHandles() const { return static_cast<int>(open_.size()); }

  HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                     void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                     HANDLE templateFile) override;
  BOOL GetCommState(HANDLE file, DCB* dcb) override;
  BOOL SetCommState(HANDLE file, DCB* dcb) override;
  BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) override;
  BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override;
  BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) override;
  BOOL PurgeComm(HANDLE file, DWORD flags) override;
  BOOL ReadFile(HANDLE file, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead,
                void* overlapped) override;
  BOOL CloseHandle(HANDLE object) override;
  DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) override;
  DWORD GetLastError() override;
  void SetLastError(DWORD errorCode) override;
  DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       char* buffer, DWORD size, void* arguments) override;
  std::string DescribeDosDevice(std::string_view name) override;

 private:
  // Counts the call of `op`; true when the script says it fails (the last
  // error is then set).
  bool Scripted(Op op);
  bool IsOpen(HANDLE h) const;
  // IsOpen, else ERROR_INVALID_HANDLE.
  bool Known(HANDLE h);

  std::vector<std::string> devices_;
  std::map<Op, std::vector<std::pair<int, DWORD>>> failures_;  // call number, error
  std::map<Op, int> counts_;
  std::string received_;
  std::deque<std::string> reads_;
  std::deque<QueryAnswer> queries_;
  std::map<HANDLE, std::string> open_;  // handle -> device name
  std::vector<std::string> unplugged_;
  HANDLE nextHandle_ = 100;
  DWORD lastError_ = 0;
};

}  // namespace ranvel::platform
