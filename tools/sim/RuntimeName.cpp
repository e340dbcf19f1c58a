/*
 * Publishes a device under a symbolic link in a folder and takes the link away again.
 * PrepareRuntimeFolder makes the folder, Claim tries a requested name or a range of numbered ones,
 * and the RuntimeName it returns keeps what Remove needs. The file system settles races between
 * processes: symlink either creates the name or fails with EEXIST.
 */
#include "tools/sim/RuntimeName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/posix/RuntimeNames.h"

namespace ranvel::sim {

namespace fs = std::filesystem;

namespace {

enum class Outcome { kClaimed, kInUse, kFailed };

// lstat looks at the link itself and stat follows it, so ENOENT from stat means that the target is
// gone. Other stat errors, such as denied access, leave the name in use.
bool IsStaleLink(const fs::path& link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return ::stat(link.c_str(), &st) != 0 && errno == ENOENT;
}

Outcome TryClaim(const fs::path& link, const fs::path& device, std::string& error) {
  if (::symlink(device.c_str(), link.c_str()) == 0) return Outcome::kClaimed;
  if (errno != EEXIST) {
    error = link.string() + ": " + std::strerror(errno);
    return Outcome::kFailed;
  }
  if (!IsStaleLink(link)) return Outcome::kInUse;
  // Another simulator may take the stale name over at the same moment;
  // whoever's symlink comes second sees EEXIST and counts it as in use.
  if (::unlink(link.c_str()) != 0 && errno != ENOENT) return Outcome::kInUse;
  if (::symlink(device.c_str(), link.c_str()) == 0) return Outcome::kClaimed;
  if (errno == EEXIST) return Outcome::kInUse;
  error = link.string() + ": " + std::strerror(errno);
  return Outcome::kFailed;
}

}  // namespace

std::string PrepareRuntimeFolder(const fs::path& folder) {
  fs::path partial;
  // One level at a time: for a/b/c, mkdir gets a, a/b and a/b/c. Levels that exist are passed over
  // and keep their mode.
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), S_IRWXU) != 0 && errno != EEXIST)
      return partial.string() + ": " + std::strerror(errno);
  }
  return platform::RuntimeFolderProblem(folder);
}

std::variant<RuntimeName, std::string> RuntimeName::Claim(const fs::path& folder,
                                                          std::string_view name,
                                                          const fs::path& device) {
  std::string error;
  // A requested name gets one try, with no fallback to a numbered one.
  if (!name.empty()) {
    const fs::path link = folder / std::string(name);
    switch (TryClaim(link, device, error)) {
      case Outcome::kClaimed: return RuntimeName(std::string(name), link, device);
      case Outcome::kInUse: return std::string(name) + " is in use (" + link.string() + ")";
      case Outcome::kFailed: return error;
    }
  }
  // A name in use moves the search on; another failure ends it with that error.
  for (int number = kFirstFreeNumber; number <= kLastFreeNumber; ++number) {
    std::string candidate = "COM" + std::to_string(number);
    const fs::path link = folder / candidate;
    switch (TryClaim(link, device, error)) {
      case Outcome::kClaimed: return RuntimeName(std::move(candidate), link, device);
      case Outcome::kInUse: continue;
      case Outcome::kFailed: return error;
    }
  }
  return "every name from COM" + std::to_string(kFirstFreeNumber) + " to COM" +
         std::to_string(kLastFreeNumber) + " is in use in " + folder.string();
}

// The emptied link turns the source's Remove into a no-op, so one object alone answers for the
// link.
RuntimeName::RuntimeName(RuntimeName&& other) noexcept
    : name_(std::move(other.name_)),
      link_(std::exchange(other.link_, {})),
      device_(std::move(other.device_)) {}

void RuntimeName::Remove() {
  if (link_.empty()) return;
  // Someone may have replaced a link of ours that looked stale; that one
  // is theirs.
  std::error_code ec;
  if (fs::read_symlink(link_, ec) == device_ && !ec) ::unlink(link_.c_str());
  link_.clear();
}

}  // namespace ranvel::sim
