// A DCB in terms of a terminal's termios and back. termios holds the rate,
// the character format and the flow control; every other DCB field (EvtChar,
// the DTR mode, XonLim, ...) lives in the DCB that the handle keeps, so a read
// after a write gives back what was written.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/SerialApi.h"

namespace ranvel::platform {

// The line state on a fresh handle: the fields termios does not hold as a
// Windows driver reports them for a newly opened port.
DCB FreshLineState();

// Puts a terminal into raw mode: every byte arrives unchanged, nothing is
// echoed or translated, no signals; reads wait for one byte (VMIN 1) so
// that an empty non-blocking read says EAGAIN and a zero-byte read means
// the line hung up.
void MakeRaw(termios& t);

// `t` with the rate, format and flow control of `dcb`; nothing when the
// DCB asks for what the line cannot do (the rate, byte size, parity or stop
// bits are unknown, or the flow-control characters coincide).
std::optional<termios> ApplyLineState(const termios& t, const DCB& dcb);

// What GetCommState reports: `kept` where it agrees with `t`, and termios'
// own state where the terminal was changed behind the handle's back.
DCB LineStateOf(const termios& t, const DCB& kept);

// Whether the two agree on every field that ApplyLineState sets.
bool SameLineState(const termios& a, const termios& b);

}  // namespace ranvel::platform
