# Manual pages and shell completion, made at build time from the programs
# themselves so they never drift from --help: veltra's page and completions
# from its command table (cli/docs), the pages of veltra-setup, veltra-fleet
# and veltra-sim by help2man from their --help. Pages go compressed, the way Debian ships
# them. VELTRA_MANUALS=OFF leaves all of this out.
find_program(VELTRA_HELP2MAN help2man)
find_program(VELTRA_GZIP gzip)
if(NOT VELTRA_HELP2MAN OR NOT VELTRA_GZIP)
  message(FATAL_ERROR "The manual pages need help2man and gzip (apt-get install help2man gzip; ./dev "
                      "installs them), or configure with -DVELTRA_MANUALS=OFF.")
endif()

set(VELTRA_DOCS_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${VELTRA_DOCS_DIR}/completions)

# gzip -n leaves out the name and time stamp, so equal pages give equal bytes.
add_custom_command(OUTPUT ${VELTRA_DOCS_DIR}/veltra.1 ${VELTRA_DOCS_DIR}/veltra.1.gz
  COMMAND veltra-docs man ${VELTRA_DOCS_DIR}/veltra.1 ${PROJECT_VERSION}
  COMMAND ${VELTRA_GZIP} -9nkf ${VELTRA_DOCS_DIR}/veltra.1
  DEPENDS veltra-docs VERBATIM)

function(veltra_help2man target name)
  set(page ${VELTRA_DOCS_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${VELTRA_HELP2MAN} --no-info --name=${name} --version-string=${PROJECT_VERSION}
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${VELTRA_GZIP} -9nkf ${page}
    DEPENDS ${target} VERBATIM)
endfunction()
veltra_help2man(veltra-setup "find networked units and set them up over UDP, in a window")
veltra_help2man(veltra-fleet "every networked unit in one table: find, read, change and upload, in a window")
veltra_help2man(veltra-sim "a simulated unit to point the VELTRA setup tools at")

add_custom_command(OUTPUT ${VELTRA_DOCS_DIR}/completions/veltra ${VELTRA_DOCS_DIR}/completions/_veltra
  COMMAND veltra-docs bash ${VELTRA_DOCS_DIR}/completions/veltra ${PROJECT_VERSION}
  COMMAND veltra-docs zsh ${VELTRA_DOCS_DIR}/completions/_veltra ${PROJECT_VERSION}
  DEPENDS veltra-docs VERBATIM)

add_custom_target(veltra_manuals ALL DEPENDS
  ${VELTRA_DOCS_DIR}/veltra.1.gz ${VELTRA_DOCS_DIR}/veltra-setup.1.gz ${VELTRA_DOCS_DIR}/veltra-fleet.1.gz
  ${VELTRA_DOCS_DIR}/veltra-sim.1.gz ${VELTRA_DOCS_DIR}/completions/veltra ${VELTRA_DOCS_DIR}/completions/_veltra)

install(FILES ${VELTRA_DOCS_DIR}/veltra.1.gz ${VELTRA_DOCS_DIR}/veltra-setup.1.gz ${VELTRA_DOCS_DIR}/veltra-fleet.1.gz
              ${VELTRA_DOCS_DIR}/veltra-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VELTRA_DOCS_DIR}/completions/veltra DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${VELTRA_DOCS_DIR}/completions/_veltra DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
