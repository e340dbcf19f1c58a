// The device namespace on a fake /sys and /dev in a temporary folder, and
// the name query and message texts of the POSIX serial layer on top of it.
#include "platform/posix/DeviceNamespace.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/posix/PosixSerial.h"
#include "tests/platform/posix/PosixTestSupport.h"
#include "tests/support/EndsWithin.h"

namespace ranvel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Creates the parent folders first, since an ofstream does not; the temporary stream is closed at
// the end of the statement, so the text can be read back at once.
void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A sysfs and a /dev of our own; device nodes are links to real character
// devices, since making nodes takes privileges.
class DeviceNamespaceTest : public ::testing::Test {
 protected:
  // Works only because folder is declared before roots and so already exists here.
  DeviceNamespaceTest() : roots(testing::EmptyRoots(folder.path())) {}

  // A tty that sysfs knows, its device on `bus`, below `devicePath`
  // (relative to <sys>/devices).
  fs::path AddTty(const std::string& kernelName, const std::string& bus,
                  const fs::path& devicePath) {
    // Copies the shape of sysfs: class/tty/<name>/device links to the device's folder, and that
    // folder's subsystem link names its bus. The device folder is returned so that callers can put
    // attributes on its parents.
    const fs::path device = roots.sys / "devices" / devicePath;
    OnBus(device, bus);
    const fs::path entry = roots.sys / "class" / "tty" / kernelName;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    return device;
  }

  // May be called on a parent that already exists, but only once for each device, because creating
  // the subsystem link a second time throws.
  void OnBus(const fs::path& device, const std::string& bus) {
    fs::create_directories(device);
    fs::create_directories(roots.sys / "bus" / bus);
    fs::create_directory_symlink(roots.sys / "bus" / bus, device / "subsystem");
  }

  // /dev/null is a character device that any user can link to, which is enough for a port to count
  // as present.
  void AddNode(const std::string& kernelName, const fs::path& target = "/dev/null") {
    fs::create_symlink(target, roots.dev / kernelName);
  }

  // A present port of each kind, a placeholder, and a port without a node.
  void AddPorts() {
    AddTty("ttyS0", "pnp", "pnp0/00:01");
    AddNode("ttyS0");
    // On the platform bus and without a UART type: this is the placeholder, and it stays out of
    // the listing although it has a node.
    AddTty("ttyS1", "platform", "platform/serial8250/tty/ttyS1");
    AddNode("ttyS1");
    AddTty("ttyS3", "pnp", "pnp0/00:03");  // no node in <dev>
    const fs::path usb = AddTty("ttyUSB0", "usb-serial", "usb1/1-1/1-1:1.0/ttyUSB0");
    // Two levels above the tty's device: from 1-1/1-1:1.0/ttyUSB0 past the interface 1-1:1.0 to
    // the USB device 1-1, which holds the attributes.
    WriteFile(usb.parent_path().parent_path() / "idVendor", "0403\n");
    WriteFile(usb.parent_path().parent_path() / "product", "FT232R USB UART\n");
    WriteFile(usb.parent_path().parent_path() / "manufacturer", "FTDI\n");
    AddNode("ttyUSB0");
    // On the usb bus the device is the interface itself, one level nearer to the USB device than
    // for ttyUSB0; no attributes are written for this one.
    AddTty("ttyACM2", "usb", "usb1/1-2/1-2:1.0");
    AddNode("ttyACM2");
    AddTty("ttyAMA1", "amba", "amba/fe201000.serial");
    AddNode("ttyAMA1");
    AddTty("ttyX9", "pnp", "pnp0/00:09");  // a kind outside the numbering
    AddNode("ttyX9");
  }

  // Adds a run-time name: a link in the runtime folder whose file name is the port name.
  void Link(const std::string& name, const fs::path& target) {
    fs::create_symlink(target, roots.runtime / name);
  }

  // Builds a new DeviceNamespace on each call, so the result shows the folders as they are now,
  // even after a test has changed them.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const DosDevice& d : DeviceNamespace(roots).List()) names.push_back(d.name);
    return names;
  }

  // folder comes first because roots is made from its path; being destroyed last, it also outlives
  // the other members.
  testing::TempFolder folder;
  DeviceRoots roots;
  testing::Pty pty;
};

// The first numbers of the kinds are 1 for ttyS, 33 for ttyUSB, 65 for ttyACM and 97 for ttyAMA,
// and the kernel's index is added: ttyACM2 gives 65 + 2 = 67. Of the seven ports added, ttyS1,
// ttyS3 and ttyX9 drop out.
TEST_F(DeviceNamespaceTest, ListsPresentPortsOnTheFixedNumbering) {
  AddPorts();
  const auto devices = DeviceNamespace(roots).List();
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].name, "COM1");
  EXPECT_EQ(devices[0].path, roots.dev / "ttyS0");
  EXPECT_EQ(devices[1].name, "COM33");
  EXPECT_EQ(devices[1].path, roots.dev / "ttyUSB0");
  EXPECT_EQ(devices[2].name, "COM67");
  EXPECT_EQ(devices[2].path, roots.dev / "ttyACM2");
  EXPECT_EQ(devices[3].name, "COM98");
  EXPECT_EQ(devices[3].path, roots.dev / "ttyAMA1");
}

