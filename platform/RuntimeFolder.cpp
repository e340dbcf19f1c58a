// Where names defined at run time live, per user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/DeviceNamespace.h"

namespace ranvel::platform {

std::filesystem::path DefaultRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value counts as unset, so the folder never depends on the working
  // directory.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "ranvel" / "dosdevices";
  // The user id keeps the folders of different users apart in the shared /tmp.
  return std::filesystem::path("/tmp") / ("ranvel-" + std::to_string(getuid())) / "dosdevices";
}

DeviceRoots DefaultDeviceRoots() {
  DeviceRoots roots;
  roots.runtime = DefaultRuntimeFolder();
  return roots;
}

}  // namespace ranvel::platform
