// A spy on the serial layer: every call goes on to the real backend, and
// each read is kept with when it began and ended and what it delivered.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialBackend.h"

namespace ranvel::bench {

using Clock = std::chrono::steady_clock;

// One read as the caller saw it: end minus start is the time spent in the real backend, and bytes
// may be shorter than asked when the read delivered less.
struct TimedRead {
  Clock::time_point start;
  Clock::time_point end;
  platform::DWORD asked = 0;
  std::string bytes;
};

// Put between the caller and a real backend, it passes arguments and results through unchanged.
// The records grow until they are taken, and taking them leaves the lists empty for the next
// stretch. There is no lock, so calls and takes must not run at the same time on different
// threads.
class TimedSerial final : public platform::SerialBackend {
 public:
  explicit TimedSerial(platform::SerialBackend& real) : real_(real) {}

  // The reads since the last call, handed over.
  std::vector<TimedRead> TakeReads() { return std::exchange(reads_, {}); }
  // When each purge since the last call began, handed over.
  std::vector<Clock::time_point> TakePurges() { return std::exchange(purges_, {}); }

  // The handle returned is the real backend's own, so the later calls can pass it on as it is.
  platform::HANDLE CreateFileA(const char* fileName, platform::DWORD desiredAccess,
                               platform::DWORD shareMode, void* securityAttributes,
                               platform::DWORD creationDisposition,
                               platform::DWORD flagsAndAttributes,
                               platform::HANDLE templateFile) override {
    return real_.CreateFileA(fileName, desiredAccess, shareMode, securityAttributes,
                             creationDisposition, flagsAndAttributes, templateFile);
  }
  platform::BOOL GetCommState(platform::HANDLE file, platform::DCB* dcb) override {
    return real_.GetCommState(file, dcb);
  }
  platform::BOOL SetCommState(platform::HANDLE file, platform::DCB* dcb) override {
    return real_.SetCommState(file, dcb);
  }
  platform::BOOL SetupComm(platform::HANDLE file, platform::DWORD in,
                           platform::DWORD out) override {
    return real_.SetupComm(file, in, out);
  }
  platform::BOOL GetCommTimeouts(platform::HANDLE file, platform::COMMTIMEOUTS* t) override {
    return real_.GetCommTimeouts(file, t);
  }
  platform::BOOL SetCommTimeouts(platform::HANDLE file, platform::COMMTIMEOUTS* t) override {
    return real_.SetCommTimeouts(file, t);
  }
  platform::BOOL PurgeComm(platform::HANDLE file, platform::DWORD flags) override {
    // Stamped before the purge is passed on. Purges and reads are kept in separate lists but timed
    // by the same clock, so their order can be found by comparing times.
    purges_.push_back(Clock::now());
    return real_.PurgeComm(file, flags);
  }
  platform::BOOL ReadFile(platform::HANDLE file, void* buffer, platform::DWORD toRead,
                          platform::DWORD* read, void* overlapped) override {
    // The start is stamped as the record is made; end and bytes are only placeholders until the
    // real call returns.
    TimedRead record{Clock::now(), {}, toRead, {}};
    const platform::BOOL ok = real_.ReadFile(file, buffer, toRead, read, overlapped);
    // Stamped before the bytes are copied, so the spy's own work does not count as reading time.
    record.end = Clock::now();
    // The buffer belongs to the caller, who may reuse it, so the bytes are copied. The count
    // delivered decides the length, not the count asked: 3 bytes of 10 asked make a string of 3.
    // With no count pointer, bytes stays empty.
    if (read != nullptr) record.bytes.assign(static_cast<const char*>(buffer), *read);
    reads_.push_back(std::move(record));
    return ok;
  }
  platform::BOOL CloseHandle(platform::HANDLE object) override { return real_.CloseHandle(object); }
  platform::DWORD QueryDosDeviceA(const char* name, char* target, platform::DWORD max) override {
    return real_.QueryDosDeviceA(name, target, max);
  }
  // The spy holds no error code of its own; both calls go to the real backend's.
  platform::DWORD GetLastError() override { return real_.GetLastError(); }
  void SetLastError(platform::DWORD code) override { real_.SetLastError(code); }
  platform::DWORD FormatMessageA(platform::DWORD flags, const void* source, platform::DWORD id,
                                 platform::DWORD language, char* buffer, platform::DWORD size,
                                 void* arguments) override {
    return real_.FormatMessageA(flags, source, id, language, buffer, size, arguments);
  }
  std::string DescribeDosDevice(std::string_view name) override {
    return real_.DescribeDosDevice(name);
  }

 private:
  // Not owned: the real backend must outlive the spy.
  platform::SerialBackend& real_;
  std::vector<TimedRead> reads_;
  std::vector<Clock::time_point> purges_;
};

}  // namespace ranvel::bench
