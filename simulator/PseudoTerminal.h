// The instrument's end of a pseudo-terminal: the master, which the
// simulator writes to and reads from, and a slave descriptor kept open so
// that the master never sees a hang-up while the program has the device
// closed (and bytes written meanwhile wait in the queue as on a real line).
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "platform/posix/UniqueFd.h"

namespace ranvel::sim {

class PseudoTerminal {
 public:
  // A new pair: the slave raw at 9600 baud 8N1 (no echo, so nothing the
  // simulator writes comes back as input) and readable and writable by the
  // user alone; the master non-blocking. The error text on failure.
  static std::variant<PseudoTerminal, std::string> Open();

  int master() const { return master_.get(); }
  const std::filesystem::path& slavePath() const { return slavePath_; }

  // Closes both ends: the device is gone for whoever holds it.
  void Close();

 private:
  PseudoTerminal(platform::UniqueFd master, platform::UniqueFd slave,
                 std::filesystem::path slavePath)
      : master_(std::move(master)), slave_(std::move(slave)), slavePath_(std::move(slavePath)) {}

  platform::UniqueFd master_;
  platform::UniqueFd slave_;
  std::filesystem::path slavePath_;
};

}  // namespace ranvel::sim
