// Another local user against the folder of run-time names. With
// XDG_RUNTIME_DIR unset the folder is /tmp/ranvel-UID/dosdevices; another
// user who makes /tmp/ranvel-UID first, writable by all, can swap a folder
// of their own in for dosdevices at any moment (an atomic rename exchange),
// and offer their own device under a COM name. The program must never list
// or open a name from such a chain.
//
// A link of the user's own that outlived its simulator leads to a
// pseudo-terminal number that the kernel hands out again: whoever opens the
// next pty may hold it. Only a device of the user's or of root's answers for
// the user's name, checked on what is opened, whatever the link led to when
// it was listed; a system serial device (root's) answers for every user.
//
// The test makes two users of its own (it runs as root) and runs each side
// as its user in a child process, in a sticky, world-writable folder of its
// own that stands for /tmp.
#include <fcntl.h>
#include <pty.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/PosixSerial.h"
#include "simulator/RuntimeName.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/platform/posix/TestUsers.h"

namespace ranvel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TestUser;

constexpr int kTries = 1000;

// Whether the name query of `serial` holds `name`.
bool Lists(PosixSerial& serial, const std::string& name) {
  std::string text(1 << 16, '\0');
  const DWORD count = serial.QueryDosDeviceA(nullptr, text.data(), static_cast<DWORD>(text.size()));
  text.resize(count);
  return text.find(std::string(1, '\0') + name + '\0') != std::string::npos ||
         text.rfind(name + '\0', 0) == 0;
}

class RuntimeFolderAttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanMakeUsers()) GTEST_SKIP() << "making the test's users needs root and useradd";
    victim = std::make_unique<TestUser>("victim");
    attacker = std::make_unique<TestUser>("attacker");
    ASSERT_TRUE(victim->made()) << victim->error();
    ASSERT_TRUE(attacker->made()) << attacker->error();
    // Stands for /tmp: everyone may make folders in it, nobody may move
    // another's.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 01777), 0);
    for (const char* root : {"sys", "dev"}) {
      fs::create_directory(tmp.path() / root);
      ::chmod((tmp.path() / root).c_str(), 0755);
    }
    own = tmp.path() / ("ranvel-" + std::to_string(victim->uid()));
    roots.sys = tmp.path() / "sys";
    roots.dev = tmp.path() / "dev";
    roots.runtime = own / "dosdevices";
    roots.runtimeOwnFrom = own;  // as for /tmp/ranvel-UID
  }

  void TearDown() override {
    testing::Kill(swapper);
    testing::Kill(holder);
  }

  struct Seen {
    int listed = -1;  // -1: the victim's side failed
    int opened = 0;
    int openedTheirs = 0;  // opens that took the terminal of `theirs`
  };

  // What the victim's program sees in `kTries` tries, each a new listing
  // and an open of `name`. `theirs`, when given, is a descriptor of the
  // test's own on a terminal: one that the open made exclusive is the one
  // that was opened.
  Seen VictimTries(const std::string& name, int theirs = -1) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const DeviceRoots victimRoots = roots;
    const int code = testing::RunAs(*victim, [&] {
      ::close(pipeFds[0]);
      Seen seen;
      seen.listed = 0;
      for (int i = 0; i < kTries; ++i) {
        PosixSerial serial(victimRoots);
        if (Lists(serial, name)) ++seen.listed;
        const HANDLE h = testing::OpenDevice(serial, name);
        if (h == INVALID_HANDLE_VALUE) continue;
        ++seen.opened;
        int exclusive = 0;
        if (theirs >= 0 && ::ioctl(theirs, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
          ++seen.openedTheirs;
        serial.CloseHandle(h);
      }
      return ::write(pipeFds[1], &seen, sizeof seen) == sizeof seen ? 0 : 1;
    });
    ::close(pipeFds[1]);
    Seen seen;
    if (code != 0 || ::read(pipeFds[0], &seen, sizeof seen) != sizeof seen) seen.listed = -1;
    ::close(pipeFds[0]);
    return seen;
  }

  // A pseudo-terminal of the attacker's that anyone may open, held by a
  // child that runs until the test ends, sending frames on it when
  // `sendsFrames`; its device path.
  fs::path StartAttackersTerminal(bool sendsFrames) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    holder = testing::StartAs(*attacker, [&] {
      ::close(ready[0]);
      int master = -1, slave = -1;
      char device[256] = {};
      if (::openpty(&master, &slave, device, nullptr, nullptr) != 0) return;
      ::chmod(device, 0666);
      [[maybe_unused]] const auto written = ::write(ready[1], device, std::strlen(device));
      ::close(ready[1]);
      constexpr std::string_view kFrame = "Bx: 6.66 By: 6.66 Bz: 6.66 B: 11.54\r\n";
      for (;;) {
        if (sendsFrames) {
          [[maybe_unused]] const auto sent = ::write(master, kFrame.data(), kFrame.size());
        }
        ::usleep(100000);
      }
    });
    ::close(ready[1]);
    char device[256] = {};
    const bool made = ::read(ready[0], device, sizeof device - 1) > 0;
    ::close(ready[0]);
    return made ? fs::path(device) : fs::path();
  }

  // The attacker's folder `decoy` beside the victim's, with COM42 leading
  // to a pseudo-terminal of the attacker's that anyone may open; then the
  // two folders swapped for ever. Returns once the decoy is ready.
  void StartSwapping(const fs::path& decoy) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const fs::path theirs = roots.runtime;
    swapper = testing::StartAs(*attacker, [&] {
      ::close(ready[0]);
      int master = -1, slave = -1;
      char device[256] = {};
      if (::openpty(&master, &slave, device, nullptr, nullptr) != 0) return;
      ::chmod(device, 0666);
      ::mkdir(decoy.c_str(), 0755);
      ::chmod(decoy.c_str(), 0755);
      if (::symlink(device, (decoy / "COM42").c_str()) != 0) return;
      [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
      ::close(ready[1]);
      for (;;) ::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
    });
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the attacker's set-up failed";
    ::close(ready[0]);
  }

  testing::TempFolder tmp;
  std::unique_ptr<TestUser> victim;
  std::unique_ptr<TestUser> attacker;
  fs::path own;
  DeviceRoots roots;
  pid_t swapper = -1;
  pid_t holder = -1;
};

