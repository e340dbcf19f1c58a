# Run by CPack after each package (CPACK_POST_BUILD_SCRIPTS): signs the
# installer and the MSI; the ZIP holds the program signed already.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.(exe|msi)$")
    string(REPLACE "@FILE@" "${package}" command "${CPACK_RANVEL_SIGN_COMMAND}")
    execute_process(COMMAND ${command} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Signing ${package} failed")
    endif()
  endif()
endforeach()
