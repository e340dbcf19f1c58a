// The tool tip of an entry of the port list, the same on every front end.
#pragma once

#include <string>
#include <string_view>

namespace ranvel::ui {

// What the tool tip of a port list entry says, from the description that
// discovery gave with the entry (UTF-8, from the system or the device
// itself: a device path, a USB product and maker, a Device Manager name):
// one line of plain UTF-8 text, to be shown as it stands, never read as
// markup. Line breaks, tabs and other control characters become spaces,
// spaces run together into one and none lead or trail; a byte that is not
// UTF-8 shows as U+FFFD. Empty when nothing is left: the entry then has no
// tool tip.
std::string PortToolTip(std::string_view description);

}  // namespace ranvel::ui
