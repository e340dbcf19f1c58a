# The Windows packages, made by CPack from one installed folder: a ZIP of
# Ranvel.exe and the licence texts, an NSIS installer and an MSI (wixl),
# per-machine both, each with a Start-menu entry; signed when the build has a
# certificate (cmake/WindowsTarget.cmake).
#
#   cmake --build <build> --target package      (or: cpack in the build folder)
#
# Included from packaging/CMakeLists.txt on Windows builds of the program.
ranvel_windows_program(Ranvel)

set(RANVEL_WINDOWS_NAME "Микротесламетр Ranvel")
set(RANVEL_WINDOWS_VENDOR "Ranvel developers")
# The program's icon (ui/win32/Ranvel.rc has it too), for the installer's windows.
set(RANVEL_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/ui/win32/icons/ranvel.ico CACHE FILEPATH
    "Icon of the Windows installer")

# The packages' program file without its symbols.
set(CPACK_STRIP_FILES ON)

# Licence texts with Windows line ends, so that Notepad shows them right:
# Ranvel's, and those of the compiler's runtime that the program carries
# linked in (where the build finds them: Debian's mingw-w64 packages).
set(licence_dir ${CMAKE_CURRENT_BINARY_DIR}/licences)
function(ranvel_licence source destination)
  file(READ ${source} text)
  string(REGEX REPLACE "\r?\n" "\r\n" text "${text}")
  file(WRITE ${licence_dir}/${destination} "${text}")
  get_filename_component(folder ${destination} DIRECTORY)
  install(FILES ${licence_dir}/${destination} DESTINATION ./${folder})
endfunction()
ranvel_licence(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
foreach(runtime IN ITEMS
        "gcc-mingw-w64-x86-64-posix-runtime|gcc-runtime.txt"
        "mingw-w64-x86-64-dev|mingw-w64-runtime.txt")
  string(REPLACE "|" ";" runtime "${runtime}")
  list(GET runtime 0 package)
  list(GET runtime 1 text)
  if(NOT MSVC AND EXISTS /usr/share/doc/${package}/copyright)
    ranvel_licence(/usr/share/doc/${package}/copyright licences/${text})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME Ranvel)
set(CPACK_PACKAGE_VENDOR "${RANVEL_WINDOWS_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME Ranvel-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Ranvel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Ranvel)
set(CPACK_RESOURCE_FILE_LICENSE ${licence_dir}/LICENSE.txt)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The installer's name, and the signing of the packages:
# packaging/windows/CPackOptions.cmake.in and SignPackages.cmake.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackOptions.cmake)
if(RANVEL_SIGN_CERT)
  ranvel_sign_command(CPACK_RANVEL_SIGN_COMMAND @FILE@)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignPackages.cmake)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in CPackOptions.cmake @ONLY)

set(CPACK_GENERATOR ZIP)
# The values as written here reach the generators, backslashes and all.
set(CPACK_VERBATIM_VARIABLES ON)

# The installer: a 64-bit NSIS program (it runs wherever the program runs,
# with no 32-bit subsystem), into Program Files, one Start-menu folder with
# the program and its uninstaller, listed under Apps and Features; an older
# version is removed first. Silent with /S.
find_program(RANVEL_MAKENSIS makensis)
if(RANVEL_MAKENSIS)
  list(APPEND CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_PACKAGE_NAME "${RANVEL_WINDOWS_NAME}")
  set(CPACK_NSIS_DISPLAY_NAME "${RANVEL_WINDOWS_NAME}")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_PACKAGE_EXECUTABLES Ranvel "${RANVEL_WINDOWS_NAME}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME Ranvel.exe)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # NSIS's single quotes: CPack passes double ones on as list separators.
  # (BrandingText here: the trim options that CPack adds are for Windows' makensis only.)
  set(CPACK_NSIS_DEFINES "Target amd64-unicode
  BrandingText 'Ranvel ${PROJECT_VERSION}'
  VIProductVersion ${PROJECT_VERSION}.0.0
  VIAddVersionKey ProductName '${RANVEL_WINDOWS_NAME}'
  VIAddVersionKey FileDescription '${RANVEL_WINDOWS_NAME}: установка'
  VIAddVersionKey FileVersion ${PROJECT_VERSION}
  VIAddVersionKey ProductVersion ${PROJECT_VERSION}
  VIAddVersionKey CompanyName '${RANVEL_WINDOWS_VENDOR}'
  VIAddVersionKey LegalCopyright '© 2026 ${RANVEL_WINDOWS_VENDOR}, MIT License'")
  # CPack's uninstaller removes the program's key under the vendor's, but
  # leaves the vendor's own key behind, empty.
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "DeleteRegKey /ifempty SHCTX 'Software\\${RANVEL_WINDOWS_VENDOR}'")
  if(EXISTS ${RANVEL_WINDOWS_ICON})
    set(CPACK_NSIS_MUI_ICON ${RANVEL_WINDOWS_ICON})
    set(CPACK_NSIS_MUI_UNIICON ${RANVEL_WINDOWS_ICON})
  endif()
else()
  message(STATUS "Windows packages: no installer (NSIS): makensis not found")
endif()

# The MSI, for deployment (msiexec /i ... /qn): wixl from packaging/windows/Ranvel.wxs,
# run by CPack on the same folder as the other two.
find_program(RANVEL_WIXL wixl)
if(RANVEL_WIXL)
  list(APPEND CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Msi.cmake)
  set(CPACK_RANVEL_WIXL ${RANVEL_WIXL})
  set(CPACK_RANVEL_WXS ${CMAKE_CURRENT_LIST_DIR}/Ranvel.wxs)
else()
  message(STATUS "Windows packages: no MSI: wixl not found (Debian package wixl)")
endif()

include(CPack)

# The checks of the program file and of these packages.
if(RANVEL_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging/windows
                   ${CMAKE_BINARY_DIR}/tests/packaging/windows)
endif()
