/*
 * Gives the serial tests a pseudo-terminal pair and an empty directory tree to look devices up in.
 * Bytes written to the master queue up on the slave, where a test can count them before it reads.
 * Closing the master early plays an unplugged device, while the slave stays open until
 * destruction.
 */
#include "tests/platform/posix/PosixTestSupport.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace ranvel::testing {

namespace fs = std::filesystem;

Pty::Pty() {
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  slavePath = name;
}

Pty::~Pty() {
  CloseMaster();
  if (slave >= 0) ::close(slave);
}

void Pty::Send(std::string_view bytes) const {
  // A short write throws too, so no test goes on with only part of its bytes sent.
  if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("write to the pty master failed");
}

int Pty::Queued() const {
  int count = 0;
  if (::ioctl(slave, FIONREAD, &count) != 0) return -1;
  return count;
}

bool Pty::WaitForQueued(int count) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The count must match exactly: with 4 bytes queued, a wait for 3 times out.
  while (Queued() != count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Pty::CloseMaster() {
  if (master >= 0) ::close(master);
  // Keeps the destructor's later call from closing a reused descriptor number.
  master = -1;
}

termios Pty::SlaveTermios() const {
  termios t{};
  if (::tcgetattr(slave, &t) != 0) throw std::runtime_error("tcgetattr on the pty slave failed");
  return t;
}

platform::DeviceRoots EmptyRoots(const fs::path& base) {
  platform::DeviceRoots roots;
  roots.sys = base / "sys";
  roots.dev = base / "dev";
  roots.runtime = base / "names";
  fs::create_directories(roots.sys);
  fs::create_directories(roots.dev);
  fs::create_directories(roots.runtime);
  ::chmod(roots.runtime.c_str(), 0700);
  return roots;
}

}  // namespace ranvel::testing
