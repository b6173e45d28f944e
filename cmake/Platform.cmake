# Platform code lives in one small file per platform beside the portable code,
# picked here instead of #ifdefs: NAME_win.cpp on Windows; NAME_posix.cpp where
# any POSIX system would do, NAME_linux.cpp where the code needs Linux itself
# (epoll, prctl, renameat2, /proc).
if(WIN32)
  set(VELTRA_PLATFORM_SUFFIXES win)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(VELTRA_PLATFORM_SUFFIXES linux posix)
else()
  set(VELTRA_PLATFORM_SUFFIXES posix)
endif()

# veltra_platform_sources(target name...) adds, for each name, the first of
# name_<suffix>.cpp that exists in the calling folder, in the order above.
function(veltra_platform_sources target)
  foreach(name IN LISTS ARGN)
    set(chosen "")
    foreach(suffix IN LISTS VELTRA_PLATFORM_SUFFIXES)
      if(NOT chosen AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}_${suffix}.cpp)
        set(chosen ${name}_${suffix}.cpp)
      endif()
    endforeach()
    if(NOT chosen)
      message(FATAL_ERROR "${name}: no file for this platform (${VELTRA_PLATFORM_SUFFIXES})")
    endif()
    target_sources(${target} PRIVATE ${chosen})
  endforeach()
endfunction()
