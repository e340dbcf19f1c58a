# What every Windows build gets, cross or native: 64-bit Windows 7 SP1 and
# later as the target, the C and C++ runtimes linked in, and for the program
# file a check of what it imports and, given a certificate, a signature.
include_guard(GLOBAL)

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "Ranvel for Windows is a 64-bit program; this compiler makes 32-bit code.")
endif()

# The headers then declare nothing that Windows 7 lacks.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NTDDI_VERSION=0x06010000)

# One file that runs on its own: no libstdc++, libgcc or winpthreads DLLs
# (MinGW), no Visual C++ redistributable (MSVC).
if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
else()
  add_link_options(-static)
endif()

# The DLLs that the program may import: Windows 7's own, in its system
# folder on every installation.
set(RANVEL_WINDOWS_DLLS
  advapi32 comctl32 comdlg32 gdi32 imm32 kernel32 msvcrt ole32 oleacc oleaut32 setupapi
  shell32 shlwapi user32 uxtheme version)

# Functions of those DLLs that came after Windows 7: with the headers at
# 0x0601 a call of them does not compile, but the runtime linked in or an
# import library's own declaration could still bring one in. The list holds
# what a program of this kind could plausibly meet (DPI, pointer input,
# synchronisation, file and thread functions of Windows 8 and 10); it is not
# every newer export, and a function looked up at run time with
# GetProcAddress is not an import at all.
set(RANVEL_NEWER_THAN_WINDOWS_7
  # kernel32
  AddDllDirectory CopyFile2 CreateFile2 CreateFileMappingFromApp CreatePseudoConsole
  ClosePseudoConsole DeleteSynchronizationBarrier DiscardVirtualMemory
  EnterSynchronizationBarrier GetCurrentPackageFullName GetCurrentPackageId
  GetCurrentThreadStackLimits GetFirmwareType GetOverlappedResultEx GetPackageFamilyName
  GetProcessInformation GetProcessMitigationPolicy GetSystemCpuSetInformation
  GetSystemTimePreciseAsFileTime GetThreadDescription GetThreadInformation
  InitializeSynchronizationBarrier MapViewOfFile3 MapViewOfFileFromApp OfferVirtualMemory
  PrefetchVirtualMemory QueryUnbiasedInterruptTimePrecise ReclaimVirtualMemory
  RemoveDllDirectory ResizePseudoConsole SetDefaultDllDirectories SetProcessInformation
  SetProcessMitigationPolicy SetThreadDescription SetThreadInformation
  SetThreadSelectedCpuSets VirtualAlloc2 VirtualAllocFromApp WaitOnAddress
  WakeByAddressAll WakeByAddressSingle
  # user32
  AdjustWindowRectExForDpi AreDpiAwarenessContextsEqual EnableMouseInPointer
  EnableNonClientDpiScaling GetAwarenessFromDpiAwarenessContext GetCurrentInputMessageSource
  GetDialogControlDpiChangeBehavior GetDisplayAutoRotationPreferences GetDpiForSystem
  GetDpiForWindow GetDpiFromDpiAwarenessContext GetPointerDevices GetPointerFrameInfo
  GetPointerInfo GetPointerPenInfo GetPointerTouchInfo GetPointerType
  GetSystemDpiForProcess GetSystemMetricsForDpi GetThreadDpiAwarenessContext
  GetWindowDpiAwarenessContext InheritWindowMonitor InitializeTouchInjection
  InjectTouchInput IsImmersiveProcess IsMouseInPointerEnabled IsValidDpiAwarenessContext
  LogicalToPhysicalPointForPerMonitorDPI PhysicalToLogicalPointForPerMonitorDPI
  RegisterPointerDeviceNotifications SetDialogControlDpiChangeBehavior
  SetDialogDpiChangeBehavior SetDisplayAutoRotationPreferences
  SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext SetThreadDpiHostingBehavior
  SystemParametersInfoForDpi
  # uxtheme
  OpenThemeDataForDpi)