// Each kind has 32 numbers; a port beyond them has no name, and above all
// not the name of the next kind's first port.
TEST_F(DeviceNamespaceTest, APortBeyondItsKindsThirtyTwoHasNoName) {
  // ttyS31 is 1 + 31 = 32, the last of its kind; ttyS32 would come to 33, which belongs to
  // ttyUSB0. In the same way ttyAMA31 ends the numbering at 97 + 31 = 128.
  for (const char* kernelName : {"ttyS31", "ttyS32", "ttyUSB0", "ttyAMA31", "ttyAMA32"}) {
    AddTty(kernelName, "pnp", fs::path("pnp0") / kernelName);
    AddNode(kernelName);
  }
  const auto devices = DeviceNamespace(roots).List();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "COM32");
  EXPECT_EQ(devices[0].path, roots.dev / "ttyS31");
  EXPECT_EQ(devices[1].name, "COM33");
  EXPECT_EQ(devices[1].path, roots.dev / "ttyUSB0");
  EXPECT_EQ(devices[2].name, "COM128");
  EXPECT_EQ(devices[2].path, roots.dev / "ttyAMA31");
}

// Since Linux 6.5 an 8250 port's device is a serial-base port below its
// controller; the controller's bus is what tells a placeholder.
TEST_F(DeviceNamespaceTest, LooksPastSerialBasePortsForPlaceholders) {
  const fs::path real = AddTty("ttyS0", "serial-base", "pnp0/00:01/00:01:0/00:01:0.0");
  // Two serial-base levels lie between the tty and its controller 00:01, so looking only one
  // parent up would still not reach the pnp bus.
  OnBus(real.parent_path(), "serial-base");
  OnBus(real.parent_path().parent_path(), "pnp");
  AddNode("ttyS0");
  const fs::path placeholder =
      AddTty("ttyS1", "serial-base", "platform/serial8250/serial8250:0/serial8250:0.1");
  OnBus(placeholder.parent_path(), "serial-base");
  OnBus(placeholder.parent_path().parent_path(), "platform");
  // The platform bus alone does not decide: type 0 here makes a placeholder, while ttyS2 below is
  // on the same bus with type 4 and is listed as COM3.
  WriteFile(roots.sys / "class" / "tty" / "ttyS1" / "type", "0\n");
  AddNode("ttyS1");
  // A board's own UART on the platform bus, with a UART type.
  AddTty("ttyS2", "platform", "platform/fe650000.serial");
  WriteFile(roots.sys / "class" / "tty" / "ttyS2" / "type", "4\n");
  AddNode("ttyS2");
  // The gap at COM2 shows that a skipped port does not move the numbers of those after it.
  EXPECT_THAT(Names(), ElementsAre("COM1", "COM3"));
}

TEST_F(DeviceNamespaceTest, DescribesUsbPortsByProductAndMaker) {
  AddPorts();
  // A maker that names no product.
  const fs::path usb = AddTty("ttyUSB1", "usb-serial", "usb1/1-3/1-3:1.0/ttyUSB1");
  WriteFile(usb.parent_path().parent_path() / "idVendor", "1a86\n");
  // With no product file, the maker takes the product's place in the description and stands
  // without brackets.
  WriteFile(usb.parent_path().parent_path() / "manufacturer", "QinHeng\n");
  AddNode("ttyUSB1");
  const auto devices = DeviceNamespace(roots).List();
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(devices[0].description, (roots.dev / "ttyS0").string());
  EXPECT_EQ(devices[1].description,
            (roots.dev / "ttyUSB0").string() + " \u2014 FT232R USB UART (FTDI)");
  // ttyUSB1 is COM34, so it comes before ttyACM2, which is COM67, although it was added last.
  EXPECT_EQ(devices[2].description, (roots.dev / "ttyUSB1").string() + " \u2014 QinHeng");
  // A USB port without product and maker is described by its path alone, like a port that is not
  // USB.
  EXPECT_EQ(devices[3].description, (roots.dev / "ttyACM2").string());
}

// Three ways for a node to be wrong: a regular file, a folder, and a link that leads nowhere. Each
// port is known to sysfs, so only the node can hide it.
TEST_F(DeviceNamespaceTest, ANodeThatIsNoCharacterDeviceHidesItsPort) {
  AddTty("ttyS0", "pnp", "pnp0/00:01");
  WriteFile(roots.dev / "ttyS0", "");
  AddTty("ttyS1", "pnp", "pnp0/00:02");
  fs::create_directory(roots.dev / "ttyS1");
  AddTty("ttyS2", "pnp", "pnp0/00:03");
  AddNode("ttyS2", roots.dev / "missing");
  EXPECT_THAT(Names(), IsEmpty());
}

