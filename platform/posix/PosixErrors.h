// The POSIX backend's errors in Windows terms: one mapping from errno, and
// the system's message texts for the codes that the backend sets.
#pragma once

#include <optional>
#include <string_view>

#include "platform/SerialApi.h"

namespace ranvel::platform {

// The Windows last-error code for an errno value read right after a failed
// call. Every failed system call of the backend goes through here.
DWORD ErrorFromErrno(int error);

// The message text of `code` in Windows-1251, ended by "\r\n" as the
// system's own texts are; nothing for a code without a text.
std::optional<std::string_view> SystemMessageText(DWORD code);

}  // namespace ranvel::platform
