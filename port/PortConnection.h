// The program's one connection to the instrument: the serial device the
// operator picked, opened read-only with the instrument's line settings,
// queues and read time-outs.
#pragma once

#include <string>

#include "platform/SerialApi.h"

namespace ranvel {

// None (0) at start and after every close, the invalid-handle value after a
// failed open, else open.
extern platform::HANDLE PortHandle;
// The port picked last, as the port list shows it ("COM3"); empty at start.
extern std::string PortName;
extern platform::DCB PortDcb;
extern platform::COMMTIMEOUTS PortTimeouts;

// Opens the device named by PortName unless a handle is held already, and
// configures it; the outcome is shown in the status field.
void OpenPort();

// Releases an open device; PortHandle is none afterwards in every case.
void ClosePort();

}  // namespace ranvel
