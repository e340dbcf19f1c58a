// The rules of run-time device names, which the device namespace reads and
// the simulator writes by: where the per-user folder of names is, when that
// folder counts, and what a name may look like. Kept in one place so that a
// simulator never offers a name that the program would ignore.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ranvel::platform {

// The longest device name, in characters.
inline constexpr std::size_t kLongestDeviceName = 16;

// The per-user folder of run-time names: $XDG_RUNTIME_DIR/ranvel/dosdevices,
// or /tmp/ranvel-UID/dosdevices when XDG_RUNTIME_DIR is not set.
std::filesystem::path DefaultRuntimeFolder();

// Why the names in `folder` do not count, or empty when they do: the folder
// must be a folder (not a link to one), belong to the user and be writable
// by nobody else, or others' links could name devices for this user.
std::string RuntimeFolderProblem(const std::filesystem::path& folder);

// Whether `name` can be a device name: ASCII letters and digits, 1 to 16.
bool IsPlainDeviceName(std::string_view name);

}  // namespace ranvel::platform
