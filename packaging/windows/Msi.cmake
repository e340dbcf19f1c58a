# Run by CPack's External generator: the MSI of the folder that CPack
# installed, by wixl from packaging/windows/Ranvel.wxs and a list of that
# folder's files written here.
cmake_policy(SET CMP0057 NEW)
set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)

# Component GUIDs follow from the files' paths, so that each file keeps its
# component from one version to the next as Windows Installer asks.
set(namespace 9D5B8C4E-7A53-4C5B-9E0D-2C1F0E4A6B71)
file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/*)
list(SORT files)
set(components)
set(directories)
set(xml "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")
string(APPEND xml "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n  <Fragment>\n")
set(index 0)
foreach(file IN LISTS files)
  math(EXPR index "${index} + 1")
  get_filename_component(folder ${file} DIRECTORY)
  get_filename_component(name ${file} NAME)
  set(directory INSTALLDIR)
  if(folder)
    string(MAKE_C_IDENTIFIER "dir_${folder}" directory)
    if(NOT folder IN_LIST directories)
      list(APPEND directories ${folder})
      string(APPEND xml "    <DirectoryRef Id=\"INSTALLDIR\"><Directory Id=\"${directory}\" "
                        "Name=\"${folder}\"/></DirectoryRef>\n")
    endif()
  endif()
  string(UUID guid NAMESPACE ${namespace} NAME ${file} TYPE SHA1 UPPER)
  string(APPEND xml "    <DirectoryRef Id=\"${directory}\">\n"
                    "      <Component Id=\"c${index}\" Guid=\"${guid}\" Win64=\"yes\">\n"
                    "        <File Id=\"f${index}\" Source=\"$(var.SourceDir)/${file}\" KeyPath=\"yes\"/>\n"
                    "      </Component>\n    </DirectoryRef>\n")
  list(APPEND components c${index})
endforeach()
if(NOT "Ranvel.exe" IN_LIST files)
  message(FATAL_ERROR "No Ranvel.exe in ${stage}")
endif()
string(APPEND xml "    <ComponentGroup Id=\"ProgramFiles\">\n")
foreach(component IN LISTS components)
  string(APPEND xml "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
string(APPEND xml "    </ComponentGroup>\n  </Fragment>\n</Wix>\n")
set(fragment ${CPACK_TOPLEVEL_DIRECTORY}/Files.wxs)
file(WRITE ${fragment} "${xml}")

# Windows Installer compares three fields of a version.
set(version ${CPACK_PACKAGE_VERSION})
string(REGEX MATCHALL "[0-9]+" fields "${version}")
list(LENGTH fields count)
while(count LESS 3)
  string(APPEND version ".0")
  math(EXPR count "${count} + 1")
endwhile()

# wixl takes the files' paths as relative to the folder it runs in.
execute_process(
  COMMAND ${CPACK_RANVEL_WIXL} -a x64 -D Version=${version} -D SourceDir=.
          -o ${msi} ${CPACK_RANVEL_WXS} ${fragment}
  WORKING_DIRECTORY ${stage}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl could not make ${msi}:\n${output}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
