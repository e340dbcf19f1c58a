// The instrument's end of a real serial line: a device that exists already
// (a USB adapter joined to the program's port by a null-modem cable, or the
// far end of an emulated UART pair), opened read-write and held for this
// process alone, set to 9600 baud 8N1 raw, and given back as it was found.
#pragma once

#include <termios.h>

#include <filesystem>
#include <string>
#include <variant>

#include "platform/posix/UniqueFd.h"

namespace ranvel::sim {

using platform::UniqueFd;

class DeviceLine {
 public:
  // Opens `path` without becoming its controlling terminal, non-blocking,
  // takes it exclusively (flock: a second simulator, or the program itself,
  // gets "busy" instead of a shared line) and sets the line. The error text
  // on failure: not a terminal, busy, or a driver that will not take 9600
  // 8N1.
  static std::variant<DeviceLine, std::string> Open(const std::filesystem::path& path);

  // Drops what is still to be sent and restores the settings found at open.
  ~DeviceLine();
  DeviceLine(DeviceLine&& other) noexcept = default;
  DeviceLine& operator=(DeviceLine&&) = delete;
  DeviceLine(const DeviceLine&) = delete;
  DeviceLine& operator=(const DeviceLine&) = delete;

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  DeviceLine(UniqueFd fd, const termios& saved, std::filesystem::path path)
      : fd_(std::move(fd)), saved_(saved), path_(std::move(path)) {}

  UniqueFd fd_;
  termios saved_;
  std::filesystem::path path_;
};

// The instrument's line settings on `t`: raw, 9600 baud, 8 data bits, no
// parity, one stop bit, no flow control, the modem lines ignored.
void SetInstrumentLine(termios& t);

}  // namespace ranvel::sim
