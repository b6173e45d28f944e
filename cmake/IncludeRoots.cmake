# Every target sees the headers of what it links and nothing else. Includes
# name a header by its folder from the top of the tree ("link/net/udp_client.h"),
# but no target has the top of the tree as an include path: each library gets
# a folder of its own in the build tree that holds only a link to its source
# folder under that folder's own path
#   include_roots/veltra_net/link/net -> <source>/link/net
# and that folder is its include path, PUBLIC, so a header of link/net is found
# only where veltra_net is linked, directly or through a PUBLIC link. A wrong
# include between layers then fails to build where it is written.
#
# Where links cannot be made (a Windows account without the right to make
# them), or with VELTRA_INCLUDE_ROOT_COPIES, the folder holds a copy of the
# headers instead, made again whenever a header changes or a new one appears.
option(VELTRA_INCLUDE_ROOT_COPIES "Copy headers into the include roots instead of linking them" OFF)
mark_as_advanced(VELTRA_INCLUDE_ROOT_COPIES)

# veltra_folder_root(<var> <name> <folder> [HEADERS <file>...]) makes the root
# include_roots/<name> for <folder> (relative to the top of the tree) and sets
# <var> to it. With HEADERS, only those files of the folder are in it: for a
# folder whose headers two targets share out.
function(veltra_folder_root var name folder)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "HEADERS")
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  set(place ${root}/${folder})
  get_filename_component(parent ${place} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(arg_HEADERS)
    set(links)
    foreach(header IN LISTS arg_HEADERS)
      list(APPEND links ${source}/${header})
    endforeach()
  endif()

  set(linked FALSE)
  if(NOT VELTRA_INCLUDE_ROOT_COPIES)
    if(arg_HEADERS)
      if(IS_SYMLINK ${place})
        file(REMOVE ${place})
      endif()
      file(MAKE_DIRECTORY ${place})
      set(linked TRUE)
      foreach(file IN LISTS links)
        get_filename_component(leaf ${file} NAME)
        file(CREATE_LINK ${file} ${place}/${leaf} RESULT made SYMBOLIC)
        if(NOT made EQUAL 0)
          set(linked FALSE)
        endif()
      endforeach()
    else()
      if(EXISTS ${place} AND NOT IS_SYMLINK ${place})
        file(REMOVE_RECURSE ${place})  # a copy made before
      endif()
      file(CREATE_LINK ${source} ${place} RESULT made SYMBOLIC)
      if(made EQUAL 0)
        set(linked TRUE)
      endif()
    endif()
  endif()

  if(NOT linked)
    if(IS_SYMLINK ${place})
      file(REMOVE ${place})
    endif()
    if(NOT arg_HEADERS)
      # New headers, removed ones and edited ones make CMake run again.
      file(GLOB_RECURSE links CONFIGURE_DEPENDS ${source}/*.h)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${links})
    foreach(file IN LISTS links)
      file(RELATIVE_PATH inside ${source} ${file})
      get_filename_component(at ${place}/${inside} DIRECTORY)
      file(COPY ${file} DESTINATION ${at})
    endforeach()
  endif()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# veltra_include_root(<target> [HEADERS <file>...]) gives <target> the root of
# the folder it is defined in, named after it: PUBLIC for a library (INTERFACE
# for one of headers only), PRIVATE for a program.
function(veltra_include_root target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  veltra_folder_root(root ${target} ${folder} ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
