# The Debian packages of each part of the build and the tests, one array per
# kind; sourced by the commands in tools/, which hand the arrays they need to
# tools/install-deps.sh in one call.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config)
# passwd: useradd and userdel, for the tests that play another local user;
# libqt6svg6 draws the application icon again in the tests, to compare with
# the pictures drawn at build time.
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev passwd libqt6svg6)
# libxkbcommon-dev only keeps Qt's CMake files from reporting XKB as not found;
# librsvg2-bin draws the windows' application icon at build time.
UI_PACKAGES=(qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  fonts-dejavu-core fonts-liberation librsvg2-bin)
# The program read from outside as a screen reader reads it: a virtual X
# display, a private session bus, the AT-SPI registry and its Python client,
# and Qt's X11 platform plugin.
A11Y_PACKAGES=(xvfb dbus-daemon at-spi2-core python3-pyatspi qt6-qpa-plugins)
# Icons, desktop and AppStream checks, and the .deb with its found dependencies
# and Debian's checks of it.
PKG_PACKAGES=(desktop-file-utils appstream dpkg-dev file lintian)
# The Windows cross build and its tests under Wine (tools/test-wine.sh): Wine's
# own faces, which Windows has too ("MS Sans Serif" and its siblings, one
# version per code page), and the locales' sources, from which each lane
# builds the host locale that gives Wine its system locale and code page.
WINE_PACKAGES=(wine wine64 g++-mingw-w64-x86-64-posix fonts-wine locales)
# The tests on the kernel's serial drivers in a QEMU guest (ctest -L vm):
# the emulator, a stock kernel with its modules, and busybox for the guest's
# initramfs. zstd: the kernel package makes Debian's own initramfs (which the
# guest does not use) with it, and warns when it is missing.
VM_PACKAGES=(qemu-system-x86 linux-image-amd64 busybox-static kmod python3 zstd)
# The Windows packages (CPack: zip, NSIS, and the MSI by wixl), their
# signing, and their tests under Wine on a virtual display
# (tests/windows/packages.sh): msitools reads the MSI's tables, openssl makes
# the tests' throwaway certificate.
WINDOWS_PACKAGES=(unzip nsis wixl msitools osslsigncode openssl xvfb xdotool)
