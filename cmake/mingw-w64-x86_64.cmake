# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model
# (the win32 model lacks the std::thread and std::mutex that GoogleTest
# needs). Programs are linked statically, so a bare .exe runs anywhere,
# Wine included.
#
#   cmake -S . -B build/win-cross -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DRANVEL_BUILD_UI=OFF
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

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the .exe files under Wine when it is there,
# in a Wine prefix of the build's own (tools/test-wine.sh prepares it).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RANVEL_WINE NAMES wine64 wine)
  if(RANVEL_WINE)
    set(RANVEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix of the tests")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${RANVEL_WINEPREFIX} WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml=" ${RANVEL_WINE})
  endif()
endif()
