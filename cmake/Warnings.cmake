# Every target of ours is built with warnings as errors.
function(veltra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror)
  # GCC 12 reports impossible overlaps and out-of-bounds copies inside its own
  # std::string and std::vector code at -O2/-O3 (known false positives, fixed
  # in later releases). Real bounds errors are the sanitizer build's job.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  endif()
endfunction()
