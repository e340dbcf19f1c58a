# Fails when the Windows program FILE would not run on a bare Windows 7 SP1:
# it imports a DLL that is not in ALLOWED_DLLS, a function of NEWER_FUNCTIONS,
# or its header asks for a newer Windows or is not 64-bit.
#   cmake -DOBJDUMP=... -DFILE=... -DALLOWED_DLLS=a,b -DNEWER_FUNCTIONS=f,g -P CheckImports.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED_DLLS}")
string(REPLACE "," ";" newer "${NEWER_FUNCTIONS}")
# objdump's headings are read below, so they must not be translated.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ${OBJDUMP} -p ${FILE}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE dump ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${FILE}: ${error}")
endif()

get_filename_component(name ${FILE} NAME)
set(problems)
if(NOT dump MATCHES "file format pei-x86-64")
  list(APPEND problems "it is not a 64-bit Windows program")
endif()
# Windows 7 is 6.1: a program whose header asks for more does not start there.
foreach(field OperatingSystem Subsystem)
  string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)" _ "${dump}")
  set(major ${CMAKE_MATCH_1})
  string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)" _ "${dump}")
  set(minor ${CMAKE_MATCH_1})
  if("${major}.${minor}" VERSION_GREATER 6.1)
    list(APPEND problems "its header asks for Windows ${major}.${minor} (${field})")
  endif()
endforeach()

# The import table: "DLL Name: X" and then one line per function.
string(REPLACE "\n" ";" lines "${dump}")
set(dll)
set(dlls)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(dll_name ${CMAKE_MATCH_1})
    string(TOLOWER "${dll_name}" dll)
    string(REGEX REPLACE "\\.dll$" "" dll "${dll}")
    list(APPEND dlls ${dll})
    if(NOT dll IN_LIST allowed)
      list(APPEND problems "it imports ${dll_name}, which is not in the list of Windows 7's own DLLs that it may use")
    endif()
  elseif(dll AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_@]*)")
    set(function ${CMAKE_MATCH_1})
    # The ANSI and wide forms are the same function.
    string(REGEX REPLACE "(.)[AW]$" "\\1" base "${function}")
    if(function IN_LIST newer OR base IN_LIST newer)
      list(APPEND problems "it imports ${function} from ${dll}, which Windows 7 lacks")
    endif()
  endif()
endforeach()

if(NOT dlls)
  list(APPEND problems "objdump showed no import table")
endif()
if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "${name} would not run on every Windows 7 SP1 and later:\n  ${problems}")
endif()
list(REMOVE_DUPLICATES dlls)
list(JOIN dlls ", " dlls)
message(STATUS "${name} imports only Windows' own DLLs: ${dlls}")
