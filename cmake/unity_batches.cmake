# Unity batches for our targets: each batch is one translation unit that includes a few source
# files of one folder, so that the headers are read and the templates they share instantiated
# once per batch instead of once per file.
#
# A batch holds files of one folder only, at most CMAKE_UNITY_BUILD_BATCH_SIZE of them (8 unless
# configured; 0 puts a whole folder in one batch, which shows every clash of names a folder
# could ever meet). A folder's files share names more than files of other folders do, and a file
# added to one folder regroups that folder only: the other batches stay as they were, and stay
# in ccache. Files generated in the build tree compile each on its own.
#
# Files of a batch see each other's file-local names: two internal helpers of one name in one
# folder clash, and are named apart. Every file still compiles on its own with
# -DCMAKE_UNITY_BUILD=OFF.

# Batches `target`'s sources, which must all be given by then; nothing when the tree is
# configured with -DCMAKE_UNITY_BUILD=OFF. CMake's own switch stays unset otherwise, so that
# third-party and tool targets compile file by file.
function(velno_unity_batches target)
  if(DEFINED CMAKE_UNITY_BUILD AND NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(size 8)
  if(DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
    set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    # Another target's objects ($<TARGET_OBJECTS:…>): compiled there.
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
    if(generated)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    if(NOT DEFINED files_in_${folder})
      set(files_in_${folder} 0)
    endif()
    set(batch 0)
    if(size GREATER 0)
      math(EXPR batch "${files_in_${folder}} / ${size}")
    endif()
    math(EXPR files_in_${folder} "${files_in_${folder}} + 1")
    set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${folder}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A batch includes its files as headers, and g++ then takes a file-local type inside a class
  # the file defines (a pimpl's members) for a header's one; built alone the file has no warning.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
