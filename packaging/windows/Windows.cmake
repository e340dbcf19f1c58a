# The Windows program's packing. Its resources (icon, version information,
# manifest) are the program's own: ui/win32/Ranvel.rc.
# Included from packaging/CMakeLists.txt on Windows builds of the program.