TEST_F(RuntimeFolderAttackTest, AFolderSwappedInByAnotherUserIsNeverListedNorOpened) {
  // The attacker is first to make /tmp/ranvel-UID, writable by all; the
  // victim then makes dosdevices in it as the README's mkdir -p -m 700 does.
  ASSERT_EQ(testing::RunAs(*attacker,
                           [&] {
                             ::mkdir(own.c_str(), 0777);
                             return ::chmod(own.c_str(), 0777) == 0 ? 0 : 1;
                           }),
            0);
  ASSERT_EQ(testing::RunAs(*victim,
                           [&] {
                             ::umask(077);
                             return ::mkdir(roots.runtime.c_str(), 0700) == 0 ? 0 : 1;
                           }),
            0);
  StartSwapping(own / "decoy");

  const Seen seen = VictimTries("COM42");
  ASSERT_GE(seen.listed, 0) << "the victim's side failed";
  std::printf("the attacker's COM42: listed %d, opened %d in %d tries\n", seen.listed, seen.opened,
              kTries);
  RecordProperty("listed_per_1000", seen.listed);
  RecordProperty("opened_per_1000", seen.opened);
  EXPECT_EQ(seen.listed, 0);
  EXPECT_EQ(seen.opened, 0);
}

// The victim's own link is pointed, again and again, from the victim's
// terminal to the attacker's, which anyone may open (a link left by a killed
// simulator and pointed anew, a script's mistake): a listing that found the
// victim's terminal is followed by an open of whatever the link then leads
// to. What is opened is checked on its descriptor, so the attacker's
// terminal is never taken.
TEST_F(RuntimeFolderAttackTest, ALinkSwappedToAnotherUsersTerminalAfterTheListingIsNeverOpened) {
  const RuntimeFolder folder(roots.runtime, own);
  ASSERT_EQ(
      testing::RunAs(*victim, [&] { return sim::PrepareRuntimeFolder(folder).empty() ? 0 : 1; }),
      0);
  const fs::path theirs = StartAttackersTerminal(false);
  ASSERT_FALSE(theirs.empty()) << "the attacker's set-up failed";
  const int theirsFd = ::open(theirs.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(theirsFd, 0);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const fs::path link = roots.runtime / "COM42";
  swapper = testing::StartAs(*victim, [&] {
    ::close(ready[0]);
    int master = -1, slave = -1;
    char mine[256] = {};
    if (::openpty(&master, &slave, mine, nullptr, nullptr) != 0) return;
    if (::symlink(mine, link.c_str()) != 0) return;
    [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
    ::close(ready[1]);
    const fs::path next = roots.runtime / "next";
    for (bool toTheirs = true;; toTheirs = !toTheirs) {
      ::unlink(next.c_str());
      if (::symlink(toTheirs ? theirs.c_str() : mine, next.c_str()) == 0)
        ::rename(next.c_str(), link.c_str());
    }
  });
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the victim's swapper failed";
  ::close(ready[0]);

  const Seen seen = VictimTries("COM42", theirsFd);
  ::close(theirsFd);
  ASSERT_GE(seen.listed, 0) << "the victim's side failed";
  std::printf("COM42 swapped: listed %d, opened %d, the attacker's terminal %d in %d tries\n",
              seen.listed, seen.opened, seen.openedTheirs, kTries);
  EXPECT_GT(seen.opened, 0) << "the victim's own terminal was never opened";
  EXPECT_EQ(seen.openedTheirs, 0) << "the attacker's terminal was opened as COM42";
}

// A system serial device is root's, in a group that may use it (/dev/ttyS0,
// a USB adapter's node in dialout). A run-time name that leads to it answers
// for every user of that group, not only for root, and brings its bytes.
TEST_F(RuntimeFolderAttackTest, ARunTimeNameOfRootsSerialDeviceAnswersForAnOrdinaryUser) {
  const RuntimeFolder folder(roots.runtime, own);
  ASSERT_EQ(
      testing::RunAs(*victim, [&] { return sim::PrepareRuntimeFolder(folder).empty() ? 0 : 1; }),
      0);
  testing::Pty system;  // opened by the test, so root's
  ASSERT_EQ(::chown(system.slavePath.c_str(), 0, victim->gid()), 0);
  ASSERT_EQ(::chmod(system.slavePath.c_str(), 0660), 0);
  ASSERT_EQ(
      testing::RunAs(
          *victim,
          [&] { return ::symlink(system.slavePath.c_str(), (roots.runtime / "COM9").c_str()); }),
      0);

  // The instrument sends for as long as the victim's program may read.
  ASSERT_EQ(::fcntl(system.master, F_SETFL, O_NONBLOCK), 0);
  std::atomic<bool> sending{true};
  std::thread instrument([&] {
    constexpr std::string_view kFrame = "Bx: 1.00 By: 2.00 Bz: 3.00 B: 3.74\r\n";
    while (sending) {
      [[maybe_unused]] const auto sent = ::write(system.master, kFrame.data(), kFrame.size());
      std::this_thread::sleep_for(20ms);
    }
  });
  const DeviceRoots victimRoots = roots;
  enum : int { kListed = 1, kResolved = 2, kOpened = 4, kRead = 8 };
  const int seen = testing::RunAs(*victim, [&] {
    PosixSerial serial(victimRoots);
    int found = Lists(serial, "COM9") ? kListed : 0;
    if (DeviceNamespace(victimRoots).Resolve("COM9")) found |= kResolved;
    const HANDLE h = testing::OpenDevice(serial, "COM9");
    if (h == INVALID_HANDLE_VALUE) return found;
    found |= kOpened;
    COMMTIMEOUTS firstBytes = testing::Timeouts(MAXDWORD, MAXDWORD, 400);
    char bytes[64];
    DWORD got = 0;
    if (serial.SetCommTimeouts(h, &firstBytes) &&
        serial.ReadFile(h, bytes, sizeof bytes, &got, nullptr) && got > 0)
      found |= kRead;
    serial.CloseHandle(h);
    return found;
  });
  sending = false;
  instrument.join();
  ASSERT_GE(seen, 0) << "the victim's side failed";
  EXPECT_NE(seen & kListed, 0) << "root's device is not listed as COM9";
  EXPECT_NE(seen & kResolved, 0);
  EXPECT_NE(seen & kOpened, 0) << "root's device is not opened as COM9";
  EXPECT_NE(seen & kRead, 0) << "nothing read from root's device";
}

// The simulator, run by the victim, neither offers its name there nor
// makes its folder in what the attacker made.
TEST_F(RuntimeFolderAttackTest, TheSimulatorOffersNoNameInAFolderAnotherUserMade) {
  ASSERT_EQ(testing::RunAs(*attacker,
                           [&] {
                             ::mkdir(own.c_str(), 0777);
                             return ::chmod(own.c_str(), 0777) == 0 ? 0 : 1;
                           }),
            0);
  const RuntimeFolder folder(roots.runtime, own);
  EXPECT_EQ(testing::RunAs(*victim,
                           [&] {
                             const bool refused =
                                 !sim::PrepareRuntimeFolder(folder).empty() &&
                                 std::holds_alternative<std::string>(
                                     sim::RuntimeName::Claim(folder, "COM7", "/dev/null"));
                             return refused ? 0 : 1;
                           }),
            0);
  EXPECT_FALSE(fs::exists(roots.runtime));

  // The victim's program says why there are no run-time names, in the
  // simulator's words.
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const DeviceRoots victimRoots = roots;
  ASSERT_EQ(testing::RunAs(*victim,
                           [&] {
                             ::close(said[0]);
                             ::dup2(said[1], STDERR_FILENO);
                             PosixSerial serial(victimRoots);
                             Lists(serial, "COM7");
                             Lists(serial, "COM7");
                             const std::string simulator = sim::PrepareRuntimeFolder(folder);
                             const std::string line = "simulator: " + simulator + "\n";
                             return ::write(said[1], line.data(), line.size()) > 0 ? 0 : 1;
                           }),
            0);
  ::close(said[1]);
  std::string text(4096, '\0');
  text.resize(
      static_cast<std::size_t>(std::max<ssize_t>(::read(said[0], text.data(), text.size()), 0)));
  ::close(said[0]);
  const std::size_t split = text.find("simulator: ");
  ASSERT_NE(split, std::string::npos) << text;
  const std::string why = text.substr(split + 11);
  EXPECT_NE(why.find("must belong to this user"), std::string::npos) << why;
  EXPECT_EQ(text.substr(0, split), "ranvel: " + why) << "said once, in the same words";

  // Its own folder, made by itself, is fine, and no other user can move it.
  fs::remove(own);
  ASSERT_EQ(testing::RunAs(*victim,
                           [&] {
                             ::umask(022);
                             return sim::PrepareRuntimeFolder(folder).empty() ? 0 : 1;
                           }),
            0);
  EXPECT_EQ(
      testing::RunAs(
          *attacker,
          [&] { return ::rename(roots.runtime.c_str(), (own / "moved").c_str()) != 0 ? 0 : 1; }),
      0);
}

// The simulator that made COM70 was killed; its link stayed, and the
// attacker now holds the pseudo-terminal it leads to, open to all, and
// sends frames on it. The victim's program neither lists nor opens COM70,
// and the victim's next simulator takes the name over.
TEST_F(RuntimeFolderAttackTest, AStaleLinkToAnotherUsersTerminalNeverAnswersForTheName) {
  const RuntimeFolder folder(roots.runtime, own);
  ASSERT_EQ(
      testing::RunAs(*victim, [&] { return sim::PrepareRuntimeFolder(folder).empty() ? 0 : 1; }),
      0);
  // What the killed simulator left behind.
  const fs::path theirs = StartAttackersTerminal(true);
  ASSERT_FALSE(theirs.empty()) << "the attacker's set-up failed";
  ASSERT_EQ(
      testing::RunAs(*victim,
                     [&] { return ::symlink(theirs.c_str(), (roots.runtime / "COM70").c_str()); }),
      0);

  const DeviceRoots victimRoots = roots;
  enum : int { kListed = 1, kOpened = 2, kResolved = 4 };
  const int seen = testing::RunAs(*victim, [&] {
    PosixSerial serial(victimRoots);
    int found = Lists(serial, "COM70") ? kListed : 0;
    const HANDLE h = testing::OpenDevice(serial, "COM70");
    if (h != INVALID_HANDLE_VALUE) {
      found |= kOpened;
      serial.CloseHandle(h);
    }
    if (DeviceNamespace(victimRoots).Resolve("COM70")) found |= kResolved;
    return found;
  });
  ASSERT_GE(seen, 0) << "the victim's side failed";
  EXPECT_EQ(seen & kListed, 0) << "the attacker's terminal is listed as COM70";
  EXPECT_EQ(seen & kOpened, 0) << "the attacker's terminal is opened as COM70";
  EXPECT_EQ(seen & kResolved, 0);

  // The victim's own simulator takes COM70 back, and that one counts.
  const int ownRun = testing::RunAs(*victim, [&] {
    int master = -1, slave = -1;
    char mine[256] = {};
    if (::openpty(&master, &slave, mine, nullptr, nullptr) != 0) return 10;
    auto claimed = sim::RuntimeName::Claim(folder, "COM70", mine);
    if (!std::holds_alternative<sim::RuntimeName>(claimed)) return 11;
    PosixSerial serial(victimRoots);
    if (!Lists(serial, "COM70")) return 12;
    const HANDLE h = testing::OpenDevice(serial, "COM70");
    if (h == INVALID_HANDLE_VALUE) return 13;
    serial.CloseHandle(h);
    return 0;
  });
  EXPECT_EQ(ownRun, 0) << "10 no pty, 11 the name was refused, 12 not listed, 13 not opened";
}

}  // namespace
}  // namespace ranvel::platform
