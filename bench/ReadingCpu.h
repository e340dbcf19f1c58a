// CPU while reading 10 frames a second, nothing watching: the program's
// windows beside the plainest Qt program of the same windows fed by the same
// poll, and beside that poll with no window at all (what the line's waits
// cost by themselves on this machine), in turns within one process.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace ranvel::bench {

struct ReadingCpu {
  double program = 0;       // per cent of a core
  double plainWindows = 0;  // per cent of a core
  double noWindow = 0;      // per cent of a core
};

// Six turns of `turn` each, after a few seconds' settling: no window, plain,
// program, program, plain, no window, so that none always comes later in the
// process's life. Each turn has its own simulated instrument (`simulator`,
// seeded with `seed`) and ends the run with a message if acquisition gives up.
ReadingCpu MeasureReadingCpu(const std::filesystem::path& simulator, std::uint64_t seed,
                             std::chrono::seconds turn);

}  // namespace ranvel::bench
