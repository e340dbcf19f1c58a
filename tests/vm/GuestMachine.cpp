#include "tests/vm/GuestMachine.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <system_error>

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

std::string AskHost(const std::string& request) {
  const fs::path folder = ControlFolder();
  if (folder.empty()) return "RANVEL_VM_CONTROL is not set: not in the test guest";
  static std::atomic<int> counter{0};
  std::ostringstream stem;
  stem << ::getpid() << '-' << counter++ << '-' << request;
  const fs::path written = folder / (stem.str() + ".tmp");
  const fs::path asked = folder / (stem.str() + ".request");
  const fs::path answer = folder / (stem.str() + ".done");
  {
    std::ofstream out(written);
    out << request << '\n';
    if (!out) return "cannot write " + written.string();
  }
  std::error_code ec;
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
  return ::initgroups(name, entry->pw_gid) == 0 && ::setgid(entry->pw_gid) == 0 &&
         ::setuid(entry->pw_uid) == 0 && ::geteuid() == entry->pw_uid;
}

}  // namespace ranvel::testing