# ranvel_windows_program(TARGET): after each link of TARGET, the build fails
# when the program imports a DLL outside the list above or a function newer
# than Windows 7, or its header asks for a newer Windows. A step of the
# default build (the target is made elsewhere, and POST_BUILD steps belong to
# the folder that makes it); the stamp keeps it from running again for the
# same file. Given a certificate, the installed file is signed, after it is
# stripped.
function(ranvel_windows_program target)
  set(objdump ${CMAKE_OBJDUMP})
  if(NOT objdump)
    find_program(RANVEL_OBJDUMP NAMES objdump llvm-objdump)
    set(objdump ${RANVEL_OBJDUMP})
  endif()
  set(commands)
  if(objdump)
    string(REPLACE ";" "," dlls "${RANVEL_WINDOWS_DLLS}")
    string(REPLACE ";" "," newer "${RANVEL_NEWER_THAN_WINDOWS_7}")
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${objdump}
         -DFILE=$<TARGET_FILE:${target}> -DALLOWED_DLLS=${dlls} -DNEWER_FUNCTIONS=${newer}
         -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake)
  else()
    message(STATUS "${target}: its imports go unchecked here: no objdump or llvm-objdump "
                   "(the cross build checks them)")
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.checked)
  add_custom_command(OUTPUT ${stamp} ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} $<TARGET_FILE:${target}> ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake
    COMMENT "Checking what ${target} imports"
    VERBATIM)
  add_custom_target(${target}_checked ALL DEPENDS ${stamp})

  install(TARGETS ${target} RUNTIME DESTINATION .)
  if(RANVEL_SIGN_CERT)
    install(CODE "
      set(OSSLSIGNCODE [[${RANVEL_OSSLSIGNCODE}]])
      set(CERT [[${RANVEL_SIGN_CERT}]])
      set(KEY [[${RANVEL_SIGN_KEY}]])
      set(TIMESTAMP_URL [[${RANVEL_SIGN_TIMESTAMP_URL}]])
      set(FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${target}>\")
      include([[${PROJECT_SOURCE_DIR}/cmake/Sign.cmake]])")
  endif()
endfunction()

# Signing: with a certificate and its key (PEM or DER files), the program,
# the installer and the MSI are signed with osslsigncode (Authenticode,
# SHA-256); without them the build says so once.
set(RANVEL_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (chain) for the Windows files")
set(RANVEL_SIGN_KEY "" CACHE FILEPATH "Private key of the code-signing certificate")
set(RANVEL_SIGN_TIMESTAMP_URL "" CACHE STRING "Time-stamping server for the signatures (none: untimed)")
if(RANVEL_SIGN_CERT OR RANVEL_SIGN_KEY)
  if(NOT EXISTS "${RANVEL_SIGN_CERT}" OR NOT EXISTS "${RANVEL_SIGN_KEY}")
    message(FATAL_ERROR "Signing needs both RANVEL_SIGN_CERT and RANVEL_SIGN_KEY to name files "
                        "(now: '${RANVEL_SIGN_CERT}', '${RANVEL_SIGN_KEY}').")
  endif()
  find_program(RANVEL_OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Windows files are signed with ${RANVEL_SIGN_CERT}")
else()
  message(STATUS "Windows files are unsigned: RANVEL_SIGN_CERT and RANVEL_SIGN_KEY name no "
                 "certificate")
endif()

# ranvel_sign_command(VAR FILE): in VAR the command that signs FILE in
# place, or nothing when the build is unsigned.
function(ranvel_sign_command var file)
  set(command)
  if(RANVEL_SIGN_CERT)
    set(command ${CMAKE_COMMAND} -DOSSLSIGNCODE=${RANVEL_OSSLSIGNCODE}
        -DCERT=${RANVEL_SIGN_CERT} -DKEY=${RANVEL_SIGN_KEY}
        -DTIMESTAMP_URL=${RANVEL_SIGN_TIMESTAMP_URL} -DFILE=${file}
        -P ${PROJECT_SOURCE_DIR}/cmake/Sign.cmake)
  endif()
  set(${var} ${command} PARENT_SCOPE)
endfunction()
