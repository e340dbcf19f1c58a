// ranvel-sim as a program: the port it offers, what the device delivers,
// how it ends, and the refusals.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/posix/DeviceNamespace.h"
#include "platform/posix/UniqueFd.h"
#include "simulator/DeviceLine.h"
#include "simulator/SimProcess.h"
#include "tests/support/TempFolder.h"

namespace ranvel::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::UniqueFd;

// Runs the simulator as a child process through SimProcess and judges it from outside: the link it
// makes, the bytes at its device, its exit status and its error text. Tests on SimulatorProcess
// let it offer a terminal of its own in a temporary folder; those on SimulatorOnADevice open a pty
// themselves and pass the slave's path. The usual course is to start it, assert started(),
// exchange bytes, end it with Stop or WaitExit, and then look at the counts and messages. Exit
// status 0 is a normal end, 1 a refusal or a lost device, 2 a wrong option, 3 input under
// --fail-on-input.
const fs::path kProgram = RANVEL_SIM_PROGRAM;

class SimulatorProcess : public ::testing::Test {
 protected:
  // Only the path is formed here. The folder does not exist until the program makes it, which lets
  // a test check that none was made.
  SimulatorProcess() : root(temp.path()), folder(root / "dosdevices") {}

  // Keeps the names in the temporary folder. Not for use with --device, which is refused together
  // with --runtime-dir.
  std::vector<std::string> Args(std::initializer_list<std::string> more) {
    std::vector<std::string> args{"--runtime-dir", folder.string()};
    args.insert(args.end(), more);
    return args;
  }

  testing::TempFolder temp;
  fs::path root, folder;
};

