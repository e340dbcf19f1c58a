// Other local users for the tests of hostile set-ups: made by the test (it
// runs as root), removed when it ends, and code run as one of them in a
// child process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace ranvel::testing {

// Whether this process may make users (it runs as root).
bool CanMakeUsers();

// A user of this test's own, "ranvel-t<pid>-<role>", without a home, in the
// group nogroup. Users that a test left behind when it was killed are
// removed by the next one.
class TestUser {
 public:
  explicit TestUser(std::string_view role);
  ~TestUser();
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  bool made() const { return uid_ != 0; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  std::string name_;
  std::string error_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Runs `work` as `user` in a child process; gives what it returned, or -1
// when the child could not become the user or did not end normally.
int RunAs(const TestUser& user, const std::function<int()>& work);

// Starts `work` as `user` in a child process that runs until it is killed;
// gives its process id (or -1).
pid_t StartAs(const TestUser& user, const std::function<void()>& work);

// Kills and reaps a child that StartAs started.
void Kill(pid_t child);

}  // namespace ranvel::testing
