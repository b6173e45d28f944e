# Installing the window, the command-line tool and the simulated unit, and a
# Debian package of them: cmake --install build; cpack --config build/CPackConfig.cmake
include(GNUInstallDirs)

install(TARGETS veltra-setup veltra veltra-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/veltra-setup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/veltra-setup.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veltra-setup")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELTRA")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set up small networked units over UDP: window, command-line tool and simulated unit")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "veltra-setup")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VELTRA UDP Remote Setup developers <setup@veltra.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The window loads its platform plugin at run time, which no linker sees.
# The libraries the programs link against are found by dpkg-shlibdeps when it
# is there; otherwise the names Debian 12 gives them are listed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
find_program(VELTRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELTRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6core6, libqt6network6, libqt6gui6, libqt6widgets6")
endif()
include(CPack)