UniqueFd OpenDevice(const fs::path& device) {
  // O_NOCTTY keeps the device from becoming the test's controlling terminal. O_NONBLOCK makes a
  // read with nothing waiting return at once, which the draining loop in
  // VanishedDeviceHangsUpTheReader needs.
  return UniqueFd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

// Reads `fd` until `enough` says so or `limit` passes; what came.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& enough,
                      std::chrono::milliseconds limit = 10s) {
  std::string got;
  const auto deadline = Clock::now() + limit;
  // enough sees everything received so far. Running out of time is no failure here: the text so
  // far is returned and the caller has to check it.
  while (!enough(got) && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms limit on each wait brings the loop back to check its deadline even when nothing
    // arrives.
    if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Looks at the link itself, so one left behind after its device has gone still counts as existing.
bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

TEST_F(SimulatorProcess, OffersAPortThatDeliversFramesAndTakesItBackOnSigterm) {
  SimProcess sim(kProgram, Args({"--seed", "3", "--fail-on-input"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  EXPECT_TRUE(std::regex_match(sim.name(), std::regex("COM2[0-5][0-9]")));
  const fs::path link = folder / sim.name();
  ASSERT_EQ(fs::read_symlink(link), sim.device());
  struct stat st {};
  ASSERT_EQ(::stat(sim.device().c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);  // the user's alone
  const platform::DeviceNamespace names({root / "sys", root / "dev", folder});
  EXPECT_EQ(names.Resolve(sim.name()), std::optional<fs::path>(sim.device()));

  const UniqueFd device = OpenDevice(sim.device());
  ASSERT_TRUE(device.valid());
  static const std::regex frame(R"(Bx: [+-]\d+\.\d{3} By: .* B:  \d+\.\d{3} \r\n)");
  // The device may be opened in the middle of a frame. The wait is therefore for a "Bx" and a line
  // end after it, not for the first line end.
  const std::string got = ReadUntil(device.get(), [](const std::string& s) {
    const std::size_t start = s.find("Bx");
    return start != std::string::npos && s.find("\r\n", start) != std::string::npos;
  });
  const std::size_t start = got.find("Bx");
  ASSERT_NE(start, std::string::npos) << got;
  // The length runs from "Bx" through the CR and LF: with start at 10 and the line end at 58 it is
  // 58 + 2 - 10 = 50, a whole frame in the spaced layout.
  EXPECT_TRUE(std::regex_match(got.substr(start, got.find("\r\n", start) + 2 - start), frame))
      << got;

  // With --fail-on-input, a 0 also shows that nothing came back from the device, such as an echo
  // of the frames.
  EXPECT_EQ(sim.Stop(), 0) << sim.errorOutput();
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(sim.bytesReceived(), 0u);
}

TEST_F(SimulatorProcess, TextIsReplayedExactlyAtTheRate) {
  SimProcess sim(kProgram, Args({"--name", "COM7", "--rate", "20", "--text", R"(Bx:1.2345 \r\n)"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  EXPECT_EQ(sim.name(), "COM7");
  const UniqueFd device = OpenDevice(sim.device());
  ::tcflush(device.get(), TCIFLUSH);
  const std::string got =
      ReadUntil(device.get(), [](const std::string& s) { return s.size() >= 3 * 12; });
  // Three lines of 12 bytes: the first may be spent on a broken start, and two whole ones, 24
  // bytes, are compared.
  ASSERT_GE(got.size(), 36u);
  // Whatever the first read caught of a line, the lines after it are whole.
  const std::size_t first = got.find("\r\n") + 2;
  EXPECT_EQ(got.substr(first, 24), "Bx:1.2345 \r\nBx:1.2345 \r\n");
}

TEST_F(SimulatorProcess, PrintStartTellsWhenTheFirstPeriodBegins) {
  // Taken before the program starts, so the start it reports must be later.
  const auto before = Clock::now();
  SimProcess sim(kProgram, Args({"--print-start", "--silence"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  const std::string line = sim.NextLine();
  ASSERT_EQ(line.rfind("start ", 0), 0u) << line;
  // The number after the six characters of "start " counts nanoseconds of the steady clock. On
  // Linux that clock is shared by all processes, so the child's time can be compared with the
  // test's own.
  const Clock::time_point start{std::chrono::nanoseconds(std::stoll(line.substr(6)))};
  EXPECT_GT(start, before);
  EXPECT_LT(start, Clock::now() + 1s);
}

TEST_F(SimulatorProcess, WritesToTheDeviceAreCountedAndFailTheRun) {
  SimProcess sim(kProgram, Args({"--silence", "--fail-on-input"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  {
    // The device is closed at the end of this block, before Stop; the bytes must be counted
    // although their writer has gone.
    const UniqueFd device = OpenDevice(sim.device());
    ASSERT_EQ(::write(device.get(), "hello", 5), 5);
  }
  EXPECT_EQ(sim.Stop(), 3);
  EXPECT_EQ(sim.bytesReceived(), 5u) << sim.errorOutput();
}

TEST_F(SimulatorProcess, VanishedDeviceHangsUpTheReader) {
  SimProcess sim(kProgram, Args({"--vanish-after", "0.5"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  const UniqueFd device = OpenDevice(sim.device());
  ASSERT_TRUE(device.valid());
  short events = 0;
  const auto deadline = Clock::now() + 10s;
  while (!(events & POLLHUP) && Clock::now() < deadline) {
    char buffer[256];
    // Empties the device in each round, since unread frames would make every poll return at once.
    // The loop ends when a read finds nothing or the device has hung up.
    while (::read(device.get(), buffer, sizeof buffer) > 0) {
    }
    // poll reports POLLHUP whether or not it was asked for.
    pollfd p{device.get(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) events = p.revents;
  }
  EXPECT_TRUE(events & POLLHUP);
  EXPECT_EQ(sim.WaitExit(10s), 0);
  EXPECT_FALSE(Exists(folder / sim.name()));
  EXPECT_NE(sim.errorOutput().find("device vanished"), std::string::npos);
}

TEST_F(SimulatorProcess, CountEndsTheRunByItself) {
  SimProcess sim(kProgram, Args({"--count", "3", "--rate", "20"}));
  ASSERT_TRUE(sim.started()) << sim.error();
  EXPECT_EQ(sim.WaitExit(10s), 0);
  EXPECT_NE(sim.errorOutput().find("sent 3 frames"), std::string::npos) << sim.errorOutput();
  EXPECT_FALSE(Exists(folder / sim.name()));
}

TEST_F(SimulatorProcess, NameInUseIsRefused) {
  SimProcess first(kProgram, Args({"--name", "COM9", "--silence"}));
  ASSERT_TRUE(first.started()) << first.error();
  SimProcess second(kProgram, Args({"--name", "COM9", "--silence"}));
  // The first simulator still runs, so its link leads to a live device and may not be taken over
  // as a stale one.
  EXPECT_FALSE(second.started());
  EXPECT_EQ(second.WaitExit(10s), 1);
  EXPECT_NE(second.errorOutput().find("COM9 is in use"), std::string::npos) << second.errorOutput();
  EXPECT_EQ(fs::read_symlink(folder / "COM9"), first.device());
}

TEST_F(SimulatorProcess, EndsWithItsParent) {
  // The shell starts the simulator in the background and then becomes sleep through exec, so the
  // process that SimProcess holds is the simulator's parent. The simulator inherits the shell's
  // output, which is why parent.name() gives the simulator's name.
  const std::string command = kProgram.string() + " --silence --exit-with-parent --runtime-dir " +
                              folder.string() + " & exec sleep 60";
  SimProcess parent("/bin/sh", {"-c", command});
  ASSERT_TRUE(parent.started()) << parent.error();
  ASSERT_TRUE(Exists(folder / parent.name()));
  parent.Stop();
  // The simulator is a grandchild, which the test cannot wait for, so its end is seen by its link
  // disappearing.
  const auto deadline = Clock::now() + 10s;
  while (Exists(folder / parent.name()) && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(Exists(folder / parent.name()));
}

// --device: the far end of a line that exists already, here a pty's slave
// whose master plays the program's port.
class SimulatorOnADevice : public SimulatorProcess {
 protected:
  // Throws because a constructor cannot use GoogleTest's ASSERT macros.
  SimulatorOnADevice() {
    char name[256] = {};
    int m = -1, s = -1;
    if (::openpty(&m, &s, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // Not inherited by the simulator: the master must close when the test
    // closes it.
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    master = UniqueFd(m);
    slave = UniqueFd(s);
    path = name;
  }

  // The settings belong to the terminal and not to a descriptor, so the test's own slave shows
  // what the simulator has set through its separate open.
  termios Line() const {
    termios t{};
    ::tcgetattr(slave.get(), &t);
    return t;
  }

  // The slave stays open here too, so the settings can still be read after the simulator has
  // closed its end.
  UniqueFd master, slave;
  fs::path path;
};

TEST_F(SimulatorOnADevice, SendsFramesAt9600_8N1RawAndGivesTheLineBackAsItWas) {
  // Starts from settings unlike the simulator's, with 19200 baud, line editing, echo and output
  // processing, so that both the change and the restoring can be seen.
  termios before = Line();
  ::cfsetispeed(&before, B19200);
  ::cfsetospeed(&before, B19200);
  before.c_lflag |= ICANON | ECHO;
  before.c_oflag |= OPOST;
  ASSERT_EQ(::tcsetattr(slave.get(), TCSANOW, &before), 0);
  // Read back because the driver may not take over every setting as given; the comparison at the
  // end is with what the line really held.
  before = Line();

  SimProcess sim(kProgram, {"--device", path.string(), "--rate", "20", "--text",
                            R"(Bx:1.2345 \r\n)", "--fail-on-input"});
  ASSERT_TRUE(sim.started()) << sim.error();
  EXPECT_EQ(sim.name(), "-");
  EXPECT_EQ(sim.device(), path);
  const termios line = Line();
  EXPECT_EQ(::cfgetispeed(&line), speed_t(B9600));
  EXPECT_EQ(::cfgetospeed(&line), speed_t(B9600));
  // Of the size, parity, stop bit and handshake bits only CS8 may be left: eight data bits, no
  // parity, one stop bit and no RTS/CTS.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_FALSE(fs::exists(folder)) << "no name is offered for a device of its own";

  const std::string got =
      ReadUntil(master.get(), [](const std::string& s) { return s.size() >= 3 * 12; });
  ASSERT_GE(got.size(), 36u);
  EXPECT_EQ(got.substr(got.find("\r\n") + 2, 24), "Bx:1.2345 \r\nBx:1.2345 \r\n");

  // What the program's side writes reaches the instrument, and is counted.
  ASSERT_EQ(::write(master.get(), "hello", 5), 5);
  EXPECT_EQ(sim.Stop(), 3);
  EXPECT_EQ(sim.bytesReceived(), 5u) << sim.errorOutput();
  const termios after = Line();
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Another process can tell at once what reached the instrument.
TEST_F(SimulatorOnADevice, TheInputLogHoldsWhatReachedTheInstrumentWhileItRuns) {
  const fs::path log = root / "input";
  SimProcess sim(kProgram, {"--device", path.string(), "--silence", "--input-log", log.string()});
  ASSERT_TRUE(sim.started()) << sim.error();
  // The seven bytes include a NUL and 0xFF. Code that took them for a C string would stop after
  // "he".
  ASSERT_EQ(::write(master.get(), "he\0llo\xFF", 7), 7);
  std::string logged;
  // Reads the whole file anew every 20 ms, for at most 5 s, while the simulator is still running;
  // only afterwards is it stopped.
  for (const auto until = Clock::now() + 5s; Clock::now() < until && logged.size() < 7;) {
    std::this_thread::sleep_for(20ms);
    std::ifstream in(log, std::ios::binary);
    logged.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(logged, std::string("he\0llo\xFF", 7));
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Input alone is no failure: without --fail-on-input the seven bytes are counted and the status
  // stays 0.
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(sim.bytesReceived(), 7u);
}

TEST_F(SimulatorOnADevice, EndsWhenTheDeviceGoesAway) {
  SimProcess sim(kProgram, {"--device", path.string()});
  ASSERT_TRUE(sim.started()) << sim.error();
  // The hang-up comes from closing the last descriptor of the master. That is why the constructor
  // marks it close-on-exec: a copy in the simulator would keep the line alive.
  slave.Reset();
  master.Reset();  // the adapter is pulled: the device hangs up
  EXPECT_EQ(sim.WaitExit(10s), 1);
  EXPECT_NE(sim.errorOutput().find(path.string() + " went away"), std::string::npos)
      << sim.errorOutput();
}

TEST_F(SimulatorOnADevice, RefusesWhatIsNotAFreeSerialDevice) {
  const fs::path plain = root / "plain";
  { std::ofstream(plain) << "x"; }
  // The lock belongs to this open of the slave. The simulator opens the path anew and so runs into
  // the lock.
  ASSERT_EQ(::flock(slave.get(), LOCK_EX | LOCK_NB), 0);  // another program holds the pty
  // From the outside in: no such path, a path that is no character device, a character device that
  // is no terminal, and a terminal that is already held.
  const struct {
    fs::path device;
    std::string says;
  } cases[] = {
      {root / "missing", "missing: open: No such file or directory"},
      {plain, "is not a character device"},
      {"/dev/null", "/dev/null is not a serial device"},
      {path, "is busy"},
  };
  for (const auto& c : cases) {
    SimProcess sim(kProgram, {"--device", c.device.string()});
    EXPECT_FALSE(sim.started()) << c.device;
    EXPECT_EQ(sim.WaitExit(10s), 1) << c.device;
    EXPECT_NE(sim.errorOutput().find(c.says), std::string::npos) << sim.errorOutput();
  }
}

// The program holds its line exclusively, so another user's open fails
// already; that is "busy" too, not the system's raw text. Root passes the
// exclusive hold, so as root the open is tried as another user.
TEST_F(SimulatorOnADevice, ALineHeldExclusivelyIsBusy) {
  ASSERT_EQ(::ioctl(slave.get(), TIOCEXCL), 0);
  // Lets any user past the file permissions, so that the exclusive hold alone is what makes the
  // open fail.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Brings both outcomes to a string. An open that wrongly succeeds gives "opened", which fails
  // the comparison with the expected text.
  const auto said = [&] {
    auto opened = DeviceLine::Open(path);
    const std::string* error = std::get_if<std::string>(&opened);
    return error != nullptr ? *error : std::string("opened");
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(said(), path.string() + " is busy: another program holds it");
    return;
  }
  // The child's result comes back as text through a pipe, because a failed expectation in the
  // child would not reach this process.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first: once setuid has given up root, setgid would be refused. _exit leaves
    // without running the destructors and output buffers copied from the parent.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    const std::string text = said();
    ::_exit(::write(pipeFds[1], text.data(), text.size()) > 0 ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string text(512, '\0');
  // The parent has closed its own write end, so a child that ends without writing gives a read of
  // 0 instead of a wait without end.
  const ssize_t length = ::read(pipeFds[0], text.data(), text.size());
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not try as user 65534";
  // A failed read gives -1, which would become a huge size in the cast; it is raised to 0.
  text.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
  EXPECT_EQ(text, path.string() + " is busy: another program holds it");
}

TEST_F(SimulatorProcess, WrongOptionExitsWithTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frobnicate"}, {"--rate", "0"}, {"--noise", "--nul"}}) {
    SimProcess sim(kProgram, args);
    EXPECT_FALSE(sim.started());
    // A wrong command line has a status of its own, apart from the 1 of a name or device that is
    // refused.
    EXPECT_EQ(sim.WaitExit(10s), 2) << args[0];
    EXPECT_NE(sim.errorOutput().find("ranvel-sim: "), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace ranvel::sim
