# The windowed programs on Windows: GUI programs (no console window opens with
# them), with the project's icon and a version resource. The icon is drawn
# from the same SVG as the Linux desktop icon (rsvg-convert and icotool at
# build time) in the program's build folder, where package.sh finds it.
find_program(VELTRA_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VELTRA_ICOTOOL icotool REQUIRED)

# veltra_windows_program(target "description shown by Explorer")
function(veltra_windows_program target description)
  set(VELTRA_ICO ${CMAKE_CURRENT_BINARY_DIR}/veltra-setup.ico)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/veltra-setup.svg)
  set(pngs)
  foreach(size 16 24 32 48 64 256)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${VELTRA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  add_custom_command(OUTPUT ${VELTRA_ICO}
    COMMAND ${VELTRA_ICOTOOL} -c -o ${VELTRA_ICO} ${pngs}
    DEPENDS ${pngs} VERBATIM)

  set(VELTRA_RC_NAME ${target})
  set(VELTRA_RC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS ${VELTRA_ICO})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
