// ranvel-sim: the magnetometer on a pseudo-terminal or on a real serial
// line, for trying the program and for its tests without an instrument. See
// UsageText() in Options.cpp.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "platform/posix/RuntimeNames.h"
#include "platform/posix/UniqueFd.h"
#include "simulator/DeviceLine.h"
#include "simulator/Options.h"
#include "simulator/PseudoTerminal.h"
#include "simulator/RuntimeName.h"
#include "simulator/Simulator.h"
#include "simulator/Transmissions.h"

namespace ranvel::sim {

using platform::UniqueFd;
namespace {

int Fail(const std::string& message) {
  std::cerr << "ranvel-sim: " << message << '\n';
  return kExitFailure;
}

// The ending signals arrive on a descriptor, so the run's one poll sees
// them and every clean-up runs on the normal path.
UniqueFd StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  return UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prints the port's line (and the start's, with --print-start) and gives the
// moment the first period begins.
Clock::time_point Announce(const std::string& name, const std::filesystem::path& device,
                           const Options& options) {
  // A little ahead, so that the first byte is not late already.
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(5);
  std::cout << name << ' ' << device.string() << '\n';
  if (options.printStart)
    std::cout
        << "start "
        << std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()
        << '\n';
  std::cout.flush();
  return start;
}

int Main(const std::vector<std::string_view>& args) {
  const auto parsed = ParseOptions(args);
  if (const auto* error = std::get_if<OptionError>(&parsed)) {
    std::cerr << "ranvel-sim: " << error->message << "\nTry 'ranvel-sim --help'.\n";
    return kExitBadOption;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << UsageText();
    return kExitOk;
  }

  std::vector<std::string> lines;
  if (options.content == Content::kFile) {
    const auto text = ReadWholeFile(options.file);
    if (!text) return Fail("cannot read " + options.file.string());
    lines = SplitLines(*text);
    if (lines.empty()) return Fail(options.file.string() + " holds no frames");
  }

  ::signal(SIGPIPE, SIG_IGN);
  const UniqueFd stop = StopSignals();
  if (!stop.valid()) return Fail("signalfd failed");
  if (options.exitWithParent) {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have gone before the request was made.
    if (::getppid() != parent) return kExitOk;
  }

  UniqueFd inputLog;
  if (!options.inputLog.empty()) {
    inputLog = UniqueFd(::open(options.inputLog.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    if (!inputLog.valid()) return Fail(options.inputLog.string() + ": " + std::strerror(errno));
  }

  const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  Transmissions transmissions(options, seed, std::move(lines));
  RunResult result;
  if (!options.device.empty()) {
    auto opened = DeviceLine::Open(options.device);
    if (auto* error = std::get_if<std::string>(&opened)) return Fail(*error);
    const DeviceLine& line = std::get<DeviceLine>(opened);
    const Clock::time_point start = Announce("-", line.path(), options);
    result = Run(line.fd(), transmissions,
                 RunPlan{start, options.rate, options.vanishAfter, /*endOnHangup=*/true,
                         options.whole, inputLog.get()},
                 stop.get());
  } else {
    auto opened = PseudoTerminal::Open();
    if (auto* error = std::get_if<std::string>(&opened)) return Fail(*error);
    PseudoTerminal& terminal = std::get<PseudoTerminal>(opened);

    const platform::RuntimeFolder folder = options.runtimeDir.empty()
                                               ? platform::DefaultRuntimeFolder()
                                               : platform::RuntimeFolder(options.runtimeDir);
    if (const std::string problem = PrepareRuntimeFolder(folder); !problem.empty())
      return Fail(problem);
    auto claimed = RuntimeName::Claim(folder, options.name, terminal.slavePath());
    if (auto* error = std::get_if<std::string>(&claimed)) return Fail(*error);
    RuntimeName& name = std::get<RuntimeName>(claimed);

    const Clock::time_point start = Announce(name.name(), terminal.slavePath(), options);
    result = Run(terminal.master(), transmissions,
                 RunPlan{start, options.rate, options.vanishAfter, /*endOnHangup=*/false,
                         options.whole, inputLog.get()},
                 stop.get());
    terminal.Close();
    // An unplugged device takes its name with it.
    name.Remove();
  }

  std::cerr << "sent " << transmissions.framesTaken() << " frames, " << result.bytesSent
            << " bytes";
  // As a real instrument does, it sends on whether or not its port is read;
  // what the port's queue had no room for was never read, which is the
  // ordinary case before START, after STOP and while no program has it open.
  if (result.bytesDropped > 0)
    std::cerr << "; " << result.bytesDropped
              << " more bytes went unread, as always while no window is reading";
  std::cerr << (result.vanished ? "; device vanished" : "")
            << (result.lineLost ? "; the line went away" : "") << '\n';
  std::cerr << "received " << result.bytesReceived << " bytes" << std::endl;
  if (result.lineLost) return Fail(options.device.string() + " went away");
  if (options.failOnInput && result.bytesReceived > 0) return kExitGotInput;
  return kExitOk;
}

}  // namespace
}  // namespace ranvel::sim

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return ranvel::sim::Main(args);
}
