// ranvel-sim as a child process, for tests and benchmarks: started with
// arguments, its offered port read from its first line, ended by SIGTERM,
// and what it reported on standard error collected.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/UniqueFd.h"

namespace ranvel::sim {

class SimProcess {
 public:
  // Starts `program` with `args`, and waits up to `timeout` for the line
  // that names the port. Check started() (and error()) afterwards.
  SimProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Ends the child if it still runs.
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return !name_.empty(); }
  const std::string& name() const { return name_; }                // "COM200"
  const std::filesystem::path& device() const { return device_; }  // "/dev/pts/5"
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // The next line of its standard output (without the line end); empty if
  // none comes within `timeout`.
  std::string NextLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Sends SIGTERM and waits for the exit; gives its code (-1 if killed by
  // another signal or not started).
  int Stop();
  // Waits up to `timeout` for the child to end by itself; its exit code, or
  // nothing if it still runs.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

  // Everything the child wrote to standard error (complete once it ended).
  const std::string& errorOutput() const { return stderr_; }
  // The N of its "received N bytes" line; nothing until it ended.
  std::optional<unsigned long long> bytesReceived() const;

 private:
  void Collect(int status);

  pid_t pid_ = -1;
  platform::UniqueFd stdout_;
  platform::UniqueFd stderrPipe_;
  std::string name_;
  std::filesystem::path device_;
  std::string error_;
  std::string stderr_;
  std::optional<int> exitCode_;
};

}  // namespace ranvel::sim
