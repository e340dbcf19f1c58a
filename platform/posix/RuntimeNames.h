// The rules of run-time device names, which the device namespace reads and
// the simulator writes by: where the per-user folder of names is, when that
// folder counts, and what a name may look like. Kept in one place so that a
// simulator never offers a name that the program would ignore.
//
// Other local users are not trusted. A link in the folder names a device
// for this user, so the folder counts only when no other user can change
// it, nor any folder on the way to it: from the user's own part of the way
// (XDG_RUNTIME_DIR, or /tmp/ranvel-UID) down, every folder belongs to the
// user and nobody else may write to it; above that, a folder belongs to
// root or the user and is writable by others only with the sticky bit, as
// /tmp is. The way is walked by descriptors and each folder checked on the
// descriptor that then leads on, so nothing checked can be swapped before
// it is used.
//
// A link that counts still names a device for the user only when the device
// is the user's own (a pseudo-terminal that the user opened) or root's (a
// system serial device): a link may outlive its simulator, and the kernel
// hands the pseudo-terminal it leads to out again, to whoever asks next.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/posix/UniqueFd.h"

namespace ranvel::platform {

// The longest device name, in characters.
inline constexpr std::size_t kLongestDeviceName = 16;

struct RuntimeFolder {
  RuntimeFolder() = default;
  // A folder that is its own part of the way (given on a command line, or
  // a test's), or whose own part begins at `ownFrom`, one of its parents.
  RuntimeFolder(std::filesystem::path folder, std::filesystem::path ownFrom = {})
      : path(std::move(folder)), ownFrom(std::move(ownFrom)) {}

  std::filesystem::path path;
  std::filesystem::path ownFrom;  // empty: `path` itself
};

// The per-user folder of run-time names: $XDG_RUNTIME_DIR/ranvel/dosdevices
// when XDG_RUNTIME_DIR is set and is a folder of the user's that nobody else
// may write to, on a way that passes the rules above; else
// /tmp/ranvel-UID/dosdevices.
RuntimeFolder DefaultRuntimeFolder();

// Opens `folder` for reading along its way from the root, checked as above;
// with `create`, the folders missing on the way are made (mode 0700). Gives
// the descriptor, or why the names in the folder do not count; `missing`,
// when given, tells whether that is only that a folder on the way does not
// exist (yet), which needs no word to the user.
std::variant<UniqueFd, std::string> OpenRuntimeFolder(const RuntimeFolder& folder, bool create,
                                                      bool* missing = nullptr);

// Whether the device of `st` may answer for a run-time name of this user:
// a character device of the user's or root's.
bool IsDeviceOfTheUser(const struct stat& st);

// Whether `name` can be a device name: ASCII letters and digits, 1 to 16.
bool IsPlainDeviceName(std::string_view name);

}  // namespace ranvel::platform
