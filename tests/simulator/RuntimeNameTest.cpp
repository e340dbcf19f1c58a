// Offering a name in the folder of run-time names: made atomically, never
// over someone else's, found by the device namespace, and taken back.
#include "simulator/RuntimeName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/posix/DeviceNamespace.h"
#include "simulator/PseudoTerminal.h"
#include "tests/support/TempFolder.h"

namespace ranvel::sim {
namespace {

namespace fs = std::filesystem;

// Runs PrepareRuntimeFolder and RuntimeName against real folders and symbolic links below a
// temporary root. A test usually prepares the folder, claims names through Claimed and then reads
// the links back from the file system. The device is mostly just a path: /dev/zero and /dev/null
// stand for devices that exist, a missing /dev/pts entry for one that is gone.
class RuntimeNameTest : public ::testing::Test {
 protected:
  RuntimeNameTest() : root(temp.path()), folder(root / "user" / "dosdevices") {}

  // Turns both outcomes into a string, the error marked with "error: ", so one comparison covers
  // either. Claimed objects are kept in names in the order of claiming, for tests that call Remove
  // later.
  std::string Claimed(std::string_view name, const fs::path& device) {
    auto claimed = RuntimeName::Claim(folder, name, device);
    if (auto* error = std::get_if<std::string>(&claimed)) return "error: " + *error;
    names.push_back(std::move(std::get<RuntimeName>(claimed)));
    return names.back().name();
  }

  // Declared first: root is made from its path, and it is destroyed last, after the claimed names.
  testing::TempFolder temp;
  fs::path root, folder;
  std::vector<RuntimeName> names;
};

// lstat looks at the path itself and does not follow a link. If it fails, st stays zeroed and the
// mode is 0.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(RuntimeNameTest, FolderIsMadePrivateWithItsParents) {
  EXPECT_EQ(PrepareRuntimeFolder(folder), "");
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder.parent_path()), 0700u);
  EXPECT_EQ(PrepareRuntimeFolder(folder), "");  // once made, fine again
}

TEST_F(RuntimeNameTest, FolderOthersMayWriteIsRefused) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  ::chmod(folder.c_str(), 0770);
  EXPECT_NE(PrepareRuntimeFolder(folder).find("writable by nobody else"), std::string::npos);
}

// Another user could swap the folder for one of theirs.
TEST_F(RuntimeNameTest, AFolderOnAWayOthersMayChangeIsRefusedAndNotMade) {
  // root lies two levels above the folder, so checking only the folder or its parent would miss
  // this.
  ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
  EXPECT_NE(PrepareRuntimeFolder(folder).find("may be changed by other users"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "user"));
  EXPECT_TRUE(std::holds_alternative<std::string>(RuntimeName::Claim(folder, "COM7", "/dev/zero")));
  ::chmod(root.c_str(), 0700);
}

TEST_F(RuntimeNameTest, OfferedNameIsFoundByTheDeviceNamespace) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  auto opened = PseudoTerminal::Open();
  ASSERT_TRUE(std::holds_alternative<PseudoTerminal>(opened)) << std::get<std::string>(opened);
  const fs::path device = std::get<PseudoTerminal>(opened).slavePath();

  ASSERT_EQ(Claimed("COM7", device), "COM7");
  EXPECT_EQ(fs::read_symlink(folder / "COM7"), device);
  fs::create_directories(root / "sys");
  const platform::DeviceNamespace names({root / "sys", root / "dev", folder});
  EXPECT_EQ(names.Resolve("COM7"), std::optional<fs::path>(fs::canonical(device)));
}

TEST_F(RuntimeNameTest, NameInUseIsAnErrorAndStaysAsItWas) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  fs::create_symlink("/dev/null", folder / "COM7");
  // A plain file in the way counts as in use just like a link to a live device.
  std::ofstream(folder / "COM8") << "not a link";
  EXPECT_EQ(Claimed("COM7", "/dev/zero"),
            "error: COM7 is in use (" + (folder / "COM7").string() + ")");
  EXPECT_EQ(fs::read_symlink(folder / "COM7"), "/dev/null");
  EXPECT_NE(Claimed("COM8", "/dev/zero").find("in use"), std::string::npos);
}

TEST_F(RuntimeNameTest, LinkToAVanishedDeviceIsTakenOver) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  fs::create_symlink("/dev/pts/no-such-terminal", folder / "COM7");
  EXPECT_EQ(Claimed("COM7", "/dev/zero"), "COM7");
  EXPECT_EQ(fs::read_symlink(folder / "COM7"), "/dev/zero");
}

// COM200 leads to a live device and is passed over, COM201 is free, COM202 dangles and is taken
// over. Each claim leaves a link to /dev/zero, which exists, so the next one moves on.
TEST_F(RuntimeNameTest, FirstFreeHighNumberIsChosen) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  fs::create_symlink("/dev/null", folder / "COM200");
  fs::create_symlink("/dev/pts/no-such-terminal", folder / "COM202");
  EXPECT_EQ(Claimed("", "/dev/zero"), "COM201");
  EXPECT_EQ(Claimed("", "/dev/zero"), "COM202");
  EXPECT_EQ(Claimed("", "/dev/zero"), "COM203");
}

TEST_F(RuntimeNameTest, EveryHighNumberTakenIsAnError) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  for (int n = kFirstFreeNumber; n <= kLastFreeNumber; ++n)
    fs::create_symlink("/dev/null", folder / ("COM" + std::to_string(n)));
  EXPECT_NE(Claimed("", "/dev/zero").find("every name from COM200 to COM255 is in use"),
            std::string::npos);
}

TEST_F(RuntimeNameTest, RemoveTakesBackOnlyItsOwnLink) {
  ASSERT_EQ(PrepareRuntimeFolder(folder), "");
  ASSERT_EQ(Claimed("COM7", "/dev/zero"), "COM7");
  ASSERT_EQ(Claimed("COM8", "/dev/zero"), "COM8");
  names[0].Remove();
  // symlink_status asks about the link itself; a plain exists would follow it to the device.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM7")));

  // COM8 looked stale to another simulator, which took it over.
  fs::remove(folder / "COM8");
  // The link no longer points at the /dev/zero that names[1] was claimed for, so Remove must leave
  // it alone.
  fs::create_symlink("/dev/null", folder / "COM8");
  names[1].Remove();
  EXPECT_EQ(fs::read_symlink(folder / "COM8"), "/dev/null");
}

}  // namespace
}  // namespace ranvel::sim