TEST_F(DeviceNamespaceTest, RunTimeNamesFollowThePortsInNameOrder) {
  AddPorts();
  // Added in an order that is not sorted, so the expected order must come from the listing. The
  // ports go by number first, then the run-time names by name, which puts COM300 after AUX2.
  Link("ZED", pty.slavePath);
  Link("COM300", pty.slavePath);
  Link("AUX2", "/dev/null");
  EXPECT_THAT(Names(), ElementsAre("COM1", "COM33", "COM67", "COM98", "AUX2", "COM300", "ZED"));
  // A run-time name resolves to the real device behind its link, while a port resolves to its path
  // in <dev>, even though that node is itself a link in this test.
  EXPECT_EQ(DeviceNamespace(roots).Resolve("COM300"), fs::canonical(pty.slavePath));
  EXPECT_EQ(DeviceNamespace(roots).Resolve("COM33"), roots.dev / "ttyUSB0");
}

TEST_F(DeviceNamespaceTest, IgnoresLinksWithBadNamesOrTargetsThatAreNoCharacterDevices) {
  WriteFile(folder.path() / "plain-file", "x");
  fs::create_directory(folder.path() / "a-folder");
  // Each bad name leads to a good device and each bad target has a good name, so every link has
  // just one reason to be refused.
  Link("ABCDEFGHIJKLMNOPQ", pty.slavePath);  // 17 characters
  Link("COM-1", pty.slavePath);
  Link("COM.1", pty.slavePath);
  Link("COM 1", pty.slavePath);
  Link("COM\xD0\x99", pty.slavePath);
  Link("FILE", folder.path() / "plain-file");
  Link("DIR", folder.path() / "a-folder");
  Link("DANGLING", folder.path() / "nothing");
  // A regular file put directly in the folder, without a link, gives no name either.
  WriteFile(roots.runtime / "REGULAR", "");
  Link("ABCDEFGHIJKLMNOP", pty.slavePath);  // 16: still a name
  // A device node of its own, not a link (making one takes root).
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((roots.runtime / "NODE").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
  }
  EXPECT_THAT(Names(), ElementsAre("ABCDEFGHIJKLMNOP"));
}

TEST_F(DeviceNamespaceTest, ResolvesOnlyListedNamesAndNeverAPathMadeFromAName) {
  Link("COM200", pty.slavePath);
  // A valid link to a real terminal, but not in the runtime folder: only a path built from the
  // name could lead to it.
  fs::create_symlink(pty.slavePath, folder.path() / "OUTSIDE");
  const DeviceNamespace names(roots);
  EXPECT_TRUE(names.Resolve("COM200"));
  // A name must match a listed one whole and in the same case: "COM200/" and "COM2000" differ only
  // at the end, "com200" only in case.
  for (const char* bad : {"", "../OUTSIDE", "OUTSIDE", "COM200/", "COM2000", "com200"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(names.Resolve(bad), std::nullopt);
  }
}

TEST_F(DeviceNamespaceTest, ARunTimeNameDoesNotHideAPresentPort) {
  AddPorts();
  // The same name as the present ttyS0: the port keeps it, both in the listing and when resolved,
  // and the link is passed over.
  Link("COM1", pty.slavePath);
  Link("com1", pty.slavePath);  // another name: names keep their case
  EXPECT_THAT(Names(), ElementsAre("COM1", "COM33", "COM67", "COM98", "com1"));
  EXPECT_EQ(DeviceNamespace(roots).Resolve("COM1"), roots.dev / "ttyS0");
  EXPECT_EQ(DeviceNamespace(roots).Resolve("com1"), fs::canonical(pty.slavePath));
}

TEST_F(DeviceNamespaceTest, IgnoresARunTimeFolderThatOthersMayWriteTo) {
  Link("COM200", pty.slavePath);
  // Shows first that the name is listed while the folder is private, so that the empty lists below
  // can only come from the changes made.
  ASSERT_THAT(Names(), ElementsAre("COM200"));
  // Write permission for the group alone, for others alone, and for both: each is enough to refuse
  // the folder.
  for (const mode_t mode : {0770, 0702, 0777}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(roots.runtime.c_str(), mode), 0);
    EXPECT_THAT(Names(), IsEmpty());
  }
  // Private again, so that the owner is the only thing wrong in the next check.
  ASSERT_EQ(::chmod(roots.runtime.c_str(), 0700), 0);
  if (::geteuid() == 0) {
    // A group of -1 leaves the group as it is. Root can still read the folder, so it is the
    // ownership check that hides the names, not a failed read.
    ASSERT_EQ(::chown(roots.runtime.c_str(), 4242, static_cast<gid_t>(-1)), 0);
    EXPECT_THAT(Names(), IsEmpty()) << "a folder of another user";
  }
}

