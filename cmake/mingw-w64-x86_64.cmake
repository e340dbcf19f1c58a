# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model
# (the win32 model lacks the std::thread and std::mutex that GoogleTest
# needs). Without Qt, programs are linked statically, so a bare .exe runs
# anywhere, Wine included:
#
#   cmake -S . -B build/win-cross -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DRANVEL_BUILD_UI=OFF
#
# With the windows, against a Qt for Windows (tools/build-windows.sh builds
# one), programs use the compiler's runtime DLLs as Qt's DLLs do:
#
#   cmake ... -DRANVEL_QT_PREFIX=<Qt for Windows>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RANVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RANVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RANVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RANVEL_MINGW_TRIPLET}-windres)

# The toolchain file is read again for every try_compile, which sees only
# the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RANVEL_QT_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${RANVEL_MINGW_TRIPLET})
if(RANVEL_QT_PREFIX)
  # A root of its own: the roots above re-root every prefix path.
  list(APPEND CMAKE_FIND_ROOT_PATH ${RANVEL_QT_PREFIX})
  # Its moc, rcc and uic are those of the host's Qt of the same version.
  set(QT_HOST_PATH /usr)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE RANVEL_HOST_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${RANVEL_HOST_MULTIARCH}/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT RANVEL_QT_PREFIX)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Tests and test discovery run the .exe files under Wine when it is there,
# in a Wine prefix of the build's own (tools/test-wine.sh prepares it).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RANVEL_WINE NAMES wine64 wine)
  if(RANVEL_WINE)
    set(RANVEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix of the tests")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${RANVEL_WINEPREFIX} WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml=" ${RANVEL_WINE})
    if(RANVEL_QT_PREFIX)
      # Qt's bin folder holds its DLLs and the compiler's runtime DLLs.
      list(INSERT CMAKE_CROSSCOMPILING_EMULATOR 4 "WINEPATH=Z:${RANVEL_QT_PREFIX}/bin")
    endif()
  endif()
endif()
