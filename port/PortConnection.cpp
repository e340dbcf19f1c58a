#include "port/PortConnection.h"

#include "text/OutputTexts.h"
#include "text/StatusTexts.h"

namespace ranvel {

using namespace platform;

HANDLE PortHandle = NO_HANDLE;
std::string PortName;
DCB PortDcb;
COMMTIMEOUTS PortTimeouts;

namespace {

constexpr DWORD kBaudRate = 9600;
constexpr BYTE kByteSize = 8;
constexpr char kEvtChar = 0x0D;
constexpr DWORD kQueueSize = 64;
constexpr DWORD kReadInterval = 65535;
constexpr DWORD kReadMultiplier = 5;
constexpr DWORD kReadConstant = 100;

bool IsOpen(HANDLE h) { return h != NO_HANDLE && h != INVALID_HANDLE_VALUE; }

}  // namespace

// The calls below, repeats included, are the order in which this instrument
// has always been configured: the line state is read twice, applied, applied
// again after reading it back, and the time-outs are applied twice. Drivers
// thus see exactly the sequence they have always seen, so the repeats stay;
// only the results that decide a status text are looked at.
void OpenPort() {
  if (PortHandle == NO_HANDLE) {
    const std::string path = "\\\\.\\" + PortName;
    PortHandle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NO_HANDLE);
  }
  if (!IsOpen(PortHandle)) {
    Output().SetReady(status::kError1);
    return;
  }
  if (!GetCommState(PortHandle, &PortDcb)) {
    Output().SetReady(status::kError2);
    return;
  }
  GetCommState(PortHandle, &PortDcb);  // again, result unused
  PortDcb.BaudRate = kBaudRate;
  PortDcb.ByteSize = kByteSize;
  PortDcb.Parity = NOPARITY;
  PortDcb.StopBits = ONESTOPBIT;
  PortDcb.EvtChar = kEvtChar;
  if (!SetCommState(PortHandle, &PortDcb)) {
    Output().SetReady(status::kError3);
    return;
  }
  // Applied once more, then what the driver made of it applied as it stands.
  SetCommState(PortHandle, &PortDcb);
  GetCommState(PortHandle, &PortDcb);
  if (!SetCommState(PortHandle, &PortDcb)) {
    Output().SetReady(status::kError3);
    return;
  }
  Output().SetReady(status::kReady);

  if (!SetupComm(PortHandle, kQueueSize, kQueueSize)) return;
  if (!GetCommTimeouts(PortHandle, &PortTimeouts)) return;
  PortTimeouts.ReadIntervalTimeout = kReadInterval;
  PortTimeouts.ReadTotalTimeoutMultiplier = kReadMultiplier;
  PortTimeouts.ReadTotalTimeoutConstant = kReadConstant;
  // Twice, results unused: a read that outlasts them is bounded by the serial
  // layer whatever the driver keeps.
  SetCommTimeouts(PortHandle, &PortTimeouts);
  SetCommTimeouts(PortHandle, &PortTimeouts);
}

void ClosePort() {
  if (IsOpen(PortHandle)) CloseHandle(PortHandle);
  PortHandle = NO_HANDLE;
}

}  // namespace ranvel
