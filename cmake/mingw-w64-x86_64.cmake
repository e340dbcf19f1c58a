# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model
# (the win32 model lacks the std::thread and std::mutex that GoogleTest
# needs):
#
#   cmake -S . -B build/win-cross -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# What every Windows build gets, cross or native (the Windows version it
# targets, the static runtime, the import check, signing), is in
# cmake/WindowsTarget.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RANVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RANVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RANVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RANVEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RANVEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the .exe files under Wine when it is there,
# with the settings that every Wine run of the tests shares (cmake/wine-run.sh).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RANVEL_WINE NAMES wine64 wine)
  if(RANVEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env RANVEL_WINE_BUILD=${CMAKE_BINARY_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
  endif()
endif()