// A refused folder leaves the user with no run-time names: the listing
// says why on standard error, once, in the words the simulator uses; a
// folder that is not there yet is the usual case and says nothing.
TEST_F(DeviceNamespaceTest, ARefusedFolderIsSaidOnceAndAMissingOneNotAtAll) {
  Link("COM200", pty.slavePath);
  ASSERT_EQ(::chmod(roots.runtime.c_str(), 0770), 0);
  // Taking the string from the variant also checks the refusal: if the folder were accepted,
  // std::get would throw.
  const std::string simulatorSays =
      std::get<std::string>(OpenRuntimeFolder({roots.runtime, roots.runtimeOwnFrom}, true));
  PosixSerial serial(roots);
  ::testing::internal::CaptureStderr();
  std::string text(4096, '\0');
  // Three listings from the same object, which may complain only once; the size stays the same, so
  // no call is a retry with a larger buffer.
  for (int i = 0; i < 3; ++i)
    serial.QueryDosDeviceA(nullptr, text.data(), static_cast<DWORD>(text.size()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ranvel: " + simulatorSays + "\n");
  EXPECT_NE(simulatorSays.find("writable by nobody else"), std::string::npos) << simulatorSays;

  ASSERT_EQ(::chmod(roots.runtime.c_str(), 0700), 0);
  fs::remove_all(roots.runtime);
  // A new object, because the first has already given its message and would be silent for that
  // reason.
  PosixSerial fresh(roots);
  ::testing::internal::CaptureStderr();
  fresh.QueryDosDeviceA(nullptr, text.data(), static_cast<DWORD>(text.size()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The way to the folder of names: which set-ups another user could change,
// so that the names in it are not used. The test's own /tmp is `shared`.
struct ChainCase {
  const char* what;
  // The one expected answer for listing, resolving and opening, which must agree.
  bool listed;
  bool needsRoot;  // gives folders to another user
  // Spoils the way shared/ranvel-U/dosdevices; may give the namespace
  // another path to the folder.
  void (*setUp)(const fs::path& base, fs::path& runtime, fs::path& ownFrom);
};

// lchown changes a link itself and not its target, which the case of another user's link depends
// on. A failed assertion leaves only this function; the caller goes on.
void Give(const fs::path& path, uid_t owner) {
  ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
}

// Must differ from the user running the tests, or the cases of another user would test nothing.
constexpr uid_t kAnotherUser = 4242;

// Each case starts from shared with mode 0755 and private folders below it, then changes one
// thing. The sticky bit matters because in such a folder other users cannot rename or remove
// entries that are not theirs. Links of the user's are followed on the shared part, but refused
// from ownFrom onwards. The lambdas capture nothing, so they convert to the plain function
// pointer.
const ChainCase kChains[] = {
    {"the user's own way", true, false, [](const fs::path&, fs::path&, fs::path&) {}},
    {"a shared folder as /tmp is: writable by all, sticky", true, false,
     [](const fs::path& base, fs::path&, fs::path&) { ::chmod((base / "shared").c_str(), 01777); }},
    {"a shared folder writable by all, not sticky", false, false,
     [](const fs::path& base, fs::path&, fs::path&) { ::chmod((base / "shared").c_str(), 0777); }},
    {"a shared folder writable by its group, not sticky", false, false,
     [](const fs::path& base, fs::path&, fs::path&) { ::chmod((base / "shared").c_str(), 0775); }},
    {"a shared folder writable by its group, sticky", true, false,
     [](const fs::path& base, fs::path&, fs::path&) { ::chmod((base / "shared").c_str(), 01775); }},
    {"a shared folder of another user", false, true,
     [](const fs::path& base, fs::path&, fs::path&) { Give(base / "shared", kAnotherUser); }},
    {"the own part made by another user", false, true,
     [](const fs::path& base, fs::path&, fs::path&) {
       // The mode stays 0700 and only the owner changes, so private permissions alone are not
       // enough.
       Give(base / "shared" / "ranvel-U", kAnotherUser);
     }},
    {"the own part writable by the group", false, false,
     [](const fs::path& base, fs::path&, fs::path&) {
       ::chmod((base / "shared" / "ranvel-U").c_str(), 0770);
     }},
    {"the own part a link to a folder of the user's", false, false,
     [](const fs::path& base, fs::path&, fs::path&) {
       // The real folder moves away and a link takes its place: contents, owner and mode remain
       // the same, so the link is the only reason to refuse.
       const fs::path own = base / "shared" / "ranvel-U";
       fs::rename(own, base / "elsewhere");
       fs::create_directory_symlink(base / "elsewhere", own);
     }},
    {"the names' folder a link to a folder of the user's", false, false,
     [](const fs::path& base, fs::path&, fs::path&) {
       // The same exchange one level lower, at the last step of the way.
       const fs::path names = base / "shared" / "ranvel-U" / "dosdevices";
       fs::rename(names, base / "elsewhere");
       fs::create_directory_symlink(base / "elsewhere", names);
     }},
    {"a link of the user's on the shared way", true, false,
     [](const fs::path& base, fs::path& runtime, fs::path& ownFrom) {
       // The relative target is resolved from the folder that holds the link. Both paths go
       // through the link, so that ownFrom remains a part of runtime.
       fs::create_directory_symlink("shared", base / "link");
       runtime = base / "link" / "ranvel-U" / "dosdevices";
       ownFrom = base / "link" / "ranvel-U";
     }},
    {"a link of the user's with an absolute target on the shared way", true, false,
     [](const fs::path& base, fs::path& runtime, fs::path& ownFrom) {
       // An absolute target starts the walk again from the root instead of going on from the
       // link's folder.
       fs::create_directory_symlink(base / "shared", base / "link");
       runtime = base / "link" / "ranvel-U" / "dosdevices";
       ownFrom = base / "link" / "ranvel-U";
     }},
    {"a chain of links on the shared way, relative then absolute", true, false,
     [](const fs::path& base, fs::path& runtime, fs::path& ownFrom) {
       fs::create_directory_symlink(base / "shared", base / "far");
       // near leads to far and far to shared, so a link's target must itself be checked for being
       // a link.
       fs::create_directory_symlink("far", base / "near");
       runtime = base / "near" / "ranvel-U" / "dosdevices";
       ownFrom = base / "near" / "ranvel-U";
     }},
    {"a loop of links on the shared way", false, false,
     [](const fs::path& base, fs::path& runtime, fs::path& ownFrom) {
       // loop-a and loop-b lead to each other, so a walk that followed links without a limit would
       // not end.
       fs::create_directory_symlink(base / "loop-b", base / "loop-a");
       fs::create_directory_symlink("loop-a", base / "loop-b");
       runtime = base / "loop-a" / "ranvel-U" / "dosdevices";
       ownFrom = base / "loop-a" / "ranvel-U";
     }},
    {"a link of another user's on the shared way", false, true,
     [](const fs::path& base, fs::path& runtime, fs::path& ownFrom) {
       fs::create_directory_symlink(base / "shared", base / "link");
       // Only the link changes hands; shared still belongs to the user, so the link's own owner
       // decides.
       Give(base / "link", kAnotherUser);
       runtime = base / "link" / "ranvel-U" / "dosdevices";
       ownFrom = base / "link" / "ranvel-U";
     }},
};

TEST_F(DeviceNamespaceTest, NamesCountOnlyWhereNoOtherUserCanChangeTheWayToThem) {
  for (const ChainCase& c : kChains) {
    SCOPED_TRACE(c.what);
    // Without root the owner cannot be changed, so the case is skipped and the loop goes on.
    if (c.needsRoot && ::geteuid() != 0) continue;
    // A new folder for each case, so that no case sees the links and modes of the one before.
    const testing::TempFolder base;
    const fs::path own = base.path() / "shared" / "ranvel-U";
    // The modes are set explicitly below because those of new folders depend on the umask.
    fs::create_directories(own / "dosdevices");
    ::chmod((base.path() / "shared").c_str(), 0755);
    ::chmod(own.c_str(), 0700);
    ::chmod((own / "dosdevices").c_str(), 0700);
    fs::create_symlink(pty.slavePath, own / "dosdevices" / "COM200");
    // Set before setUp, which may replace both paths. The other roots stay empty, so a listing of
    // one entry can only be COM200.
    roots.runtime = own / "dosdevices";
    roots.runtimeOwnFrom = own;
    c.setUp(base.path(), roots.runtime, roots.runtimeOwnFrom);
    const DeviceNamespace names(roots);
    // However the way is spoilt, the walk along it ends.
    const auto seen = testing::EndsWithin(5s, std::string("the walk with ") + c.what, [&] {
      // Listing, resolving and opening are asked separately, since a check made by only one of
      // them would leave the others open to a changed way.
      return std::array<bool, 3>{names.List().size() == 1, names.Resolve("COM200").has_value(),
                                 std::holds_alternative<UniqueFd>(names.Open("COM200"))};
    });
    EXPECT_EQ(seen[0], c.listed) << "listed";
    EXPECT_EQ(seen[1], c.listed) << "resolved";
    EXPECT_EQ(seen[2], c.listed) << "opened";
  }
}

// XDG_RUNTIME_DIR counts only as a folder of the user's own; else the names
// are in /tmp/ranvel-UID as when it is not set.
TEST_F(DeviceNamespaceTest, XdgRuntimeDirOfAnotherOrWritableByOthersIsIgnored) {
  const char* const saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because a later setenv may invalidate the string that getenv returned;
  // afterwards saved is only compared with null.
  const std::string before = saved != nullptr ? saved : "";
  const fs::path xdg = folder.path() / "xdg";
  fs::create_directory(xdg);
  fs::create_directory_symlink(xdg, folder.path() / "xdg-link");
  // Where the names go whenever the variable is refused; the user's number keeps the folders of
  // different users apart.
  const fs::path fallback = fs::path("/tmp") / ("ranvel-" + std::to_string(::getuid()));
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    fs::path variable;
    bool used;
  };
  // One folder is used again and again with changed mode, owner or spelling. The link and the
  // relative path are refused even though the folder itself is private and the user's own.
  const Case cases[] = {
      {"the user's, private", 0700, ::geteuid(), xdg, true},
      {"the user's, with a trailing slash", 0700, ::geteuid(), xdg.string() + "/", true},
      {"writable by the group", 0770, ::geteuid(), xdg, false},
      {"writable by all", 0777, ::geteuid(), xdg, false},
      {"another user's", 0700, kAnotherUser, xdg, false},
      {"a link to the user's", 0700, ::geteuid(), folder.path() / "xdg-link", false},
      {"not absolute", 0700, ::geteuid(), "xdg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != ::geteuid() && ::geteuid() != 0) continue;
    ASSERT_EQ(::chmod(xdg.c_str(), c.mode), 0);
    // Sets the owner every time, so a case does not inherit the one left by the case before.
    ASSERT_EQ(::chown(xdg.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ::setenv("XDG_RUNTIME_DIR", c.variable.c_str(), 1);
    const RuntimeFolder runtime = DefaultRuntimeFolder();
    EXPECT_EQ(runtime.path, c.used ? xdg / "ranvel" / "dosdevices" : fallback / "dosdevices");
    // Paths compare element by element, and a trailing slash counts as an empty element, so the
    // second case passes only if ownFrom has lost the slash.
    EXPECT_EQ(runtime.ownFrom, c.used ? xdg : fallback);
  }
  ::chown(xdg.c_str(), ::geteuid(), static_cast<gid_t>(-1));

  // The user's own private folder counts only on a way that nobody else
  // can change: the whole chain is checked before it is chosen.
  struct Way {
    const char* what;
    fs::path parent;
    mode_t mode;
    uid_t owner;
    bool used;
  };
  // The inner xdg folder is private and the user's own in all three ways, so only its parent
  // decides.
  const Way ways[] = {
      {"inside a folder of the user's", folder.path() / "mine", 0755, ::geteuid(), true},
      {"inside a folder writable by all, not sticky", folder.path() / "open", 0777, ::geteuid(),
       false},
      {"inside a folder another user owns", folder.path() / "theirs", 0755, kAnotherUser, false},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    if (w.owner != ::geteuid() && ::geteuid() != 0) continue;
    // Made before the parent's mode and owner are changed.
    fs::create_directories(w.parent / "xdg");
    ASSERT_EQ(::chmod((w.parent / "xdg").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(w.parent.c_str(), w.mode), 0);
    ASSERT_EQ(::chown(w.parent.c_str(), w.owner, static_cast<gid_t>(-1)), 0);
    ::setenv("XDG_RUNTIME_DIR", (w.parent / "xdg").c_str(), 1);
    const RuntimeFolder runtime = DefaultRuntimeFolder();
    EXPECT_EQ(runtime.path,
              w.used ? w.parent / "xdg" / "ranvel" / "dosdevices" : fallback / "dosdevices");
    ::chown(w.parent.c_str(), ::geteuid(), static_cast<gid_t>(-1));
  }
  // Puts back the value from before, or the absence of one, so that later tests in this process
  // see the same environment.
  if (saved != nullptr)
    ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

// Between the listing and the open the link may be pointed elsewhere: what
// is opened is checked on its descriptor, so only a terminal device is ever
// taken, and nothing else is opened in a way that could hang.
TEST_F(DeviceNamespaceTest, ALinkSwappedBetweenListingAndOpeningOpensOnlyItsDevice) {
  WriteFile(folder.path() / "plain-file", "x");
  fs::create_directory(folder.path() / "a-folder");
  // Opening a FIFO for reading normally blocks until a writer comes, so a swap to this target
  // would show an open that can hang.
  ASSERT_EQ(::mkfifo((folder.path() / "a-fifo").c_str(), 0600), 0);
  const fs::path targets[] = {pty.slavePath, folder.path() / "plain-file",
                              folder.path() / "a-folder", folder.path() / "a-fifo",
                              folder.path() / "nothing"};
  Link("COM200", pty.slavePath);
  PosixSerial serial(roots);
  std::atomic<bool> swapping{true};
  std::thread swapper([&] {
    for (std::size_t i = 0; swapping; ++i) {
      const fs::path next = roots.runtime / "next";
      std::error_code ec;
      // Made under another name and then renamed over COM200: a rename replaces the link in one
      // step, so COM200 always exists and only its target changes. Errors are ignored; the next
      // turn tries again.
      fs::create_symlink(targets[i % std::size(targets)], next, ec);
      fs::rename(next, roots.runtime / "COM200", ec);
    }
  });
  int opened = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string listing(4096, '\0');
    // Lists anew in each turn, so that the open follows a fresh listing and the swapper can act
    // between the two.
    serial.QueryDosDeviceA(nullptr, listing.data(), static_cast<DWORD>(listing.size()));
    serial.SetLastError(0);
    const HANDLE h = testing::OpenDevice(serial, "COM200");
    if (h == INVALID_HANDLE_VALUE) {
      // Whatever the link led to at that moment, a refusal has to look the same as a name that
      // does not exist.
      EXPECT_EQ(serial.GetLastError(), ERROR_FILE_NOT_FOUND);
      continue;
    }
    ++opened;
    int exclusive = 0;
    // Exclusive mode belongs to the terminal, not to one descriptor, so the test's own descriptor
    // shows whether the open took this very pty.
    EXPECT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "opened something else than the terminal";
    serial.CloseHandle(h);
  }
  // The swapper runs until this is cleared, so it must come before the join.
  swapping = false;
  swapper.join();
  // If every open were refused, the checks in the loop would have tested nothing.
  EXPECT_GT(opened, 0);
}

TEST_F(DeviceNamespaceTest, ARunTimeNameOpensItsDeviceAndIsGoneWithItsLink) {
  Link("COM200", pty.slavePath);
  PosixSerial serial(roots);
  const HANDLE h = testing::OpenDevice(serial, "COM200");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << serial.GetLastError();
  pty.Send("Bx:12");
  // The read below does not wait for bytes, so all five must be on the device first.
  ASSERT_TRUE(pty.WaitForQueued(5));
  char buffer[64];
  DWORD got = 0;
  COMMTIMEOUTS t;
  // With zero read totals, this interval makes ReadFile return at once with what is queued.
  t.ReadIntervalTimeout = MAXDWORD;
  ASSERT_TRUE(serial.SetCommTimeouts(h, &t));
  ASSERT_TRUE(serial.ReadFile(h, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "Bx:12");
  serial.CloseHandle(h);

  // The pty itself is still there; removing the link is enough for the name to vanish from the
  // listing and for the open to fail.
  fs::remove(roots.runtime / "COM200");
  EXPECT_THAT(Names(), IsEmpty());
  EXPECT_EQ(testing::OpenDevice(serial, "COM200"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(serial.GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceNamespaceTest, QueryDosDeviceHonoursTheCallersSizeAsWindowsDoes) {
  AddPorts();
  Link("AUX2", pty.slavePath);
  PosixSerial serial(roots);
  std::string all;
  // Each name ends in a NUL and one more closes the list: 5 + 6 + 6 + 6 + 5 + 1 = 29 bytes.
  for (const char* name : {"COM1", "COM33", "COM67", "COM98", "AUX2"})
    all += name + std::string(1, '\0');
  all += '\0';

  // Filled with x, so that a NUL the query did not write would show in the comparison.
  std::string buffer(64, 'x');
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 64), all.size());
  EXPECT_EQ(buffer.substr(0, all.size()), all);

  buffer.assign(all.size(), 'x');
  // A buffer of exactly the needed size is enough; one byte less, below, gives 0 and an error
  // instead of a shortened list.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), all.size()), all.size());
  EXPECT_EQ(buffer, all);

  serial.SetLastError(0);
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), all.size() - 1), 0u);
  EXPECT_EQ(serial.GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // A query for one name returns a list too: the target with its own NUL, then the closing one.
  const std::string target = fs::canonical(pty.slavePath).string() + std::string(2, '\0');
  buffer.assign(64, 'x');
  EXPECT_EQ(serial.QueryDosDeviceA("AUX2", buffer.data(), 64), target.size());
  EXPECT_EQ(buffer.substr(0, target.size()), target);
  EXPECT_EQ(serial.QueryDosDeviceA("AUX2", buffer.data(), target.size() - 1), 0u);
  EXPECT_EQ(serial.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // No port has this number, which is a different error from a buffer that is too small.
  EXPECT_EQ(serial.QueryDosDeviceA("COM2", buffer.data(), 64), 0u);
  EXPECT_EQ(serial.GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Discovery grows its buffer a kibibyte at a time; each retry must not walk
// the namespace again (with thousands of names that took minutes), and one
// drop-down's names and descriptions come from one walk.
TEST_F(DeviceNamespaceTest, ABufferGrownStepByStepIsFilledFromOneListing) {
  Link("COM200", pty.slavePath);
  PosixSerial serial(roots);
  std::string buffer(64, 'x');
  serial.SetLastError(0);
  // The list needs 8 bytes: six for the name, its NUL and the closing NUL. This failure is what
  // starts the series of retries.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 4), 0u);
  EXPECT_EQ(serial.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  Link("COM201", pty.slavePath);  // after the walk
  // 5 is more than the 4 that failed, so this counts as a retry and keeps the first listing.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 5), 0u) << "still too small";
  const std::string first("COM200\0\0", 8);
  // The retry that succeeds still returns the old listing, without COM201.
  ASSERT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 64), first.size());
  EXPECT_EQ(buffer.substr(0, first.size()), first);
  // Descriptions come from the same listing as the names, so the new link has none yet.
  EXPECT_EQ(serial.DescribeDosDevice("COM201"), "");

  // The next query, from the first size again, lists anew.
  const std::string both("COM200\0COM201\0\0", 15);
  // The query before this one succeeded, so the series is over and this call finds both links: 7 +
  // 7 + 1 = 15 bytes.
  ASSERT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 64), both.size());
  EXPECT_EQ(buffer.substr(0, both.size()), both);
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 4), 0u);
  Link("COM202", pty.slavePath);
  // The same size as the failed call before it, so it is taken as a new query and its listing
  // includes COM202.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 4), 0u) << "not larger: lists anew";
  // A retry of that last listing; COM202 with its NUL adds 7 bytes, 22 in all.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer.data(), 64), both.size() + 7);
}

// What the port list's tool tips say: the device, and for a USB device its
// product and maker, from the latest listing of all names.
TEST_F(DeviceNamespaceTest, DescriptionsOfTheLatestListingNameTheDeviceAndTheUsbProduct) {
  AddPorts();
  Link("COM200", pty.slavePath);
  PosixSerial serial(roots);
  // Asking for a description does not itself start a listing.
  EXPECT_EQ(serial.DescribeDosDevice("COM33"), "") << "nothing listed yet";
  std::string buffer(256, '\0');
  ASSERT_GT(serial.QueryDosDeviceA(nullptr, buffer.data(), 256), 0u);
  EXPECT_EQ(serial.DescribeDosDevice("COM33"),
            (roots.dev / "ttyUSB0").string() + " \u2014 FT232R USB UART (FTDI)");
  EXPECT_EQ(serial.DescribeDosDevice("COM1"), (roots.dev / "ttyS0").string());
  EXPECT_EQ(serial.DescribeDosDevice("COM200"), fs::canonical(pty.slavePath).string());
  // A name that is not in the listing gets an empty text, as does the empty name below.
  EXPECT_EQ(serial.DescribeDosDevice("COM2"), "");
  EXPECT_EQ(serial.DescribeDosDevice(""), "");

  fs::remove(roots.runtime / "COM200");
  // The description disappears only with this new listing, not when the link is removed.
  ASSERT_GT(serial.QueryDosDeviceA(nullptr, buffer.data(), 256), 0u);
  EXPECT_EQ(serial.DescribeDosDevice("COM200"), "") << "gone with its link";
}

TEST_F(DeviceNamespaceTest, AnEmptyNamespaceGivesTheClosingNulAlone) {
  PosixSerial serial(roots);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // Success with an empty list returns 1, for the closing NUL, which keeps it apart from the 0 of
  // a failure.
  EXPECT_EQ(serial.QueryDosDeviceA(nullptr, buffer, sizeof buffer), 1u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(PosixMessages, EveryCodeTheLayerSetsHasARussianTextEndedLikeTheSystems) {
  // Empty roots are enough, since message texts need no device.
  PosixSerial serial(DeviceRoots{});
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  for (const DWORD code :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY,
        ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER,
        ERROR_INVALID_NAME, ERROR_DEVICE_NOT_CONNECTED}) {
    SCOPED_TRACE(code);
    char buffer[256];
    const DWORD length = serial.FormatMessageA(kFlags, nullptr, code, 0, buffer, 256, nullptr);
    // More than the closing line break alone, so there is some text before it.
    ASSERT_GT(length, 2u);
    const std::string text(buffer, length);
    // The returned length does not count the NUL, which stands just after the text.
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_TRUE(text.ends_with("\r\n"));
    // Windows-1251 has the letters А to я at 0xC0 to 0xFF, so more than three such bytes point to
    // Russian words.
    const auto cyrillic = std::count_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; });
    EXPECT_GT(cyrillic, 3) << "not a Windows-1251 Russian text";

    serial.SetLastError(0);
    // The buffer holds the text but not its NUL: length + 1 bytes are needed, and a shortened text
    // is not an acceptable answer.
    EXPECT_EQ(serial.FormatMessageA(kFlags, nullptr, code, 0, buffer, length, nullptr), 0u)
        << "no room for the NUL";
    EXPECT_EQ(serial.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
  char buffer[256];
  serial.SetLastError(0);
  // A code outside the list above has no text: the call returns 0 and must leave an error behind.
  EXPECT_EQ(serial.FormatMessageA(kFlags, nullptr, 4711, 0, buffer, 256, nullptr), 0u);
  EXPECT_NE(serial.GetLastError(), 0u);
}

}  // namespace
}  // namespace ranvel::platform
