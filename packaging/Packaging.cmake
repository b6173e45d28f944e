# Installing the two windows, the command-line tool and the simulated unit, and a
# Debian package of them: cmake --install build; cpack --config build/CPackConfig.cmake
include(GNUInstallDirs)

# Everything installs as "runtime" but the debug symbols (below), which only
# their own package asks for.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)
install(TARGETS veltra-setup veltra-fleet veltra veltra-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/veltra-setup.desktop ${CMAKE_CURRENT_LIST_DIR}/veltra-fleet.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/veltra-setup.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(VELTRA_MAINTAINER "VELTRA UDP Remote Setup developers <setup@veltra.invalid>")
set(CPACK_COMPONENTS_ALL runtime)

if(VELTRA_MANUALS)
  include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)
endif()
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianDocs.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/DebugPackage.cmake)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veltra-setup")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELTRA")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "veltra-setup")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELTRA_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "veltra-setup")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "net")
# The first line is the synopsis; then lines of at most 80 columns, an
# indented one shown as it stands. It ends in a line end so that CPack keeps
# the last line's indent.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"set up small networked units over UDP
Finds small networked units (embedded boards that serve web pages and send
mail) on the local network, reads and writes their network and mail settings,
uploads system (.bin) and web server (.wsf) files to them and builds .wsf
containers.

The package holds four programs:
 - veltra-setup, the window for one unit at a time;
 - veltra-fleet, the fleet window: every unit in one table, with settings
   changed and files uploaded on many units at once, previewed first;
 - veltra, the command-line tool: the same exchanges from a shell, for one
   unit or for thousands at once, with JSON output and exit codes for scripts;
 - veltra-sim, a simulated unit to try both on without hardware.
")
# The programs ship stripped; their symbols are in veltra-setup-dbgsym.
set(CPACK_STRIP_FILES ON)
# The window loads its platform plugin at run time, which no linker sees.
# The libraries the programs link against are found by dpkg-shlibdeps when it
# is there; otherwise the names Debian 12 gives them are listed.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "qt6-qpa-plugins")
find_program(VELTRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELTRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ", libqt6core6, libqt6network6, libqt6gui6, libqt6widgets6")
endif()
include(CPack)
