# The Debian packages of each kind of build; sourced by the run and test
# commands.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev)
UI_PACKAGES=(qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core fonts-liberation libqt6svg6)
# Icons, desktop and AppStream checks, and the .deb with its found dependencies.
PKG_PACKAGES=(librsvg2-bin desktop-file-utils appstream dpkg-dev file)
# The Windows cross build and its tests under Wine (tools/test-wine.sh).
WINE_PACKAGES=(wine wine64 g++-mingw-w64-x86-64-posix python3)
