/*
 * Builds the pair in the order the system calls demand: the master is granted and unlocked before
 * its slave is opened by name, and the slave is set up before a PseudoTerminal exists. A step that
 * fails returns its reason as text instead.
 */
#include "simulator/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "simulator/DeviceLine.h"

namespace ranvel::sim {

using platform::UniqueFd;

namespace {

// Reads errno, so call it straight after the call that failed.
std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::variant<PseudoTerminal, std::string> PseudoTerminal::Open() {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.valid()) return Failed("posix_openpt");
  if (::grantpt(master.get()) != 0) return Failed("grantpt");
  if (::unlockpt(master.get()) != 0) return Failed("unlockpt");
  char name[128];
  if (::ptsname_r(master.get(), name, sizeof name) != 0) return Failed("ptsname_r");

  UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.valid()) return Failed("open of the slave");
  // grantpt leaves the node writable by the tty group (for write(1)); an
  // instrument's port belongs to its user.
  if (::fchmod(slave.get(), S_IRUSR | S_IWUSR) != 0) return Failed("fchmod");

  termios line{};
  if (::tcgetattr(slave.get(), &line) != 0) return Failed("tcgetattr");
  SetInstrumentLine(line);
  if (::tcsetattr(slave.get(), TCSANOW, &line) != 0) return Failed("tcsetattr");

  // The flags are read first so that F_SETFL adds O_NONBLOCK and keeps the others. A blocking
  // master would hang Run, whose draining reads go on until nothing is left.
  const int flags = ::fcntl(master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return Failed("fcntl O_NONBLOCK");
  return PseudoTerminal(std::move(master), std::move(slave), name);
}

void PseudoTerminal::Close() {
  slave_.Reset();
  master_.Reset();
}

}  // namespace ranvel::sim
