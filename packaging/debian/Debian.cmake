# CPack settings of the Debian package; `cmake --build <dir> --target package`
# writes ranvel_<version>-<release>_<arch>.deb into the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ranvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first packaging of this version; changelog.Debian beside this file
# names the same version at its top.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${RANVEL_DEB_RELEASE})
set(CPACK_PACKAGE_VENDOR "Ranvel developers")
set(CPACK_PACKAGE_CONTACT "Ranvel developers <ranvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-axis microteslameter readout over a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the readings Bx, By, Bz and B of a three-axis magnetometer that\n"
    "sends text frames over a serial port, with a status field for the state\n"
    "of the link. The program only reads from the instrument. To open the\n"
    "port the user needs to be in the dialout group.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/ranvel)
# Depends comes from the libraries the binaries really link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program runs without it, but the windows are laid out for the widths
# of Liberation Sans; apt installs recommended packages unless told
# otherwise. (The application icon is drawn at build time: no SVG plugin.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug information stays in the build folder; the package carries none.
set(CPACK_STRIP_FILES ON)

include(CPack)
