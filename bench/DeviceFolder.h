// A folder of its own under /tmp for a benchmark's serial devices: the
// serial layer's roots (an empty sys and dev, and the folder of run-time
// names where a simulated instrument offers its line), removed with it.
#pragma once

#include <filesystem>

#include "platform/posix/DeviceNamespace.h"

namespace ranvel::bench {

class DeviceFolder {
 public:
  DeviceFolder();
  ~DeviceFolder();
  DeviceFolder(const DeviceFolder&) = delete;
  DeviceFolder& operator=(const DeviceFolder&) = delete;

  const platform::DeviceRoots& roots() const { return roots_; }

 private:
  std::filesystem::path root_;
  platform::DeviceRoots roots_;
};

}  // namespace ranvel::bench
