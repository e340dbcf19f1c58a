#include "platform/posix/RuntimeNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace ranvel::platform {

namespace fs = std::filesystem;

namespace {

// Links followed on the shared part of the way, as the kernel allows.
constexpr int kMostLinks = 40;

bool WritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// A folder above the user's own part of the way.
std::string SharedFolderProblem(const fs::path& shown, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return shown.string() + " is not a folder";
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return shown.string() + " belongs to another user; names below it are not used";
  if (WritableByOthers(st) && (st.st_mode & S_ISVTX) == 0)
    return shown.string() + " may be changed by other users; names below it are not used";
  return {};
}

// A folder of the user's own part of the way.
std::string OwnFolderProblem(const fs::path& shown, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return shown.string() + " is not a folder";
  if (st.st_uid != ::geteuid() || WritableByOthers(st))
    return shown.string() +
           " must belong to this user and be writable by nobody else; names in it are not used "
           "otherwise";
  return {};
}

std::string Failed(const fs::path& shown) { return shown.string() + ": " + std::strerror(errno); }

// A folder reached on the way, with the descriptor that leads on from it.
struct Step {
  UniqueFd fd;
  fs::path shown;
};

// Goes one folder down from `steps.back()` to `name`, making it first when
// `create`; `own` says which rule it must pass. The problem, or empty.
std::string Descend(std::vector<Step>& steps, const std::string& name, bool own, bool create,
                    int flags, bool& missing) {
  const int parent = steps.back().fd.get();
  const fs::path shown = steps.back().shown / name;
  const int openFlags = flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd next(::openat(parent, name.c_str(), openFlags));
  if (!next.valid() && errno == ENOENT && create) {
    if (::mkdirat(parent, name.c_str(), S_IRWXU) != 0 && errno != EEXIST) return Failed(shown);
    next = UniqueFd(::openat(parent, name.c_str(), openFlags));
  }
  if (!next.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return shown.string() + " is not a folder";
    missing = errno == ENOENT;
    return Failed(shown);
  }
  struct stat st {};
  if (::fstat(next.get(), &st) != 0) return Failed(shown);
  std::string problem = own ? OwnFolderProblem(shown, st) : SharedFolderProblem(shown, st);
  if (!problem.empty()) return problem;
  steps.push_back({std::move(next), shown});
  return {};
}

void PushFront(std::deque<std::string>& pending, const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// Walks the shared part of the way, `path` from the root, following links
// that root or the user made. The problem, or empty.
std::string WalkShared(std::vector<Step>& steps, const fs::path& path, bool create, bool& missing) {
  std::deque<std::string> pending;
  PushFront(pending, path);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // Back to a folder already checked on the way here.
      if (steps.size() > 1) steps.pop_back();
      continue;
    }
    const int parent = steps.back().fd.get();
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      const fs::path shown = steps.back().shown / name;
      if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return shown.string() + " belongs to another user; names below it are not used";
      if (++links > kMostLinks) return shown.string() + ": too many links";
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlinkat(parent, name.c_str(), target.data(), target.size());
      if (length < 0) return Failed(shown);
      target.resize(static_cast<std::size_t>(length));
      if (fs::path(target).is_absolute()) steps.resize(1);
      PushFront(pending, target);
      continue;
    }
    if (std::string problem = Descend(steps, name, false, create, O_PATH, missing);
        !problem.empty())
      return problem;
  }
  return {};
}

// Opens the way to `folder`; `missing` tells whether a refusal is only that
// a folder on it does not exist.
std::variant<UniqueFd, std::string> OpenWay(const RuntimeFolder& folder, bool create,
                                            bool& missing) {
  std::error_code ec;
  const fs::path path = fs::absolute(folder.path, ec).lexically_normal();
  if (ec) return folder.path.string() + ": " + ec.message();
  const fs::path own =
      folder.ownFrom.empty() ? path : fs::absolute(folder.ownFrom, ec).lexically_normal();
  if (ec) return folder.ownFrom.string() + ": " + ec.message();
  const fs::path below = path.lexically_relative(own);
  if (own == own.root_path() || below.empty() || *below.begin() == "..")
    return path.string() + " is not below " + own.string();

  std::vector<Step> steps;
  steps.push_back({UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"});
  if (!steps.back().fd.valid()) return Failed("/");
  struct stat st {};
  if (::fstat(steps.back().fd.get(), &st) != 0) return Failed("/");
  if (std::string problem = SharedFolderProblem("/", st); !problem.empty()) return problem;
  if (std::string problem = WalkShared(steps, own.parent_path(), create, missing); !problem.empty())
    return problem;

  // The own part: no links, each folder the user's.
  std::vector<std::string> parts{own.filename().string()};
  for (const fs::path& part : below)
    if (part != ".") parts.push_back(part.string());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int flags = i + 1 == parts.size() ? O_RDONLY : O_PATH;
    if (std::string problem = Descend(steps, parts[i], true, create, flags, missing);
        !problem.empty())
      return problem;
  }
  return std::move(steps.back().fd);
}

}  // namespace

RuntimeFolder DefaultRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    // Only a folder of the user's own, on a way that no other user can
    // change: else the names would be where others could change them, so
    // XDG_RUNTIME_DIR is ignored.
    fs::path dir = fs::path(xdg).lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();  // a trailing slash
    bool missing = false;
    if (std::holds_alternative<UniqueFd>(OpenWay({dir, dir}, false, missing)))
      return {dir / "ranvel" / "dosdevices", dir};
  }
  const fs::path own = fs::path("/tmp") / ("ranvel-" + std::to_string(::getuid()));
  return {own / "dosdevices", own};
}

std::variant<UniqueFd, std::string> OpenRuntimeFolder(const RuntimeFolder& folder, bool create,
                                                      bool* missing) {
  bool absent = false;
  auto opened = OpenWay(folder, create, absent);
  if (missing != nullptr) *missing = absent && std::holds_alternative<std::string>(opened);
  return opened;
}

bool IsDeviceOfTheUser(const struct stat& st) {
  return S_ISCHR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

bool IsPlainDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestDeviceName &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

}  // namespace ranvel::platform
