/*
 * Offers a device under a COM name by making a symbolic link, and takes the link back later. Claim
 * opens the folder once and TryClaim works relative to that descriptor. The RuntimeName it returns
 * keeps the descriptor, so Remove acts in the same folder even if the path has come to lead
 * elsewhere.
 */
#include "simulator/RuntimeName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace ranvel::sim {

namespace fs = std::filesystem;

namespace {

enum class Outcome { kClaimed, kInUse, kFailed };

// A link in `folder` that leads nowhere any more, or to a device that no
// longer answers for the user's names.
bool IsStaleLink(int folder, const char* name) {
  struct stat st {};
  // Looks at the link itself, not its target: a plain file or a folder under this name is never
  // stale and so never unlinked.
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return false;
  // Follows the link this time. Only ENOENT proves that it leads nowhere; after another error,
  // such as EACCES, the name counts as in use.
  if (::fstatat(folder, name, &st, 0) != 0) return errno == ENOENT;
  return S_ISCHR(st.st_mode) && !platform::IsDeviceOfTheUser(st);
}

Outcome TryClaim(int folder, const std::string& name, const fs::path& device, const fs::path& shown,
                 std::string& error) {
  // Checks and creates in one step, so no other process can slip in between a test for the name
  // and the making of the link.
  if (::symlinkat(device.c_str(), folder, name.c_str()) == 0) return Outcome::kClaimed;
  if (errno != EEXIST) {
    error = shown.string() + ": " + std::strerror(errno);
    return Outcome::kFailed;
  }
  if (!IsStaleLink(folder, name.c_str())) return Outcome::kInUse;
  // Another simulator may take the stale name over at the same moment;
  // whoever's symlink comes second sees EEXIST and counts it as in use.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return Outcome::kInUse;
  // The stale link is gone by now, removed here or by someone else (ENOENT), so one more attempt
  // decides.
  if (::symlinkat(device.c_str(), folder, name.c_str()) == 0) return Outcome::kClaimed;
  if (errno == EEXIST) return Outcome::kInUse;
  error = shown.string() + ": " + std::strerror(errno);
  return Outcome::kFailed;
}

}  // namespace

std::string PrepareRuntimeFolder(const platform::RuntimeFolder& folder) {
  auto opened = platform::OpenRuntimeFolder(folder, true);
  if (const std::string* problem = std::get_if<std::string>(&opened)) return *problem;
  return {};
}

std::variant<RuntimeName, std::string> RuntimeName::Claim(const platform::RuntimeFolder& folder,
                                                          std::string_view name,
                                                          const fs::path& device) {
  auto opened = platform::OpenRuntimeFolder(folder, false);
  if (std::string* problem = std::get_if<std::string>(&opened)) return std::move(*problem);
  platform::UniqueFd fd = std::move(std::get<platform::UniqueFd>(opened));
  std::string error;
  if (!name.empty()) {
    const fs::path shown = folder.path / std::string(name);
    switch (TryClaim(fd.get(), std::string(name), device, shown, error)) {
      case Outcome::kClaimed: return RuntimeName(std::move(fd), std::string(name), device);
      case Outcome::kInUse: return std::string(name) + " is in use (" + shown.string() + ")";
      case Outcome::kFailed: return error;
    }
  }
  // Lowest number first: with COM200 in use and COM201 free, COM201 is claimed. A name in use
  // moves the search on, but a failure ends it with that error.
  for (int number = kFirstFreeNumber; number <= kLastFreeNumber; ++number) {
    std::string candidate = "COM" + std::to_string(number);
    switch (TryClaim(fd.get(), candidate, device, folder.path / candidate, error)) {
      case Outcome::kClaimed: return RuntimeName(std::move(fd), std::move(candidate), device);
      case Outcome::kInUse: continue;
      case Outcome::kFailed: return error;
    }
  }
  return "every name from COM" + std::to_string(kFirstFreeNumber) + " to COM" +
         std::to_string(kLastFreeNumber) + " is in use in " + folder.path.string();
}

void RuntimeName::Remove() {
  if (!folder_.valid()) return;
  // Someone may have replaced a link of ours that looked stale; that one
  // is theirs.
  char target[PATH_MAX];
  // readlinkat writes no terminating null, so the target is built from the returned length. On an
  // error the length is -1 and nothing is unlinked.
  const ssize_t length = ::readlinkat(folder_.get(), name_.c_str(), target, sizeof target);
  if (length > 0 && fs::path(std::string(target, static_cast<std::size_t>(length))) == device_)
    ::unlinkat(folder_.get(), name_.c_str(), 0);
  // Makes a later call, such as the destructor's after an explicit Remove, return at once.
  folder_.Reset();
}

}  // namespace ranvel::sim
