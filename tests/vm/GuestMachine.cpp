/*
 * Gives the guest's tests the instrument's end of a serial line, a view of a port's input queue,
 * and a channel to the host. The channel is a folder named by the environment: AskHost leaves a
 * request file there and polls for the matching answer file. The waits for queues, devices and
 * answers all poll against a steady clock and report a timeout instead of blocking for good.
 */
#include "tests/vm/GuestMachine.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "simulator/DeviceLine.h"

namespace ranvel::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The host answers within a few seconds; under emulation on a loaded
// machine, much later.
constexpr auto kHostAnswers = std::chrono::seconds(120);

fs::path ControlFolder() {
  const char* folder = std::getenv("RANVEL_VM_CONTROL");
  return folder == nullptr ? fs::path() : fs::path(folder);
}

}  // namespace

platform::DeviceRoots GuestRoots() {
  platform::DeviceRoots roots;
  roots.sys = "/sys";
  roots.dev = "/dev";
  return roots;
}

// O_NONBLOCK keeps the open from waiting for a carrier and makes a full output queue show as
// EAGAIN, which Send handles. If the open fails, fd_ stays negative and open() tells the caller.
FarEnd::FarEnd(const fs::path& device)
    : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return;
  // The flush comes after the new settings, so bytes received under the old ones are dropped too.
  sim::SetInstrumentLine(t);
  ::tcsetattr(fd_, TCSANOW, &t);
  ::tcflush(fd_, TCIOFLUSH);
}

FarEnd::~FarEnd() {
  if (fd_ >= 0) ::close(fd_);
}

bool FarEnd::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A full queue is no failure: wait up to 100 ms for room, then write the rest.
    if (n < 0 && errno != EAGAIN) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
  // Written bytes may still be queued in the driver. At 9600 baud with ten bits a byte, 256 bytes
  // need about 267 ms to leave.
  return ::tcdrain(fd_) == 0;
}

int QueuedOn(const fs::path& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int count = -1;
  if (::ioctl(fd, FIONREAD, &count) != 0) count = -1;
  ::close(fd);
  return count;
}

bool WaitForQueued(const fs::path& device, int count, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  // The count must match exactly: surplus bytes keep this waiting until the limit, and so does the
  // -1 of a failed look.
  while (QueuedOn(device) != count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string AskHost(const std::string& request) {
  const fs::path folder = ControlFolder();
  if (folder.empty()) return "RANVEL_VM_CONTROL is not set: not in the test guest";
  static std::atomic<int> counter{0};
  std::ostringstream stem;
  // Process id and counter keep requests apart, across processes and repeated calls, as in
  // 412-0-unplug.
  stem << ::getpid() << '-' << counter++ << '-' << request;
  const fs::path written = folder / (stem.str() + ".tmp");
  const fs::path asked = folder / (stem.str() + ".request");
  const fs::path answer = folder / (stem.str() + ".done");
  {
    // The inner block closes the file before it is renamed.
    std::ofstream out(written);
    out << request << '\n';
    if (!out) return "cannot write " + written.string();
  }
  std::error_code ec;
  // Renaming within one folder is atomic, so the request appears under its final name only with
  // its content complete.
  fs::rename(written, asked, ec);
  if (ec) return "cannot rename " + written.string() + ": " + ec.message();

  const auto deadline = Clock::now() + kHostAnswers;
  while (!fs::exists(answer, ec)) {
    if (Clock::now() > deadline) return "the host did not answer within 120 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(answer);
  std::string reply;
  std::getline(in, reply);
  fs::remove(answer, ec);
  return reply == "ok" ? std::string() : reply;
}

bool WaitForDevice(const fs::path& device, bool present, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::error_code ec;
  // With the error code given, a failed lookup does not throw but counts as absent.
  while (fs::exists(device, ec) != present) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool BecomeOtherUser() {
  const char* name = std::getenv("RANVEL_VM_OTHER_USER");
  if (name == nullptr) return false;
  const passwd* entry = ::getpwnam(name);
  if (entry == nullptr || entry->pw_uid == 0) return false;
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  return ::initgroups(name, entry->pw_gid) == 0 && ::setgid(entry->pw_gid) == 0 &&
         ::setuid(entry->pw_uid) == 0 && ::geteuid() == entry->pw_uid;
}

}  // namespace ranvel::testing
