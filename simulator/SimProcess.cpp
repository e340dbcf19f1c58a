/*
 * Runs a program with its standard output and error on pipes and takes the port from its first
 * output line. The constructor ends with either name_ and device_ set or error_ set. WaitExit
 * notices the child's end and Collect then stores exitCode_ and the error text. Once exitCode_ is
 * set, no more signals go to pid_, a number the system may have given to another process.
 */
#include "simulator/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace ranvel::sim {

using platform::UniqueFd;

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::optional<Pipe> MakePipe() {
  int fds[2];
  // O_CLOEXEC keeps these descriptors out of the child; the copies that dup2 makes as its standard
  // output and error do not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Waits until `fd` is readable (or closed); false when `deadline` passes or
// the wait fails.
bool WaitReadable(int fd, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // With less than a millisecond left the count is 0, and poll would return without waiting; at
    // least 1 is passed instead.
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
  return false;
}

// Reads `fd` until a line is complete, it closes or `deadline` passes.
std::string ReadLine(int fd, Clock::time_point deadline) {
  std::string line;
  char c = 0;
  while (WaitReadable(fd, deadline)) {
    // One byte at a time, so that nothing after the line end is consumed: the following lines stay
    // in the pipe for NextLine.
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

// Reads `fd` until it closes or `deadline` passes (a grandchild may hold
// it open longer than the child lives).
std::string ReadAll(int fd, Clock::time_point deadline) {
  std::string text;
  char buffer[4096];
  while (WaitReadable(fd, deadline)) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

SimProcess::SimProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                       std::chrono::milliseconds timeout) {
  auto out = MakePipe();
  auto err = MakePipe();
  if (!out || !err) {
    error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out->write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err->write.get(), STDERR_FILENO);

  std::vector<std::string> argvText{program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvText, so it must be complete before this loop and stay unchanged
  // until the spawn is done.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number rather than setting errno. pid_ goes back to -1 because
  // Stop, WaitExit and the destructor take a positive value for a child.
  if (spawned != 0) {
    pid_ = -1;
    error_ = "posix_spawn: " + std::string(std::strerror(spawned));
    return;
  }
  // While the parent holds a write end, reading the pipe never reports its end, even after the
  // child has exited.
  out->write.Reset();
  err->write.Reset();
  stdout_ = std::move(out->read);
  stderrPipe_ = std::move(err->read);

  const std::string line = ReadLine(stdout_.get(), Clock::now() + timeout);
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) {
    // It ended at once (a wrong option, a name in use) or hangs.
    if (!WaitExit(timeout)) Stop();
    error_ = "no port named; stderr: " + stderr_;
    return;
  }
  // "COM200 /dev/pts/5" has its first space at 6, which gives the name "COM200" and the device
  // "/dev/pts/5".
  name_ = line.substr(0, space);
  device_ = line.substr(space + 1);
}

SimProcess::~SimProcess() {
  if (pid_ > 0 && !exitCode_) {
    Stop();
    // SIGTERM and up to ten seconds brought no exit code. SIGKILL cannot be caught or ignored, and
    // the waitpid after it keeps the child from staying a zombie.
    if (!exitCode_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
}

std::string SimProcess::NextLine(std::chrono::milliseconds timeout) {
  if (!stdout_.valid()) return {};
  return ReadLine(stdout_.get(), Clock::now() + timeout);
}

int SimProcess::Stop() {
  if (pid_ <= 0) return -1;
  if (exitCode_) return *exitCode_;
  ::kill(pid_, SIGTERM);
  if (auto code = WaitExit(std::chrono::seconds(10))) return *code;
  return -1;
}

std::optional<int> SimProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (exitCode_) return exitCode_;
  if (pid_ <= 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    // waitpid has no time limit, so the child is polled every 10 ms. The check comes before the
    // deadline test, so even a zero timeout looks once.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      Collect(status);
      return exitCode_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SimProcess::Collect(int status) {
  // A child ended by a signal has no exit code and is recorded as -1.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stderrPipe_.valid())
    stderr_ += ReadAll(stderrPipe_.get(), Clock::now() + std::chrono::seconds(5));
  stderrPipe_.Reset();
  // From here on NextLine gives an empty string, even if lines were left unread.
  stdout_.Reset();
}

std::optional<unsigned long long> SimProcess::bytesReceived() const {
  if (!exitCode_) return std::nullopt;
  const std::string key = "received ";
  // Takes the last match: for "received 42 bytes" the number starts 9 characters on, and stoull
  // stops at the space after 42.
  const std::size_t at = stderr_.rfind(key);
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(stderr_.substr(at + key.size()));
}

}  // namespace ranvel::sim
