#include "platform/posix/RuntimeNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ranvel::platform {

std::filesystem::path DefaultRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "ranvel" / "dosdevices";
  return std::filesystem::path("/tmp") / ("ranvel-" + std::to_string(getuid())) / "dosdevices";
}

std::string RuntimeFolderProblem(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return folder.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return folder.string() +
           " must belong to this user and be writable by nobody else; names in it are not used "
           "otherwise";
  return {};
}

bool IsPlainDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestDeviceName &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

}  // namespace ranvel::platform
