# veltra-setup-dbgsym: the debug symbols of the four programs, which the
# main package ships stripped. Split off the unstripped programs of the build
# tree at install time; not part of a plain cmake --install.
if(NOT CMAKE_OBJCOPY OR NOT CMAKE_READELF)
  message(FATAL_ERROR "The debug symbol package needs objcopy and readelf (binutils)")
endif()
foreach(program IN ITEMS veltra-setup veltra-fleet veltra veltra-sim)
  install(CODE "set(veltra_program \"$<TARGET_FILE:${program}>\")
                set(veltra_objcopy \"${CMAKE_OBJCOPY}\")
                set(veltra_readelf \"${CMAKE_READELF}\")
                include(\"${CMAKE_CURRENT_LIST_DIR}/SplitDebug.cmake\")"
          COMPONENT debug EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltra-setup-dbgsym COMPONENT debug EXCLUDE_FROM_ALL)

list(APPEND CPACK_COMPONENTS_ALL debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME "veltra-setup-dbgsym")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION "debug")
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "veltra-setup (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION
"debug symbols for veltra-setup
The debug symbols of veltra-setup, veltra-fleet, veltra and veltra-sim, for
debuggers and crash reports: gdb finds them by the programs' build IDs.
")
