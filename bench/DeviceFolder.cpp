/*
 * Creates a uniquely named folder holding sys and dev, while dosdevices is only named, and ends
 * the program when mkdtemp fails.
 */
#include "bench/DeviceFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ranvel::bench {

namespace fs = std::filesystem;

namespace {

fs::path MadeFolder() {
  std::string pattern = "/tmp/ranvel-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

}  // namespace

DeviceFolder::DeviceFolder()
    : root_(MadeFolder()), roots_{root_ / "sys", root_ / "dev", root_ / "dosdevices"} {
  fs::create_directories(roots_.sys);
  fs::create_directories(roots_.dev);
}

DeviceFolder::~DeviceFolder() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

}  // namespace ranvel::bench
