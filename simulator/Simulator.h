// The simulator's run: frames out on the line's schedule, whatever the
// program writes to the instrument counted, until the frames run out, the
// device vanishes or a signal ends it.
#pragma once

#include <cstdint>
#include <optional>

#include "simulator/LinePacer.h"
#include "simulator/Transmissions.h"

namespace ranvel::sim {

struct RunResult {
  std::uint64_t bytesReceived = 0;  // written to the instrument by the program
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesDropped = 0;  // the device's input queue was full
  bool vanished = false;           // --vanish-after ended the run
  bool lineLost = false;           // the device hung up or failed (an adapter pulled)
};

struct RunPlan {
  Clock::time_point start;  // when the first period begins
  double rate = 10;
  std::optional<double> vanishAfter;  // seconds from the start
  // A real device that hangs up has gone, and the run ends; a pty's master
  // never sees that while the simulator keeps its slave open.
  bool endOnHangup = false;
  // Transmissions arrive whole, not at line speed.
  bool whole = false;
  // Where the bytes written to the instrument go as they come in; -1: nowhere.
  int inputLog = -1;
};

// Runs until done, writing to and reading from `line` (non-blocking); the
// caller closes it afterwards. `stopFd` is a signalfd (or any descriptor)
// whose becoming readable ends the run.
RunResult Run(int line, Transmissions& transmissions, const RunPlan& plan, int stopFd);

}  // namespace ranvel::sim
