// The escapes of --text, so that a shell argument can carry line ends and
// any byte: \r \n \t \0 \\ and \xHH (two hex digits).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ranvel::sim {

// `text` with its escapes replaced by the bytes they stand for; nothing for
// an unknown or unfinished escape.
std::optional<std::string> Unescape(std::string_view text);

}  // namespace ranvel::sim
