# The files Debian wants in /usr/share/doc/veltra-setup: the licence in its
# machine-readable copyright format, made from LICENSE so the two cannot
# differ, and the changelog, compressed.
set(VELTRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veltra-setup)
find_program(VELTRA_GZIP gzip REQUIRED)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(VELTRA_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" start)
if(start LESS 0)
  message(FATAL_ERROR "LICENSE: no permission notice")
endif()
string(SUBSTRING "${license}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# The licence text goes one space in, an empty line as " ."
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(VELTRA_LICENSE_TEXT " ${terms}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

# dpkg and lintian read the newest entry as the package's version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^veltra-setup \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not for version ${PROJECT_VERSION}; add one")
endif()
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
  COMMAND ${VELTRA_GZIP} -9nf ${changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(veltra_debian_docs ALL DEPENDS ${changelog}.gz)

install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${changelog}.gz DESTINATION ${VELTRA_DOC_DIR})

# Examples the operator copies: the systemd service and timer that refresh
# the inventory's metrics for the node exporter.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/systemd/veltra-inventory-metrics.service
              ${CMAKE_CURRENT_LIST_DIR}/systemd/veltra-inventory-metrics.timer
        DESTINATION ${VELTRA_DOC_DIR}/examples)
