# Signs FILE in place with osslsigncode: cmake -DOSSLSIGNCODE=... -DCERT=...
# -DKEY=... [-DTIMESTAMP_URL=...] -DFILE=... -P Sign.cmake, or included
# with those variables set (the install step).
set(signed ${FILE}.signed)
file(REMOVE ${signed})
set(timestamp)
if(TIMESTAMP_URL)
  set(timestamp -ts ${TIMESTAMP_URL})
endif()
# The name shown by Windows' prompts, as the program calls itself.
execute_process(
  COMMAND ${OSSLSIGNCODE} sign -certs ${CERT} -key ${KEY} -h sha256
          -n "Микротесламетр Ranvel" ${timestamp} -in ${FILE} -out ${signed}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE ${signed})
  message(FATAL_ERROR "Signing ${FILE} failed:\n${output}")
endif()
file(RENAME ${signed} ${FILE})
message(STATUS "Signed ${FILE}")
