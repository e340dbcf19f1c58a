/*
 * Makes throwaway system accounts with useradd and userdel and runs functions under them in forked
 * children. The process id inside an account name ties it to the process that made it, which lets
 * a later constructor clear accounts whose maker is gone. Both ways of running code share one
 * child-side routine that drops root before it calls the work.
 */
#include "tests/platform/posix/TestUsers.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

namespace ranvel::testing {

namespace {

constexpr const char* kUserAdd = "/usr/sbin/useradd";
constexpr const char* kUserDel = "/usr/sbin/userdel";

// useradd and userdel lock the user database; another test run may hold it
// for a moment.
bool RunWithRetries(const std::string& command) {
  // A command that keeps failing costs ten seconds of sleep: 40 tries with 250 ms after each.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

// Users of test processes that are gone (killed before they could clean up).
void RemoveLeftUsers() {
  static const std::regex kOurs("^ranvel-t([0-9]+)-[a-z]+$");
  std::ifstream passwd("/etc/passwd");
  std::string line;
  while (std::getline(passwd, line)) {
    const std::string name = line.substr(0, line.find(':'));
    std::smatch match;
    if (!std::regex_match(name, match, kOurs)) continue;
    const pid_t owner = static_cast<pid_t>(std::stol(match[1].str()));
    // Signal 0 only probes: for ranvel-t812-victim it asks about process 812. ESRCH alone counts
    // as gone; after another error the user stays.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    RunWithRetries(std::string(kUserDel) + " " + name + " >/dev/null 2>&1");
  }
}

[[noreturn]] void BecomeAndRun(const TestUser& user, pid_t parent,
                               const std::function<int()>& work) {
  // Groups go first, because setuid gives up the privilege that setgroups and setgid need.
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid()) != 0 || ::setuid(user.uid()) != 0 ||
      ::geteuid() != user.uid())
    ::_exit(255);
  // Never outlive the test, even one that was killed (changing the user
  // cleared an earlier request).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before the prctl call would never trigger the signal; a changed parent id
  // reveals that.
  if (::getppid() != parent) ::_exit(255);
  ::_exit(work() & 0xFF);
}

}  // namespace

bool CanMakeUsers() { return ::geteuid() == 0 && ::access(kUserAdd, X_OK) == 0; }

TestUser::TestUser(std::string_view role)
    : name_("ranvel-t" + std::to_string(::getpid()) + "-" + std::string(role)) {
  if (::access(kUserAdd, X_OK) != 0 || ::access(kUserDel, X_OK) != 0) {
    error_ = "useradd and userdel are missing (Debian package passwd)";
    return;
  }
  RemoveLeftUsers();
  if (!RunWithRetries(std::string(kUserAdd) + " -M -N -g nogroup -s /usr/sbin/nologin " + name_ +
                      " >/dev/null 2>&1")) {
    error_ = "useradd " + name_ + " failed";
    return;
  }
  const passwd* entry = ::getpwnam(name_.c_str());
  if (entry == nullptr || entry->pw_uid == 0) {
    error_ = name_ + " has no user id";
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
}

TestUser::~TestUser() {
  // Looks the name up instead of asking made(), so a user that was added but failed a later check
  // goes too.
  if (::getpwnam(name_.c_str()) != nullptr)
    RunWithRetries(std::string(kUserDel) + " " + name_ + " >/dev/null 2>&1");
}

int RunAs(const TestUser& user, const std::function<int()>& work) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) BecomeAndRun(user, parent, work);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // The result travels in eight bits, with 255 kept for failure: work returning 256 gives 0, and
  // -1 gives -1.
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

pid_t StartAs(const TestUser& user, const std::function<void()>& work) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0)
    BecomeAndRun(user, parent, [&] {
      work();
      return 0;
    });
  return child;
}

void Kill(pid_t child) {
  // A failed StartAs gives -1, and kill(-1) would signal every process that root may reach.
  if (child <= 0) return;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace ranvel::testing
