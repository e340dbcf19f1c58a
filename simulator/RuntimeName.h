// A COM name offered in the per-user folder of run-time device names: a
// symbolic link NAME -> device, made atomically (symlink fails on a name in
// use, so no one else's link is overwritten) and removed when this goes.
//
// A name whose link leads nowhere any more (a simulator that was killed,
// its pseudo-terminal gone), or to a device that is another user's (the
// kernel handed that pseudo-terminal out again), is stale and taken over; a
// name whose link leads to a device of the user's or root's, or that is not
// a link, is in use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/posix/RuntimeNames.h"
#include "platform/posix/UniqueFd.h"

namespace ranvel::sim {

// The names tried when none is given: high numbers, clear of the fixed
// numbering of real ports (COM1-COM128).
inline constexpr int kFirstFreeNumber = 200;
inline constexpr int kLastFreeNumber = 255;

// Makes `folder` and the folders missing on its way with mode 0700, and
// checks that its names count for the device namespace (OpenRuntimeFolder).
// The error text, or empty.
std::string PrepareRuntimeFolder(const platform::RuntimeFolder& folder);

class RuntimeName {
 public:
  // Offers `device` as `name`, or as the first free of COM200..COM255 when
  // `name` is empty. The error text on failure.
  static std::variant<RuntimeName, std::string> Claim(const platform::RuntimeFolder& folder,
                                                      std::string_view name,
                                                      const std::filesystem::path& device);

  ~RuntimeName() { Remove(); }
  RuntimeName(RuntimeName&& other) noexcept = default;
  RuntimeName& operator=(RuntimeName&&) = delete;
  RuntimeName(const RuntimeName&) = delete;
  RuntimeName& operator=(const RuntimeName&) = delete;

  const std::string& name() const { return name_; }

  // Takes the name back, if the link still leads to this device.
  void Remove();

 private:
  RuntimeName(platform::UniqueFd folder, std::string name, std::filesystem::path device)
      : folder_(std::move(folder)), name_(std::move(name)), device_(std::move(device)) {}

  // The folder the link was made in, as checked then; not valid once
  // removed or moved from.
  platform::UniqueFd folder_;
  std::string name_;
  std::filesystem::path device_;
};

}  // namespace ranvel::sim
