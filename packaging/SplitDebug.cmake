# Run at install time for one program (veltra_program): its debug symbols go
# where gdb looks for them by build ID, /usr/lib/debug/.build-id/xx/rest.debug.
execute_process(COMMAND "${veltra_readelf}" -n "${veltra_program}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${veltra_program} has no build ID, so no debugger could find its symbols")
endif()
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(debug_file "${dir}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${veltra_objcopy}" --only-keep-debug --compress-debug-sections "${veltra_program}" "${debug_file}"
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
message(STATUS "Debug symbols: ${debug_file}")
