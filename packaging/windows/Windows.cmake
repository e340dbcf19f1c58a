# The Windows program file's resources: the application icon, drawn from the
# SVG into a multi-size .ico at build time, and the version information.
# Included from packaging/CMakeLists.txt on Windows builds of the program.
enable_language(RC)

find_program(RANVEL_RSVG_CONVERT rsvg-convert)
find_program(RANVEL_ICOTOOL icotool)
if(NOT RANVEL_RSVG_CONVERT OR NOT RANVEL_ICOTOOL)
  message(FATAL_ERROR "The Windows program's icon needs rsvg-convert and icotool (Debian "
                      "packages librsvg2-bin and icoutils, see tools/packages.sh).")
endif()

set(svg ${PROJECT_SOURCE_DIR}/ui/icons/ranvel.svg)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/windows-icon)
set(RANVEL_ICO ${icon_dir}/ranvel.ico)
# The sizes Explorer and the task bar ask for; the largest is kept as PNG
# inside the .ico, as Windows expects of 256 x 256 pictures.
set(small_sizes 16 20 24 32 40 48 64)
set(pngs)
set(icotool_args)
foreach(size IN LISTS small_sizes ITEMS 256)
  set(png ${icon_dir}/${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND ${RANVEL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${png} ${svg}
    DEPENDS ${svg}
    VERBATIM)
  list(APPEND pngs ${png})
  if(size EQUAL 256)
    list(APPEND icotool_args --raw=${png})
  else()
    list(APPEND icotool_args ${png})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${RANVEL_ICO}
  COMMAND ${RANVEL_ICOTOOL} --create --output=${RANVEL_ICO} ${icotool_args}
  DEPENDS ${pngs}
  COMMENT "Drawing the Windows application icon"
  VERBATIM)
add_custom_target(ranvel_windows_icon DEPENDS ${RANVEL_ICO})

string(REPLACE "." "," RANVEL_VERSION_COMMAS "${PROJECT_VERSION}.0.0")
set(rc ${CMAKE_CURRENT_BINARY_DIR}/Ranvel.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Ranvel.rc.in ${rc} @ONLY)
set_source_files_properties(${rc} TARGET_DIRECTORY Ranvel PROPERTIES
  OBJECT_DEPENDS ${RANVEL_ICO} COMPILE_OPTIONS --codepage=65001)
target_sources(Ranvel PRIVATE ${rc})
add_dependencies(Ranvel ranvel_windows_icon)
