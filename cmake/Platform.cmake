# Platform code lives in one small file per platform: NAME_posix.cpp or
# NAME_win.cpp beside the portable code, picked here instead of #ifdefs.
if(WIN32)
  set(VELTRA_PLATFORM_SUFFIX win)
else()
  set(VELTRA_PLATFORM_SUFFIX posix)
endif()

# veltra_platform_sources(target name...) adds name_<platform>.cpp for each name.
function(veltra_platform_sources target)
  foreach(name IN LISTS ARGN)
    target_sources(${target} PRIVATE ${name}_${VELTRA_PLATFORM_SUFFIX}.cpp)
  endforeach()
endfunction()
